/*
 * Edits a ";"-separated class path as an ordered list of rows. SetPath stores the text in the
 * hidden Path field, and each show rebuilds the rows from it through FormShow. The user then edits
 * rows with EditPath and the Add, Replace, Delete, move and browse buttons. OK joins the rows back
 * into Path and accepts, so GetPath returns the new text. After a cancel, Path still holds what
 * SetPath put there. Every handler finishes by setting which of Add, Replace and Delete are
 * enabled, through SetButtons.
 */
#include "TChoosePath.h"

#include "PathEntries.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

QString ChooseFolder(QWidget* owner, const QString& title, const QString& startFolder)
{
    return QFileDialog::getExistingDirectory(owner, title, startFolder,
                                             QFileDialog::ShowDirsOnly);
}

namespace {

// Uses the desktop theme's icon when there is one, otherwise the style's standard pixmap.
QToolButton* IconButton(QWidget* parent, const char* themeName, QStyle::StandardPixmap fallback,
                        const QString& tip)
{
    auto* button = new QToolButton(parent);
    button->setIcon(QIcon::fromTheme(themeName, parent->style()->standardIcon(fallback)));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

} // namespace

TChoosePath::TChoosePath(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Choose Path");
    resize(396, 272);
    setSizeGripEnabled(true);

    Path = new QLineEdit(this);
    // Path is never laid out or shown; it only carries the text in and out of the dialog.
    Path->hide();
    PathList = new QListWidget(this);
    PathList->setSelectionMode(QAbstractItemView::SingleSelection);
    EditPath = new QLineEdit(this);
    // The filter catches key releases in EditPath so that typing can enable Add and Replace.
    EditPath->installEventFilter(this);
    AddButton = new QPushButton("Add", this);
    ReplaceButton = new QPushButton("Replace", this);
    DeleteButton = new QPushButton("Delete", this);
    // Only OK is the default button, so Enter in EditPath presses OK rather than Add.
    for (QPushButton* b : {AddButton, ReplaceButton, DeleteButton})
        b->setAutoDefault(false);
    UpButton = IconButton(this, "go-up", QStyle::SP_ArrowUp, "Move up");
    DownButton = IconButton(this, "go-down", QStyle::SP_ArrowDown, "Move down");
    BrowseButton = IconButton(this, "folder-open", QStyle::SP_DirOpenIcon, "Browse for a folder");

    auto* buttons = new QDialogButtonBox(this);
    OkButton = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    CancelButton = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    OkButton->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Ordered path search list:", this), 0, 0);
    grid->addWidget(PathList, 1, 0);
    auto* moves = new QVBoxLayout;
    moves->addWidget(UpButton);
    moves->addWidget(DownButton);
    moves->addStretch();
    grid->addLayout(moves, 1, 1);
    auto* editRow = new QHBoxLayout;
    editRow->addWidget(EditPath);
    editRow->addWidget(BrowseButton);
    grid->addLayout(editRow, 2, 0, 1, 2);
    auto* actions = new QHBoxLayout;
    actions->addWidget(AddButton);
    actions->addWidget(ReplaceButton);
    actions->addWidget(DeleteButton);
    actions->addStretch();
    actions->addWidget(buttons);
    grid->addLayout(actions, 3, 0, 1, 2);

    connect(PathList, &QListWidget::itemClicked, this, [this] { PathListClick(); });
    connect(AddButton, &QPushButton::clicked, this, [this] { AddClick(); });
    connect(ReplaceButton, &QPushButton::clicked, this, [this] { ReplaceClick(); });
    connect(DeleteButton, &QPushButton::clicked, this, [this] { DeleteClick(); });
    connect(UpButton, &QToolButton::clicked, this, [this] { MoveClick(-1); });
    connect(DownButton, &QToolButton::clicked, this, [this] { MoveClick(+1); });
    connect(BrowseButton, &QToolButton::clicked, this, [this] { BrowseClick(); });
    connect(OkButton, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TChoosePath::SetPath(const QString& path)
{
    Path->setText(path);
}

QString TChoosePath::GetPath() const
{
    return Path->text();
}

void TChoosePath::showEvent(QShowEvent* event)
{
    // The rows are rebuilt before the base class shows the dialog, so edits left over from a
    // cancelled showing are discarded.
    FormShow();
    QDialog::showEvent(event);
}

bool TChoosePath::eventFilter(QObject* watched, QEvent* event)
{
    // Any key release, including one that empties the text, enables Add and Replace; AddClick and
    // ReplaceClick are the ones that refuse empty text.
    if (watched == EditPath && event->type() == QEvent::KeyRelease)
        SetButtons(true, true, false);
    return QDialog::eventFilter(watched, event);
}

void TChoosePath::SetButtons(bool add, bool replace, bool remove)
{
    AddButton->setEnabled(add);
    ReplaceButton->setEnabled(replace);
    DeleteButton->setEnabled(remove);
}

void TChoosePath::FormShow()
{
    // Example: ";a;;b" becomes the rows "a", "", "b". The leading empty entry is dropped and the
    // inner empty one is kept.
    SetButtons(false, false, false);
    PathList->clear();
    EditPath->clear();
    for (const std::string& entry : SplitPathEntries(Path->text().toStdString()))
        PathList->addItem(QString::fromStdString(entry));
}

void TChoosePath::PathListClick()
{
    // Only a row that is both current and selected is copied into EditPath, and only Delete is
    // left enabled.
    if (QListWidgetItem* item = PathList->currentItem(); item && item->isSelected()) {
        EditPath->setText(item->text());
        SetButtons(false, false, true);
    }
}

void TChoosePath::AddClick()
{
    // Empty text is not added, but a name already in the list is added again.
    if (!EditPath->text().isEmpty())
        PathList->addItem(EditPath->text());
    SetButtons(false, false, false);
}

void TChoosePath::ReplaceClick()
{
    QListWidgetItem* item = PathList->currentItem();
    if (!EditPath->text().isEmpty() && item && item->isSelected())
        item->setText(EditPath->text());
    SetButtons(false, false, false);
}

void TChoosePath::DeleteClick()
{
    QListWidgetItem* item = PathList->currentItem();
    if (item && item->isSelected()) {
        // takeItem only detaches the row from the list, so it must be deleted here to free it.
        delete PathList->takeItem(PathList->row(item));
        EditPath->clear();
    }
    SetButtons(false, false, false);
}

void TChoosePath::MoveClick(int step)
{
    const int row = PathList->currentRow();
    const int target = row + step;
    // Because of short-circuiting, currentItem() is only dereferenced when row >= 0. Example: the
    // first row with step -1 gives target -1 and nothing moves.
    if (row < 0 || !PathList->currentItem()->isSelected() || target < 0 ||
        target >= PathList->count())
        return;
    QListWidgetItem* item = PathList->takeItem(row);
    PathList->insertItem(target, item);
    // Making the moved row current again keeps the selection on it, so another Up or Down press
    // moves the same row.
    PathList->setFocus();
    PathList->setCurrentRow(target);
}

void TChoosePath::BrowseClick()
{
    // The chooseFolder member is called, not ChooseFolder directly, so tests can replace it. An
    // empty result means the user cancelled and EditPath is left as it was.
    const QString folder = chooseFolder(this, "Choose a directory", QString());
    if (folder.isEmpty())
        return;
    EditPath->setText(folder);
    SetButtons(true, false, false);
}

void TChoosePath::OkClick()
{
    std::vector<std::string> entries;
    for (int i = 0; i < PathList->count(); ++i)
        entries.push_back(PathList->item(i)->text().toStdString());
    // Empty rows are kept: the rows "a", "", "b" are joined into "a;;b".
    Path->setText(QString::fromStdString(JoinPathEntries(entries)));
    accept();
}
