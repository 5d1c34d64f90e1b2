/*
 * Holds one line of a debugger tree: each line owns its children and points back to its parent,
 * and opening it runs its attached node once so the node can add children through Add or Insert.
 */
#include "TDebugLine.h"

TDebugLine::TDebugLine(std::string text_, TTypeImage image_, TDebugLine* parent_)
    : text(std::move(text_)), image(image_), parent(parent_)
{
}

TDebugLine::~TDebugLine() = default;

std::string TDebugLine::Key() const
{
    // With no "=" find returns npos and substr keeps the whole text; "count = 3" gives "count "
    // with its trailing space.
    return text.substr(0, text.find('='));
}

TDebugLine& TDebugLine::Add(std::string childText, TTypeImage childImage)
{
    return Insert(children.size(), std::move(childText), childImage);
}

TDebugLine& TDebugLine::Insert(std::size_t position, std::string childText, TTypeImage childImage)
{
    // A position past the end appends rather than failing.
    if (position > children.size())
        position = children.size();
    auto child = std::make_unique<TDebugLine>(std::move(childText), childImage, this);
    TDebugLine& added = *child;
    children.insert(children.begin() + static_cast<std::ptrdiff_t>(position), std::move(child));
    return added;
}

void TDebugLine::Attach(std::unique_ptr<TDebugNode> value, bool withPlaceholder)
{
    node = std::move(value);
    placeholder = withPlaceholder;
    expanded = false;
}

void TDebugLine::Expand()
{
    if (expanded || !node)
        return;
    // Marked first: a node that fails halfway keeps what it added and is not run again.
    expanded = true;
    node->Expand(*this);
}

void TDebugLine::OpenLine()
{
    Expand();
    open = true;
}
