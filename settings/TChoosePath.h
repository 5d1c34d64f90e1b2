// TChoosePath: the path list editor. The caller puts a class path into Path, shows the
// dialog modally and, after OK, reads the joined list back from Path; Cancel leaves Path
// as the caller set it. It never raises errors and checks no folder.
#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

// The folder chooser; gives an empty text when the user cancels.
QString ChooseFolder(QWidget* owner, const QString& title, const QString& startFolder);

class TChoosePath : public QDialog {
    Q_OBJECT
public:
    explicit TChoosePath(QWidget* parent = nullptr);

    void SetPath(const QString& path);
    QString GetPath() const;

    QLineEdit* Path;       // carries the class path in and out; never shown
    QListWidget* PathList;
    QLineEdit* EditPath;
    QPushButton* AddButton;
    QPushButton* ReplaceButton;
    QPushButton* DeleteButton;
    QToolButton* UpButton;
    QToolButton* DownButton;
    QToolButton* BrowseButton;
    QPushButton* OkButton;
    QPushButton* CancelButton;

    // Replaced by tests; the system's folder dialog otherwise.
    std::function<QString(QWidget*, const QString&, const QString&)> chooseFolder = ChooseFolder;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void PathListClick();
    void AddClick();
    void ReplaceClick();
    void DeleteClick();
    void MoveClick(int step);
    void BrowseClick();
    void OkClick();
    void SetButtons(bool add, bool replace, bool remove);
};
