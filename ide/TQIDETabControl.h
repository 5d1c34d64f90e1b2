// TQIDETabControl: the tabs of the open files. Each tab owns its CQIDESource and is
// captioned with its short name; tabs keep their order (they cannot be dragged), so a
// tab's index is its file's place. UpdateImages asks the image callback again for every
// tab.
#pragma once

#include <QTabBar>

#include <functional>
#include <memory>
#include <vector>

class CQIDESource;

class TQIDETabControl : public QTabBar {
    Q_OBJECT
public:
    explicit TQIDETabControl(QWidget* parent = nullptr);
    ~TQIDETabControl() override;

    int AddSource(std::unique_ptr<CQIDESource> source);
    std::unique_ptr<CQIDESource> TakeSource(int index);
    CQIDESource* Source(int index) const;
    int IndexOf(const CQIDESource* source) const;

    void UpdateImages();
    // Gives a tab's image index (19, 20) or -1 for none.
    std::function<int(int index)> getImageIndex;

private:
    std::vector<std::unique_ptr<CQIDESource>> sources;
};
