// Every window fits the screen it starts on, whatever was stored for it and whatever the
// scale: a main window larger than the screen shrinks to it with its status bar in view,
// and so do the tool windows.
#include "IdeFixture.h"

#include "TDataViewForm.h"
#include "TMessageForm.h"

#include <QScreen>
#include <QStatusBar>

namespace {

class WindowFitTest : public IdeFixture {};

TEST_F(WindowFitTest, ALargerStoredPlacementShrinksToTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const std::pair<const char*, QWidget*> windows[] = {
        {"Main", editor.get()}, {"Debug", forms.DataViewForm}, {"Message", forms.MessageForm}};
    for (const auto& [prefix, window] : windows) {
        SCOPED_TRACE(prefix);
        window->show();
        QApplication::processEvents();
        const std::string name = prefix;
        editor->PlaceWindow(name + "Left", 0);
        editor->PlaceWindow(name + "Top", 0);
        editor->PlaceWindow(name + "Width", screen.width() * 2);
        editor->PlaceWindow(name + "Height", screen.height() * 2);
        QApplication::processEvents();
        EXPECT_TRUE(screen.contains(window->frameGeometry())) << window->frameGeometry().width() << "x"
                                                              << window->frameGeometry().height();
    }
    // The status bar is on the screen, inside the window.
    const QRect bar(editor->statusBar()->mapToGlobal(QPoint(0, 0)), editor->statusBar()->size());
    EXPECT_TRUE(editor->statusBar()->isVisible());
    EXPECT_TRUE(screen.contains(bar)) << bar.y() << " " << bar.height();
}

} // namespace
