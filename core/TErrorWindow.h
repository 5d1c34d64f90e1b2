// TErrorWindow: shows one catalogue entry (its message with the placeholders unfilled,
// its problem and its solution). Its user fills the three boxes and shows it modally;
// it has no behaviour of its own. GUI only: it builds into the IDE, never into core.
#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

class TErrorWindow : public QDialog {
    Q_OBJECT
public:
    explicit TErrorWindow(QWidget* parent = nullptr);

    QPlainTextEdit* ShortMessage;
    QPlainTextEdit* ProblemMessage;
    QPlainTextEdit* SolutionMessage;
    QPushButton* CloseButton;
};
