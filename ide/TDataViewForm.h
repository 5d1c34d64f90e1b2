// TDataViewForm: the "Debugger" window. It shows the debugger's two trees (the call
// stack with each frame's locals, the static variables) and the module's memory use,
// and carries the main window's debugging actions on its tool bar. The trees and the
// figures are TDataView's; this window mirrors them and opens their lines on demand
// (refused without a word while the program runs). UI thread only.
#pragma once

#include "DebugOptions.h"
#include "FramePlacement.h"

#include <QWidget>

#include <map>
#include <memory>
#include <string>

class QAction;
class QLabel;
class QTabWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class CVOKLinker;
class TDataView;
class TDebugLine;
class TSXComm;

class TDataViewForm : public QWidget {
    Q_OBJECT
public:
    explicit TDataViewForm(QWidget* parent = nullptr);
    ~TDataViewForm() override;

    // The main window's actions, in the tool bar's order (nullptr: a separator).
    void SetActions(const std::vector<QAction*>& actions);

    // A new debugging: the connection and the linker it runs on.
    void SetConnection(TSXComm* connection, const CVOKLinker* linker, const TDebugOptions& options);
    // The program stopped at this Java pc of the current method: everything anew. A
    // refresh that fails leaves the trees as they were when the module could not be
    // read, and empty when the lines were rebuilt before the failure.
    void Refresh(int javaPc, const TDebugOptions& options);
    // Empties the trees (debugging ended).
    void Clear();
    TDataView& View() { return *view; }

    // Stored placement ("DebugLeft", "DebugTop", "DebugWidth", "DebugHeight").
    bool PlaceWindow(const std::string& valueName, int value);
    void ReadPlacement(std::map<std::string, int>& values) const;

    QTabWidget* DebugTabs;
    QTreeWidget* StackTree;
    QTreeWidget* StaticTree;
    QWidget* MemoryUsage;
    QLabel* MemoryTotal;
    QLabel* MemoryUsed;
    QLabel* MemoryCode;
    QLabel* MemoryStrings;
    QLabel* MemoryStatic;
    QLabel* MemoryHeap;
    QLabel* MemoryStack;
    QLabel* MemoryFree;
    QWidget* MemoryBar;
    QWidget* StackBar;
    QWidget* HeapBar;
    QLabel* StackText;
    QLabel* HeapText;
    QTableWidget* ClassSizes;

    static constexpr int kMemoryBarWidth = 175;

    // The tree item that shows a line (for tests); nullptr when none does.
    QTreeWidgetItem* ItemOf(const TDebugLine& line) const;

    void ShowMemoryUsage();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CreateMemoryPage();
    void ShowTrees();
    void ShowLines(QTreeWidget* tree, QTreeWidgetItem* parentItem, const TDebugLine& parent);
    QTreeWidgetItem* AddItem(QTreeWidget* tree, QTreeWidgetItem* parentItem, const TDebugLine& line);
    void StackTreeExpanding(QTreeWidgetItem* item);
    void StackTreeCollapsed(QTreeWidgetItem* item);
    void StackTreeDblClick(QTreeWidgetItem* item);
    void DebugTabsChange(int index);
    static TDebugLine* LineOf(const QTreeWidgetItem* item);

    std::unique_ptr<TDataView> view;
    int shownGeneration = 0;   // the view's generation of the lines the items show
    TStoredFrame placement;
    bool showing = false;   // items are being made: expansion signals are ours
};
