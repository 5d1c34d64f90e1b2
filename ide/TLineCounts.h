// TLineCounts: Debug > Line Counts and Debug > Hottest Methods. While Line Counts is on
// (it is off when the IDE starts), the programs the simulated module starts count their
// instructions; the counts, mapped through the current program's line tables, show in a
// margin of the editor beside each line with code of the file shown (how often it ran),
// and the Hottest Methods window lists the program's most expensive methods. The counts
// follow a running program (sampled every kSampleMs) and stay after it ended, until the
// next program starts.
//
// It reads the window through TLineCountSources and owns its two actions and its
// window; the main window only puts the actions in a menu. UI thread only.
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class BoardView;
class CVOKLinker;
class QAction;
class QDialog;
class QLabel;
class QTableWidget;
class QTimer;
class QWidget;
class QsciScintilla;
class TBuildController;
class TExecutionProfile;
class TQIDETabControl;

struct TLineCountSources {
    std::function<const CVOKLinker*()> linker;      // the program's; null for none
    std::function<bool()> onSimulatedModule;        // the connection is the simulated module's
    std::function<QString()> currentPath;           // the file in the editor; "" for none
};

class TLineCounts : public QObject {
    Q_OBJECT
public:
    static constexpr int kSampleMs = 250;
    static constexpr int kHottestRows = 20;

    TLineCounts(QWidget& window, QsciScintilla& editor, std::shared_ptr<BoardView> board, TLineCountSources sources);
    ~TLineCounts() override;

    QAction* LineCountsAction() const { return lineCountsAction; }
    QAction* HottestMethodsAction() const { return hottestAction; }

    // Turns counting and the margin on or off (the toggle's work).
    void SetOn(bool on);
    bool On() const;
    // Takes the latest counts and shows them now (the timer's work; also after the file
    // shown changed).
    void Refresh();
    // The profile shown; null before a program counted.
    const TExecutionProfile* Profile() const { return profile.get(); }
    // The margin's text of a line (0-based): "" for none.
    QString MarginText(int line) const;
    QDialog* HottestWindow() const { return hottestWindow; }
    void ShowHottestMethods();

private:
    void ShowInEditor();
    void FillHottestTable();

    QWidget& window;
    QsciScintilla& editor;
    std::shared_ptr<BoardView> board;
    TLineCountSources sources;
    QAction* lineCountsAction = nullptr;
    QAction* hottestAction = nullptr;
    QTimer* timer = nullptr;
    QDialog* hottestWindow = nullptr;
    QTableWidget* hottestTable = nullptr;
    QLabel* hottestSummary = nullptr;

    // What is shown, so that a sample that changed nothing costs nothing.
    std::shared_ptr<const void> shownCounts;
    const CVOKLinker* shownLinker = nullptr;
    std::unique_ptr<TExecutionProfile> profile;
    QString shownPath;
    long shownDocument = 0;
    bool marginShown = false;
};

// The main window's: the IDE's simulated module, the build's program, the file in the
// tab shown.
TLineCounts* MakeLineCounts(QWidget& window, QsciScintilla& editor, const TQIDETabControl& tabs,
                            TBuildController& controller);
