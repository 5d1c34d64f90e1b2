/*
 * Measures start-up for a benchmark, but only when CORVANE_STARTUP_REPORT is set. An event filter
 * on the main window waits for its first paint and prints the time. On the next turn of the event
 * loop it prints resident memory and, with a file shown, the time per typed key, then exits the
 * application. All output goes to standard output as key=value lines.
 */
#include "StartupReport.h"

#include "TEditorForm.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

long ResidentKilobytes()
{
    // On a system without /proc the figure is reported as -1.
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Types and removes `count` characters in the middle of the shown file, as keys.
double MillisecondsPerKey(TEditorForm* editor, int count)
{
    QsciScintilla* view = editor->EditorMemo();
    view->setFocus();
    // The cursor goes to the middle line, so the keys land inside the text rather than at its
    // edge.
    view->setCursorPosition(view->lines() / 2, 0);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < count; ++i) {
        // Odd keys erase what even keys typed, so after an even count the text is as it began.
        const bool erase = i % 2 == 1;
        QKeyEvent press(QEvent::KeyPress, erase ? Qt::Key_Backspace : Qt::Key_X, Qt::NoModifier,
                        erase ? QString() : QString("x"));
        QApplication::sendEvent(view, &press);
        // Events are processed and the view repainted after each key, so the time includes drawing
        // as well as the edit.
        QApplication::processEvents();
        view->repaint();
    }
    // Nanoseconds divided by 1e6 give milliseconds. For example, 200 keys in 100 ms give 0.5 ms
    // per key.
    return clock.nsecsElapsed() / 1e6 / count;
}

class FirstPaint : public QObject {
public:
    explicit FirstPaint(TEditorForm* editor) : QObject(editor), editor(editor) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!done && watched == editor && event->type() == QEvent::Paint) {
            done = true;
            std::printf("painted_at_ms=%lld\n", QDateTime::currentMSecsSinceEpoch());
            // The report runs on the next loop turn, after this paint has finished.
            QTimer::singleShot(0, editor, [this] { Report(); });
        }
        // The filter only watches, so every event still reaches the window.
        return false;
    }

private:
    void Report()
    {
        std::printf("resident_kb=%ld\n", ResidentKilobytes());
        if (editor->EditorMemo()->isVisible() && editor->EditorMemo()->lines() > 1)
            std::printf("lines=%d ms_per_key=%.3f\n", editor->EditorMemo()->lines(),
                        MillisecondsPerKey(editor, 200));
        std::fflush(stdout);
        // Marking a save point keeps the typed and erased keys from leaving the document modified
        // at exit.
        editor->EditorMemo()->SendScintilla(QsciScintillaBase::SCI_SETSAVEPOINT);
        QApplication::exit(0);
    }

    TEditorForm* editor;
    bool done = false;
};

} // namespace

void InstallStartupReport(TEditorForm* editor)
{
    if (!std::getenv("CORVANE_STARTUP_REPORT"))
        return;
    // The filter is parented to the editor and freed with it.
    editor->installEventFilter(new FirstPaint(editor));
}
