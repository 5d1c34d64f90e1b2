// TUserDialogs: the questions and file dialogs the IDE puts to the user, one place for
// all of them so that tests answer them instead of a person. UI thread only.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QUrl;
class QWidget;

struct TUserDialogs {
    // The open dialog (several files) and the save dialog; empty results mean cancelled.
    std::function<QStringList(QWidget*, const QString& folder)> openDialog;
    std::function<QString(QWidget*, const QString& folder, const QString& name)> saveDialog;
    // The close question: QMessageBox::Yes, No or Cancel.
    std::function<int(QWidget*, const QString& text)> askSave;
    // A question in an information box: QMessageBox::Yes, No or Cancel.
    std::function<int(QWidget*, const QString& text)> askQuestion;
    // An information box with an OK button.
    std::function<void(QWidget*, const QString& text)> inform;
    // Hands a file to the desktop's viewer (Help); false when none could show it.
    std::function<bool(const QUrl&)> openUrl;

    // The toolkit's own boxes and dialogs.
    static TUserDialogs Standard();
};
