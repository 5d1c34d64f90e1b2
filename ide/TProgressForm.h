// TProgressForm: the small window a build shows while its worker runs: the stage, the
// download's bar, and Cancel. It stays above the other windows, centred on its owner;
// closing it (or Esc) is a cancel request too, and only hides it. UI thread only.
#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;
class QProgressBar;
class QPushButton;

class TProgressForm : public QDialog {
    Q_OBJECT
public:
    explicit TProgressForm(QWidget* owner);

    QProgressBar* ProgressBar;
    QLineEdit* ProgressText;
    QPushButton* Cancel;

    // Asks the current worker to stop at its next check; set by the main window.
    std::function<void()> requestCancel;

    // Shows the window centred on its owner.
    void ShowCentred();
    void SetStage(const QString& text);

    void CancelClick();

    // Esc: as closing the window.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
};
