// TSearchForm: the Find and Replace dialog. It searches nothing itself: it closes with
// the result of the button pressed and keeps its fields and that result for the main
// window's Find and Replace and Find Again.
#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TSearchForm : public QDialog {
    Q_OBJECT
public:
    enum Result { Close = 1, Find = 2, Replace = 3, ReplaceAll = 4 };

    explicit TSearchForm(QWidget* parent = nullptr);

    int LastResult() const { return lastResult; }
    // Esc and the window's close button: Close.
    void reject() override;

    QLineEdit* SearchText;
    QLineEdit* ReplacementText;
    QRadioButton* EntireFile;
    QRadioButton* SelectionOnly;
    QCheckBox* CaseSensitive;
    QCheckBox* WholeWords;
    QRadioButton* Forwards;
    QRadioButton* Backwards;
    QRadioButton* FromCursor;
    QRadioButton* FromStart;
    QPushButton* FindButton;
    QPushButton* ReplaceButton;
    QPushButton* ReplaceAllButton;
    QPushButton* CloseButton;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Finish(Result result);
    int lastResult = Close;
};
