// TProjectOptionsForm: the Project Options dialog. SetOptions names the project to edit;
// Execute shows it modally (IDE-1 with 35 when no project was given). OK writes the
// class path and the port row into the options; writing the project file is the
// caller's step. The port rows are the known ports; DebugPort is a row index.
#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class TChoosePath;
class TProjectOptions;

class TProjectOptionsForm : public QDialog {
    Q_OBJECT
public:
    explicit TProjectOptionsForm(QWidget* parent);
    // The path list editor, created after this dialog.
    void SetListEditors(TChoosePath* path) { choosePath = path; }

    void SetOptions(TProjectOptions* options) { projectOptions = options; }
    int Execute();

    QTabWidget* Pages;
    QLineEdit* Classpath;
    QToolButton* ClasspathBrowse;
    QComboBox* SerialPort;
    QPushButton* Auto;
    QPushButton* DefaultButton;
    QPushButton* OkButton;
    QPushButton* CancelButton;

    // Fills the fields from the options; Execute calls it.
    void FormShow();
    void OkClick();

private:
    TChoosePath* choosePath = nullptr;
    TProjectOptions* projectOptions = nullptr;
};
