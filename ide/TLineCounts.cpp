/*
 * Shows how often each line ran in programs on the simulated module. A checkable action turns
 * counting on the shared board on and off, and while it is on, a timer polls the board's latest
 * counts. Refresh builds a TExecutionProfile from the current linker and those counts, and redraws
 * only when the counts, linker, file path, editor document or on state differ from what is shown.
 * ShowInEditor writes each line's run count into a text margin, and FillHottestTable lists the
 * methods with the most instructions in a dialog built on first use. The sources callbacks supply
 * the linker, whether the target is simulated, and the current file's path.
 */
#include "TLineCounts.h"

#include "BoardView.h"
#include "CQIDESource.h"
#include "CVOKLinker.h"
#include "EError.h"
#include "EditorConfig.h"
#include "ExecutionProfile.h"
#include "LinkedSource.h"
#include "SimLine.h"
#include "TBuildController.h"
#include "TModuleSession.h"
#include "TQIDETabControl.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

// Parented to the window, so the window deletes it along with itself.
TLineCounts::TLineCounts(QWidget& window, QsciScintilla& editor, std::shared_ptr<BoardView> board,
                         TLineCountSources sources)
    : QObject(&window), window(window), editor(editor), board(std::move(board)), sources(std::move(sources))
{
    lineCountsAction = new QAction("Line Counts", this);
    lineCountsAction->setObjectName("LineCounts");
    lineCountsAction->setCheckable(true);
    lineCountsAction->setStatusTip("Count how often each line runs in the programs started on the simulated module");
    lineCountsAction->setToolTip(lineCountsAction->statusTip());
    connect(lineCountsAction, &QAction::toggled, this, [this](bool on) { SetOn(on); });

    hottestAction = new QAction("Hottest Methods...", this);
    hottestAction->setObjectName("HottestMethods");
    hottestAction->setStatusTip("Show the methods that took the most VOK instructions");
    hottestAction->setToolTip(hottestAction->statusTip());
    connect(hottestAction, &QAction::triggered, this, [this] { ShowHottestMethods(); });

    timer = new QTimer(this);
    timer->setInterval(kSampleMs);
    connect(timer, &QTimer::timeout, this, [this] { Refresh(); });

    // The count margin starts hidden, unclickable and with no markers, so it shows only the text
    // ShowInEditor writes.
    editor.setMarginType(kCountMargin, QsciScintilla::TextMargin);
    editor.setMarginWidth(kCountMargin, 0);
    editor.setMarginSensitivity(kCountMargin, false);
    editor.setMarginMarkerMask(kCountMargin, 0);
}

TLineCounts::~TLineCounts()
{
    // Nobody shows the counts of the programs started from now on.
    if (On())
        board->SetCounting(false);
}

void TLineCounts::SetOn(bool on)
{
    // When called directly with a state the action lacks, checking the action emits toggled, which
    // calls back here with matching states and does the work; the return keeps that work from
    // running twice. A call from toggled always matches, since setChecked emits nothing when the
    // state is unchanged.
    if (lineCountsAction->isChecked() != on) {
        lineCountsAction->setChecked(on);   // comes back here through toggled
        return;
    }
    board->SetCounting(on);
    if (on) {
        timer->start();
    } else {
        timer->stop();
    }
    // Refreshes at once, so switching off hides the margin and switching on shows it without
    // waiting for the first tick.
    Refresh();
}

bool TLineCounts::On() const
{
    return lineCountsAction->isChecked();
}

void TLineCounts::Refresh()
{
    const CVOKLinker* linker = sources.linker();
    auto counts = sources.onSimulatedModule() ? board->LatestCounts() : nullptr;
    bool changed = false;
    // Counts go away off the simulated module or without a linker; changed is true only when a
    // profile was showing, so an idle tick does not redraw the margin.
    if (!linker || !counts) {
        changed = profile != nullptr;
        profile.reset();
        shownCounts.reset();
    } else if (counts != shownCounts || linker != shownLinker) {
        shownCounts = counts;
        changed = true;
        try {
            profile = std::make_unique<TExecutionProfile>(*linker, counts->instructions, counts->entries);
        } catch (const EError& error) {
            profile.reset();
            error.ReportError();
        }
    }
    shownLinker = linker;
    // The editor shows one file's document at a time; another file or document is
    // shown afresh.
    const QString path = sources.currentPath();
    const auto document = editor.SendScintilla(QsciScintillaBase::SCI_GETDOCPOINTER);
    // On() differing from marginShown catches a switch on or off even when nothing else changed.
    if (changed || path != shownPath || document != shownDocument || On() != marginShown) {
        shownPath = path;
        shownDocument = document;
        ShowInEditor();
    }
    if (hottestWindow && hottestWindow->isVisible())
        FillHottestTable();
}

void TLineCounts::ShowInEditor()
{
    const TSourceProfile* source = nullptr;
    if (On() && profile && !shownPath.isEmpty() && shownLinker)
        source = profile->Source(LinkedSourceFor(*shownLinker, shownPath.toStdString()));
    // Clears every line's margin text, so counts from the previously shown file never linger.
    editor.clearMarginText();
    if (!On()) {
        editor.setMarginWidth(kCountMargin, 0);
        marginShown = false;
        return;
    }
    // On, the margin stays (empty for a file without counts), so the text does not
    // jump sideways as the counts come and go.
    if (!marginShown)
        editor.setMarginWidth(kCountMargin, "00000 ");
    marginShown = true;
    if (!source)
        return;
    for (const auto& [line, counts] : source->lines)
        editor.setMarginText(line - 1, QString::fromStdString(RunCountText(counts.runs)),
                             QsciScintillaBase::STYLE_LINENUMBER);
}

QString TLineCounts::MarginText(int line) const
{
    // Scintilla answers a null buffer with the text's length; the second call copies the text plus
    // a terminating zero, so "123 " needs 5 bytes. Empty or missing text gives an empty string.
    const int length = static_cast<int>(
        editor.SendScintilla(QsciScintillaBase::SCI_MARGINGETTEXT, static_cast<unsigned long>(line), static_cast<long>(0)));
    if (length <= 0)
        return {};
    QByteArray text(length + 1, '\0');
    editor.SendScintilla(QsciScintillaBase::SCI_MARGINGETTEXT, static_cast<unsigned long>(line), static_cast<void*>(text.data()));
    return QString::fromUtf8(text.constData(), length);
}

void TLineCounts::ShowHottestMethods()
{
    // Built once as the window's child and reused; later calls only refill it and bring it to the
    // front.
    if (!hottestWindow) {
        hottestWindow = new QDialog(&window);
        hottestWindow->setObjectName("HottestMethodsWindow");
        hottestWindow->setWindowTitle("Hottest Methods");
        auto* layout = new QVBoxLayout(hottestWindow);
        hottestSummary = new QLabel(hottestWindow);
        hottestSummary->setWordWrap(true);
        hottestTable = new QTableWidget(0, 4, hottestWindow);
        hottestTable->setHorizontalHeaderLabels({"Method", "Calls", "Instructions", "Share"});
        hottestTable->verticalHeader()->hide();
        hottestTable->setWordWrap(false);
        hottestTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
        hottestTable->setSelectionBehavior(QAbstractItemView::SelectRows);
        hottestTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        layout->addWidget(hottestSummary);
        layout->addWidget(hottestTable);
        hottestWindow->resize(560, 360);
    }
    // Refreshes first, so the table reflects the board's latest counts even between timer ticks.
    Refresh();
    FillHottestTable();
    hottestWindow->show();
    hottestWindow->raise();
}

void TLineCounts::FillHottestTable()
{
    const std::vector<TMethodProfile> methods =
        profile ? profile->HottestMethods(kHottestRows) : std::vector<TMethodProfile>();
    if (!profile) {
        hottestSummary->setText(On() ? "No counts yet: Program the simulated module."
                                     : "No counts: turn on Debug > Line Counts, then Program the simulated module.");
    } else {
        hottestSummary->setText(QString("%1 VOK instructions. %2")
                                    .arg(profile->TotalInstructions())
                                    .arg(kNoTimeEstimate));
    }
    // Clamped to at least 1 so a profile with zero instructions cannot divide by zero; with a
    // total of 1000, a method with 250 shows "25.0 %".
    const double total = profile ? static_cast<double>(std::max<std::uint64_t>(profile->TotalInstructions(), 1)) : 1;
    // Resizing the rows and setting every cell replaces the earlier contents; the table owns the
    // new items.
    hottestTable->setRowCount(static_cast<int>(methods.size()));
    for (int row = 0; row < static_cast<int>(methods.size()); ++row) {
        const TMethodProfile& m = methods[static_cast<std::size_t>(row)];
        const QString cells[] = {QString::fromStdString(m.name), QString::number(m.entries),
                                 QString::number(m.instructions),
                                 QString::number(100.0 * static_cast<double>(m.instructions) / total, 'f', 1) + " %"};
        for (int column = 0; column < 4; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            if (column > 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            hottestTable->setItem(row, column, item);
        }
    }
}

// The callbacks hold controller and tabs by reference, so both must outlive the returned object,
// which the window owns. An untitled or missing tab gives an empty path, and then ShowInEditor
// shows no counts.
TLineCounts* MakeLineCounts(QWidget& window, QsciScintilla& editor, const TQIDETabControl& tabs,
                            TBuildController& controller)
{
    TLineCountSources sources;
    sources.linker = [&controller]() -> const CVOKLinker* { return controller.Session().Linker(); };
    sources.onSimulatedModule = [&controller] { return controller.OnSimulatedModule(); };
    sources.currentPath = [&tabs] {
        const CQIDESource* source = tabs.Source(tabs.currentIndex());
        return source && !source->IsUntitled() ? source->FullPath() : QString();
    };
    return new TLineCounts(window, editor, SharedSimulatedBoard(), std::move(sources));
}
