/*
 * Keeps a tab bar and a vector of owned sources in step, so tab i always shows source i. AddSource
 * appends to both, and TakeSource removes from both and hands ownership back. Source and IndexOf
 * map between index and pointer, and UpdateImages sets each tab's icon from the optional image
 * callback.
 */
#include "TQIDETabControl.h"

#include "CQIDESource.h"
#include "TIconSet.h"

TQIDETabControl::TQIDETabControl(QWidget* parent) : QTabBar(parent)
{
    setMovable(false);
    setExpanding(false);
    setDocumentMode(true);
    setElideMode(Qt::ElideNone);
    setUsesScrollButtons(true);
    setIconSize(QSize(16, 16));
    setTabsClosable(true);
}

TQIDETabControl::~TQIDETabControl() = default;

int TQIDETabControl::AddSource(std::unique_ptr<CQIDESource> source)
{
    // Read before the move below, which leaves source empty.
    const QString caption = source->ShortName();
    sources.push_back(std::move(source));
    return addTab(caption);
}

std::unique_ptr<CQIDESource> TQIDETabControl::TakeSource(int index)
{
    if (index < 0 || index >= static_cast<int>(sources.size()))
        return nullptr;
    std::unique_ptr<CQIDESource> source = std::move(sources[static_cast<std::size_t>(index)]);
    // Erased before removeTab, whose signals may reach code that calls Source; by then the vector
    // already matches the remaining tabs.
    sources.erase(sources.begin() + index);
    removeTab(index);
    return source;
}

CQIDESource* TQIDETabControl::Source(int index) const
{
    if (index < 0 || index >= static_cast<int>(sources.size()))
        return nullptr;
    return sources[static_cast<std::size_t>(index)].get();
}

int TQIDETabControl::IndexOf(const CQIDESource* source) const
{
    for (std::size_t i = 0; i < sources.size(); ++i)
        if (sources[i].get() == source)
            return static_cast<int>(i);
    return -1;
}

void TQIDETabControl::UpdateImages()
{
    for (int i = 0; i < count(); ++i) {
        int image = -1;
        if (getImageIndex) {
            try {
                image = getImageIndex(i);
            } catch (...) {
                image = -1;   // a failed query shows no image
            }
        }
        // Only 19 and 20 get an icon; -1 or any other value clears it.
        setTabIcon(i, image == 19 || image == 20 ? TIconSet::TabImage(image) : QIcon());
    }
}
