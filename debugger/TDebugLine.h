// TDebugLine: one line of a debugger tree (the call stack, the static variables): its
// text, its image, its children, and the node it opens into. The trees are plain data:
// the debugger window shows them with the toolkit, brelk debug prints them.
//
// A line that can be opened carries a TDebugNode. The node fills the line's children the
// first time the line is opened (Expand); before that the line shows an expansion button
// when the node said it has something to show (the placeholder). Open is the view's
// state: a refresh reopens the lines that were open, matched by Key().
// Not thread-safe; a tree lives on the thread that shows it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// The seven images of the debugger's trees, by index.
enum class TTypeImage {
    Method = 0,             // a stack frame
    Array = 1,
    ElementsNotShown = 2,
    Object = 3,             // an object, a class, "Static Fields", a null reference
    Value = 4,              // a value of a primitive type
    String = 5,
    OutOfScope = 6,         // a local variable out of scope
};

class TDebugLine;

// What a line opens into: a frame's locals, an object's fields, an array's elements, a
// class's static fields, the classes with static fields.
class TDebugNode {
public:
    virtual ~TDebugNode() = default;
    // Adds the line's children; called once. May throw EError (memory reads, IDE-18...).
    virtual void Expand(TDebugLine& line) = 0;
};

class TDebugLine {
public:
    TDebugLine(std::string text, TTypeImage image, TDebugLine* parent = nullptr);
    ~TDebugLine();
    TDebugLine(const TDebugLine&) = delete;
    TDebugLine& operator=(const TDebugLine&) = delete;

    const std::string& Text() const { return text; }
    void SetText(std::string value) { text = std::move(value); }
    TTypeImage Image() const { return image; }
    TDebugLine* Parent() const { return parent; }
    // The text before the first "=" (all of it without one): what stays the same when
    // only the value changed, so an opened line is found again after a step.
    std::string Key() const;

    // Appends a child (the last line under this one) or inserts one at a position.
    TDebugLine& Add(std::string text, TTypeImage image);
    TDebugLine& Insert(std::size_t position, std::string text, TTypeImage image);
    const std::vector<std::unique_ptr<TDebugLine>>& Children() const { return children; }
    void ClearChildren() { children.clear(); }

    // Gives the line a node; with placeholder it shows an expansion button until opened.
    void Attach(std::unique_ptr<TDebugNode> node, bool placeholder);
    TDebugNode* Node() const { return node.get(); }
    // True while the line shows the expansion button of a node not yet expanded.
    bool HasPlaceholder() const { return placeholder && !expanded; }
    bool Expanded() const { return expanded; }
    // Fills the children from the node, once (also without a placeholder). A line
    // without a node has nothing to fill.
    void Expand();

    // Whether the view shows the line opened.
    bool Open() const { return open; }
    void SetOpen(bool value) { open = value; }
    // Expands the line and marks it open.
    void OpenLine();

private:
    std::string text;
    TTypeImage image;
    TDebugLine* parent;
    std::vector<std::unique_ptr<TDebugLine>> children;
    std::unique_ptr<TDebugNode> node;
    bool placeholder = false;
    bool expanded = false;
    bool open = false;
};
