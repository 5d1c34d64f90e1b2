// TProjectOptionsForm: the Project Options dialog. SetOptions names the project to edit;
// Execute shows it modally (IDE-1 with 35 when no project was given). OK writes the
// class path, the port row and the board file into the options; writing the project file is the
// caller's step. The port rows are the known ports; DebugPort is a row index.
#pragma once

#include <QDialog>

#include <string>
#include <utility>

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

    // folder: the project's (its source's) folder, where a relative board file is.
    void SetOptions(TProjectOptions* options, std::string folder = {})
    {
        projectOptions = options;
        projectFolder = std::move(folder);
    }
    int Execute();

    QTabWidget* Pages;
    QLineEdit* Classpath;
    QToolButton* ClasspathBrowse;
    QComboBox* SerialPort;
    QPushButton* Auto;
    QLineEdit* BoardFile;
    QToolButton* BoardFileBrowse;
    QPushButton* DefaultButton;
    QPushButton* OkButton;
    QPushButton* CancelButton;

    // Fills the fields from the options; Execute calls it.
    void FormShow();
    void OkClick();
    // The board file as the project stores it: relative to the project's folder when
    // inside it, so a project folder can move or be shared.
    std::string StoredBoardFile(const QString& chosen) const;

private:
    TChoosePath* choosePath = nullptr;
    TProjectOptions* projectOptions = nullptr;
    std::string projectFolder;
};
