// TChoosePort: the known-port list editor. Its rows start as the known ports of
// tOptions; the caller reads them after OK. Nothing is written to the options here.
// Ports are names (a device path, rfc2217://host:port or "sim"), typed as they stand.
#pragma once

#include <QDialog>
#include <QStringList>

class QLineEdit;
class QListWidget;
class QPushButton;

class TChoosePort : public QDialog {
    Q_OBJECT
public:
    explicit TChoosePort(QWidget* parent = nullptr);

    QStringList Ports() const;

    QListWidget* PortList;
    QLineEdit* PortName;
    QPushButton* AddButton;
    QPushButton* DeleteButton;
    QPushButton* AutoButton;
    QPushButton* OkButton;
    QPushButton* CancelButton;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void UpdateButtons();
    void AddClick();
    void DeleteClick();
    void AutoClick();
};
