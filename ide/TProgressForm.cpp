#include "TProgressForm.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TProgressForm::TProgressForm(QWidget* owner) : QDialog(owner, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName("ProgressForm");
    setWindowTitle("Progress");
    setModal(false);

    ProgressText = new QLineEdit(this);
    ProgressText->setObjectName("ProgressText");
    ProgressText->setReadOnly(true);
    ProgressText->setFrame(false);
    ProgressText->setFocusPolicy(Qt::NoFocus);
    QFont bold = ProgressText->font();
    bold.setBold(true);
    ProgressText->setFont(bold);
    // The form's own colour: it reads as a caption, not as a field.
    ProgressText->setStyleSheet("QLineEdit { background: transparent; }");

    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);

    Cancel = new QPushButton("Cancel", this);
    Cancel->setObjectName("Cancel");
    connect(Cancel, &QPushButton::clicked, this, &TProgressForm::CancelClick);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Cancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ProgressText);
    layout->addWidget(ProgressBar);
    layout->addLayout(buttons);
    setMinimumWidth(320);
    adjustSize();
}

void TProgressForm::ShowCentred()
{
    if (QWidget* owner = parentWidget()) {
        const QRect frame = owner->frameGeometry();
        move(frame.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
}

void TProgressForm::SetStage(const QString& text)
{
    ProgressText->setText(text);
    repaint();
}

void TProgressForm::CancelClick()
{
    if (requestCancel)
        requestCancel();
}

void TProgressForm::closeEvent(QCloseEvent* event)
{
    CancelClick();
    event->ignore();
    hide();
}

void TProgressForm::reject()
{
    // The dialog's own Esc would only hide it while the build went on.
    CancelClick();
    hide();
}
