/*
 * Builds the Debugger window and mirrors TDataView in it: a running note above tabs holding the
 * call-stack tree, the static-variables tree and a memory page. ShowTrees rebuilds every item from
 * the view's StackRoot and StaticRoot, and each item keeps the address of its TDebugLine under
 * kLineRole, which LineOf reads back. shownGeneration is the view generation the items were built
 * from, so a failed Refresh knows whether they must go. Expanding an item asks the view to open
 * its line and then builds its children; the showing flag makes the slots ignore signals raised by
 * items the form makes itself.
 */
#include "TDataViewForm.h"

#include "FramePlacement.h"
#include "TDataView.h"
#include "TDebugLine.h"
#include "TIconSet.h"

#include <QAction>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The item data role that holds a TDebugLine address as a quintptr; the view owns the line, so the
// item must be gone before the line is.
constexpr int kLineRole = Qt::UserRole + 1;

QLabel* BoldLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// Value labels start at "0" and are right-aligned with a minimum width, so figures of different
// lengths line up in their column.
QLabel* ValueLabel(const char* name, QWidget* parent)
{
    auto* label = new QLabel("0", parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(60);
    return label;
}

// A plain coloured rectangle: autoFillBackground makes the palette's Window colour paint the whole
// widget, which is all the memory bar and its two parts need.
QWidget* Bar(QWidget* parent, const char* name, const QColor& colour)
{
    auto* bar = new QWidget(parent);
    bar->setObjectName(name);
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, colour);
    bar->setPalette(palette);
    return bar;
}

QTreeWidget* MakeTree(const char* name, QWidget* parent)
{
    auto* tree = new QTreeWidget(parent);
    tree->setObjectName(name);
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Double-click opens a line by our rule, not the view's own toggle.
    tree->setExpandsOnDoubleClick(false);
    tree->setUniformRowHeights(true);
    return tree;
}

} // namespace

TDataViewForm::TDataViewForm(QWidget* parent)
    : TToolDock("Debugger", "Debug", kFootHeight, kSideWidth, parent), view(std::make_unique<TDataView>())
{
    setObjectName("DataViewForm");
    setWindowTitle("Debugger");
    // Shown without taking the focus, so the window that had the keyboard keeps it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(364, 428);

    DebugTabs = new QTabWidget(this);
    DebugTabs->setObjectName("DebugTabs");
    StackTree = MakeTree("StackTree", DebugTabs);
    StaticTree = MakeTree("StaticTree", DebugTabs);
    DebugTabs->addTab(StackTree, "Call Stack");
    DebugTabs->widget(0)->setObjectName("StackTree");
    DebugTabs->addTab(StaticTree, "Static Variables");
    CreateMemoryPage();
    DebugTabs->addTab(MemoryUsage, "Memory Usage");

    // Both trees share the same three slots; each slot works from the item it is given, so one set
    // serves both trees.
    for (QTreeWidget* tree : {StackTree, StaticTree}) {
        connect(tree, &QTreeWidget::itemExpanded, this, &TDataViewForm::StackTreeExpanding);
        connect(tree, &QTreeWidget::itemCollapsed, this, &TDataViewForm::StackTreeCollapsed);
        connect(tree, &QTreeWidget::itemDoubleClicked, this, &TDataViewForm::StackTreeDblClick);
    }
    connect(DebugTabs, &QTabWidget::currentChanged, this, &TDataViewForm::DebugTabsChange);

    RunningNote = new QLabel("The program is running: these are the values of its last stop.", this);
    RunningNote->setObjectName("RunningNote");
    RunningNote->setWordWrap(true);
    RunningNote->setMargin(4);
    RunningNote->setAutoFillBackground(true);
    RunningNote->setBackgroundRole(QPalette::ToolTipBase);
    RunningNote->setForegroundRole(QPalette::ToolTipText);
    RunningNote->hide();

    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(RunningNote);
    layout->addWidget(DebugTabs);
    setWidget(body);
    // A window of its own at first, as it always was; the user may dock it.
    FloatAtFirst(Qt::RightDockWidgetArea);
}

void TDataViewForm::ShowRunning(bool on)
{
    // Repeated calls with the same state change nothing.
    if (running == on)
        return;
    running = on;
    RunningNote->setVisible(on);
    // Greyed, not emptied: the last stop's values stay readable.
    for (QWidget* page : {static_cast<QWidget*>(StackTree), static_cast<QWidget*>(StaticTree), MemoryUsage})
        page->setEnabled(!on);
}

TDataViewForm::~TDataViewForm() = default;

void TDataViewForm::CreateMemoryPage()
{
    MemoryUsage = new QWidget(DebugTabs);
    MemoryUsage->setObjectName("MemoryUsage");
    auto* grid = new QGridLayout;
    grid->addWidget(BoldLabel("Total Memory", MemoryUsage), 0, 0);
    grid->addWidget(MemoryTotal = ValueLabel("MemoryTotal", MemoryUsage), 0, 1);
    grid->addWidget(BoldLabel("(in bytes)", MemoryUsage), 0, 2);
    grid->addWidget(BoldLabel("Used:", MemoryUsage), 1, 0);
    grid->addWidget(MemoryUsed = ValueLabel("MemoryUsed", MemoryUsage), 1, 1);
    // Each row names the member that receives its label, filled in through the pointer as the
    // label is made; these take grid rows 2 to 6, and Free then takes row 7.
    const struct {
        const char* caption;
        QLabel** label;
        const char* name;
    } rows[] = {
        {"Code", &MemoryCode, "MemoryCode"},       {"Strings", &MemoryStrings, "MemoryStrings"},
        {"Static Variables", &MemoryStatic, "MemoryStatic"}, {"Heap", &MemoryHeap, "MemoryHeap"},
        {"Stack", &MemoryStack, "MemoryStack"},
    };
    int row = 2;
    for (const auto& r : rows) {
        auto* caption = BoldLabel(r.caption, MemoryUsage);
        caption->setIndent(16);
        grid->addWidget(caption, row, 0);
        grid->addWidget(*r.label = ValueLabel(r.name, MemoryUsage), row, 1);
        ++row;
    }
    grid->addWidget(BoldLabel("Free", MemoryUsage), row, 0);
    grid->addWidget(MemoryFree = ValueLabel("MemoryFree", MemoryUsage), row, 1);
    ++row;
    // Column 2 takes all spare width, so the captions and values keep their natural widths on the
    // left.
    grid->setColumnStretch(2, 1);

    // The bar: the stack grows from its left end, the heap from its right end.
    StackText = new QLabel("Stack: 0", MemoryUsage);
    StackText->setObjectName("StackText");
    HeapText = new QLabel("Heap: 0", MemoryUsage);
    HeapText->setObjectName("HeapText");
    auto* texts = new QHBoxLayout;
    texts->addWidget(StackText);
    texts->addStretch();
    texts->addWidget(HeapText);
    auto* textsHolder = new QWidget(MemoryUsage);
    textsHolder->setFixedWidth(kMemoryBarWidth);
    textsHolder->setLayout(texts);
    texts->setContentsMargins(0, 0, 0, 0);
    MemoryBar = Bar(MemoryUsage, "MemoryBar", QColor(0xE0, 0xE0, 0xE0));
    MemoryBar->setFixedSize(kMemoryBarWidth, 16);
    StackBar = Bar(MemoryBar, "StackBar", QColor(0x00, 0xFF, 0x00));
    HeapBar = Bar(MemoryBar, "HeapBar", QColor(0x00, 0x80, 0x00));
    // Both parts start empty: the stack as a zero-wide strip at the bar's left edge, the heap at
    // its right edge, until ShowMemoryUsage sizes them.
    StackBar->setGeometry(0, 0, 0, 16);
    HeapBar->setGeometry(kMemoryBarWidth, 0, 0, 16);

    ClassSizes = new QTableWidget(0, 3, MemoryUsage);
    ClassSizes->setObjectName("ClassSizes");
    // No headers: ShowMemoryUsage writes the headings into row 0 instead.
    ClassSizes->horizontalHeader()->hide();
    ClassSizes->verticalHeader()->hide();
    ClassSizes->setColumnWidth(0, 166);
    ClassSizes->setColumnWidth(1, 64);
    ClassSizes->setColumnWidth(2, 64);
    ClassSizes->verticalHeader()->setDefaultSectionSize(17);
    ClassSizes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ClassSizes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* page = new QVBoxLayout(MemoryUsage);
    page->addLayout(grid);
    page->addWidget(BoldLabel("Proportions:", MemoryUsage));
    page->addWidget(textsHolder);
    page->addWidget(MemoryBar);
    page->addWidget(ClassSizes, 1);
}

void TDataViewForm::SetActions(const std::vector<QAction*>& actions)
{
    auto* bar = new QToolBar(this);
    bar->setObjectName("ToolBar");
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Captions only, tightly set: all seven fit the window's width.
    bar->setStyleSheet("QToolButton { padding: 1px 2px; }");
    bar->setIconSize(QSize(16, 16));
    for (QAction* action : actions) {
        if (action)
            bar->addAction(action);
        else
            bar->addSeparator();
    }
    // The body's layout is the QVBoxLayout made in the constructor; index 0 puts the bar above the
    // running note and the tabs.
    static_cast<QVBoxLayout*>(widget()->layout())->insertWidget(0, bar);
    // No action hidden behind the tool bar's overflow button.
    setMinimumWidth(bar->sizeHint().width());
}

void TDataViewForm::SetConnection(TSXComm* connection, const CVOKLinker* linker, const TDebugOptions& options)
{
    // The old lines go with the old connection, whether or not the new one answers.
    StackTree->clear();
    StaticTree->clear();
    view->SetConnection(connection, linker, options);
    // Taken after the view switched connection, so the emptied trees count as showing the view's
    // current generation.
    shownGeneration = view->Generation();
}

void TDataViewForm::Refresh(int javaPc, const TDebugOptions& options)
{
    // The options are handed over before the refresh, so the new lines are built with them.
    view->SetOptions(options);
    try {
        view->Refresh(javaPc);
    } catch (...) {
        // The items point at the lines they show: none may outlive its line.
        if (view->Generation() != shownGeneration) {
            // A changed generation means the lines were rebuilt before the failure, so the items
            // go; an unchanged one keeps the last values on show.
            StackTree->clear();
            StaticTree->clear();
        }
        throw;
    }
    // The memory figures are read only while their page is current; DebugTabsChange fills them
    // when the user turns to it.
    if (DebugTabs->currentWidget() == MemoryUsage)
        ShowMemoryUsage();
    ShowTrees();
}

void TDataViewForm::Clear()
{
    view->Disconnect();
    StackTree->clear();
    StaticTree->clear();
    shownGeneration = view->Generation();
}

void TDataViewForm::ShowTrees()
{
    // With showing set, the expansion and collapse signals raised while items are made and opened
    // below reach the slots but change nothing.
    showing = true;
    // Updates are off while the trees are emptied and refilled, so each is painted once instead of
    // per item.
    StackTree->setUpdatesEnabled(false);
    StaticTree->setUpdatesEnabled(false);
    StackTree->clear();
    StaticTree->clear();
    ShowLines(StackTree, nullptr, view->StackRoot());
    ShowLines(StaticTree, nullptr, view->StaticRoot());
    StackTree->setUpdatesEnabled(true);
    StaticTree->setUpdatesEnabled(true);
    shownGeneration = view->Generation();
    showing = false;
}

void TDataViewForm::ShowLines(QTreeWidget* tree, QTreeWidgetItem* parentItem, const TDebugLine& parent)
{
    for (const auto& child : parent.Children())
        AddItem(tree, parentItem, *child);
}

QTreeWidgetItem* TDataViewForm::AddItem(QTreeWidget* tree, QTreeWidgetItem* parentItem, const TDebugLine& line)
{
    // Items are made depth first: children the view has already built become child items at once.
    auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(tree);
    item->setText(0, QString::fromStdString(line.Text()));
    item->setIcon(0, TIconSet::TypeImage(static_cast<int>(line.Image())));
    item->setData(0, kLineRole, QVariant::fromValue(reinterpret_cast<quintptr>(&line)));
    // A line with something still to open shows the button; its children come on opening.
    item->setChildIndicatorPolicy(line.HasPlaceholder() ? QTreeWidgetItem::ShowIndicator
                                                        : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    for (const auto& child : line.Children())
        AddItem(tree, item, *child);
    // Opened after its children exist, so a line left open appears open again with its contents;
    // the signal this raises is ignored because showing is set by the caller.
    if (line.Open())
        item->setExpanded(true);
    return item;
}

TDebugLine* TDataViewForm::LineOf(const QTreeWidgetItem* item)
{
    // An item without the role gives an empty variant, read as 0 and so as nullptr.
    return item ? reinterpret_cast<TDebugLine*>(item->data(0, kLineRole).value<quintptr>()) : nullptr;
}

QTreeWidgetItem* TDataViewForm::ItemOf(const TDebugLine& line) const
{
    // A walk over every item of both trees, first match wins; the cost grows with the number of
    // items shown.
    for (QTreeWidget* tree : {StackTree, StaticTree})
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if (LineOf(*it) == &line)
                return *it;
    return nullptr;
}

void TDataViewForm::StackTreeExpanding(QTreeWidgetItem* item)
{
    // Expansions made while items are built are not requests from the user.
    if (showing)
        return;
    TDebugLine* line = LineOf(item);
    if (!line)
        return;
    // A line already expanded keeps its items; only the first opening asks the view for children.
    if (!line->Expanded()) {
        // Refused while the program runs: the line closes again, without a word.
        if (!view->Expand(*line)) {
            // The collapse is deferred to the event loop, after the expansion that raised this
            // signal is over; with the tree widget as context, the call is dropped if the tree
            // goes first.
            QTimer::singleShot(0, item->treeWidget(), [item] { item->setExpanded(false); });
            return;
        }
        showing = true;
        // The placeholder child items that gave the button are removed before the line's real
        // children are added.
        qDeleteAll(item->takeChildren());
        for (const auto& child : line->Children())
            AddItem(item->treeWidget(), item, *child);
        // With the real children in place, a line that has none shows no button.
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
        showing = false;
    }
    // The open state lives on the line, so ShowTrees opens the item again after the next stop.
    line->SetOpen(true);
}

void TDataViewForm::StackTreeCollapsed(QTreeWidgetItem* item)
{
    // A collapse caused by rebuilding leaves the line's remembered state alone.
    if (TDebugLine* line = LineOf(item); line && !showing)
        line->SetOpen(false);
}

void TDataViewForm::StackTreeDblClick(QTreeWidgetItem* item)
{
    // Only a line with a node that is not yet expanded is opened, and the expansion then goes
    // through StackTreeExpanding like a click on the button; an open line stays open, as the
    // tree's own toggle is off.
    if (TDebugLine* line = LineOf(item); line && line->Node() && !line->Expanded())
        item->setExpanded(true);
}

void TDataViewForm::DebugTabsChange(int index)
{
    if (DebugTabs->widget(index) == MemoryUsage)
        ShowMemoryUsage();
}

void TDataViewForm::ShowMemoryUsage()
{
    // The figures are the view's; each label shows its value as a plain number.
    const TMemoryUsage usage = view->MemoryUsage();
    MemoryTotal->setNum(usage.total);
    MemoryCode->setNum(usage.code);
    MemoryStrings->setNum(usage.strings);
    MemoryStatic->setNum(usage.statics);
    MemoryStack->setNum(usage.stack);
    MemoryHeap->setNum(usage.heap);
    MemoryUsed->setNum(usage.used);
    MemoryFree->setNum(usage.free);

    // The view scales the two parts to the bar's pixel width.
    const TMemoryBars bars = view->MemoryBars(kMemoryBarWidth);
    StackText->setText(QString::fromStdString(bars.stackText));
    HeapText->setText(QString::fromStdString(bars.heapText));
    StackBar->setGeometry(0, 0, bars.stackWidth, MemoryBar->height());
    // The heap is right-aligned: with heapWidth 40 it spans x 135 to 175 of the 175-pixel bar,
    // while the stack spans 0 to stackWidth.
    HeapBar->setGeometry(kMemoryBarWidth - bars.heapWidth, 0, bars.heapWidth, MemoryBar->height());

    // One row more than there are classes: the headings take row 0, so three classes give four
    // rows.
    ClassSizes->setRowCount(static_cast<int>(usage.classes.size()) + 1);
    const auto set = [this](int row, int column, const QString& text) {
        auto* cell = new QTableWidgetItem(text);
        if (column > 0)
            cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        ClassSizes->setItem(row, column, cell);
    };
    set(0, 0, "Class");
    set(0, 1, "Code Size");
    set(0, 2, "Strings Size");
    for (std::size_t i = 0; i < usage.classes.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        set(row, 0, QString::fromStdString(usage.classes[i].name));
        set(row, 1, QString::number(usage.classes[i].codeSize));
        set(row, 2, QString::number(usage.classes[i].stringsSize));
    }
    // The columns' widths as designed, wider where the type needs it to show a heading whole.
    const int widths[3] = {166, 64, 64};
    // Each column fits its contents first, then is widened back to its designed width if that is
    // larger: contents 90 wide in column 1 keep 90, contents 30 wide get 64.
    ClassSizes->resizeColumnsToContents();
    for (int column = 0; column < 3; ++column)
        ClassSizes->setColumnWidth(column, std::max(widths[column], ClassSizes->columnWidth(column)));
}

