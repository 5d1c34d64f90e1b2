/*
 * Builds a fixed-size Find and Replace dialog from two text fields, four two-option groups and
 * four buttons. Each button, Esc and the window's close button end the modal loop through done()
 * with a Result value, and the same value is stored in lastResult. After exec() returns, the
 * caller reads the widgets and that result.
 */
#include "TSearchForm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Puts two widgets in a titled box, one above the other; adding them to the box's layout reparents
// them to the box, so each pair of radio buttons forms its own exclusive set.
QGroupBox* Group(const char* title, QWidget* first, QWidget* second, QWidget* parent)
{
    auto* group = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(first);
    layout->addWidget(second);
    return group;
}

} // namespace

TSearchForm::TSearchForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Find and Replace");

    SearchText = new QLineEdit(this);
    ReplacementText = new QLineEdit(this);
    EntireFile = new QRadioButton("Entire scope", this);
    SelectionOnly = new QRadioButton("Selection only", this);
    CaseSensitive = new QCheckBox("Case sensitive", this);
    WholeWords = new QCheckBox("Whole words only", this);
    Forwards = new QRadioButton("Forwards", this);
    Backwards = new QRadioButton("Backwards", this);
    FromCursor = new QRadioButton("From cursor", this);
    FromStart = new QRadioButton("From first line", this);

    FindButton = new QPushButton("Find", this);
    ReplaceButton = new QPushButton("Replace", this);
    ReplaceAllButton = new QPushButton("Replace All", this);
    CloseButton = new QPushButton("Close", this);
    // Enter triggers Find, because it is the default button and the other buttons are kept from
    // becoming default when they take focus.
    FindButton->setDefault(true);
    for (QPushButton* b : {ReplaceButton, ReplaceAllButton, CloseButton})
        b->setAutoDefault(false);

    auto* fields = new QGridLayout;
    auto* findLabel = new QLabel("Text to Find:", this);
    findLabel->setBuddy(SearchText);
    auto* replaceLabel = new QLabel("Replace With:", this);
    replaceLabel->setBuddy(ReplacementText);
    fields->addWidget(findLabel, 0, 0);
    fields->addWidget(SearchText, 0, 1);
    fields->addWidget(replaceLabel, 1, 0);
    fields->addWidget(ReplacementText, 1, 1);

    auto* groups = new QGridLayout;
    groups->addWidget(Group("Scope", EntireFile, SelectionOnly, this), 0, 0);
    groups->addWidget(Group("Options", CaseSensitive, WholeWords, this), 0, 1);
    groups->addWidget(Group("Direction", Forwards, Backwards, this), 1, 0);
    groups->addWidget(Group("Origin", FromCursor, FromStart, this), 1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {FindButton, ReplaceButton, ReplaceAllButton, CloseButton})
        buttons->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(groups);
    layout->addLayout(buttons);
    // The dialog takes its layout's size hint and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Checked once each pair sits in its own group: radio buttons that share a parent
    // exclude one another.
    EntireFile->setChecked(true);
    Forwards->setChecked(true);
    FromCursor->setChecked(true);

    connect(FindButton, &QPushButton::clicked, this, [this] { Finish(Find); });
    connect(ReplaceButton, &QPushButton::clicked, this, [this] { Finish(Replace); });
    connect(ReplaceAllButton, &QPushButton::clicked, this, [this] { Finish(ReplaceAll); });
    connect(CloseButton, &QPushButton::clicked, this, [this] { Finish(Close); });
}

void TSearchForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Each time the dialog appears, the old search text is selected, so typing replaces it.
    SearchText->setFocus();
    SearchText->selectAll();
}

void TSearchForm::reject()
{
    // Stored like the buttons' results, so Esc yields Close rather than QDialog::Rejected (0).
    lastResult = Close;
    done(Close);
}

void TSearchForm::Finish(Result result)
{
    lastResult = result;
    // done() also makes exec() return this value.
    done(result);
}
