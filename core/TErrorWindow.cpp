#include "TErrorWindow.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

QPlainTextEdit* ReadOnlyBox(QWidget* parent)
{
    auto* box = new QPlainTextEdit(parent);
    box->setReadOnly(true);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setTabChangesFocus(true);
    return box;
}

QLabel* BoldLabel(const char* text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace

TErrorWindow::TErrorWindow(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("ErrorWindow");
    ShortMessage = ReadOnlyBox(this);
    ProblemMessage = ReadOnlyBox(this);
    SolutionMessage = ReadOnlyBox(this);
    CloseButton = new QPushButton("Close", this);
    CloseButton->setDefault(true);   // Esc closes a dialog as well

    auto* grid = new QGridLayout(this);
    grid->addWidget(BoldLabel("Error", this), 0, 0);
    grid->addWidget(ShortMessage, 0, 1);
    grid->addWidget(BoldLabel("Description", this), 1, 0);
    grid->addWidget(ProblemMessage, 1, 1);
    grid->addWidget(BoldLabel("Solution", this), 2, 0);
    grid->addWidget(SolutionMessage, 2, 1);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(CloseButton);
    grid->addLayout(row, 3, 0, 1, 2);
    setFixedSize(400, 260);

    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
}
