/*
 * Standard fills each callback of a TUserDialogs with a lambda over Qt's file dialogs, message
 * boxes and desktop services.
 */
#include "TUserDialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

TUserDialogs TUserDialogs::Standard()
{
    TUserDialogs d;
    d.openDialog = [](QWidget* owner, const QString& folder) {
        return QFileDialog::getOpenFileNames(owner, "Open", folder, "Java Source (*.java);;All Files (*)");
    };
    d.saveDialog = [](QWidget* owner, const QString& folder, const QString& name) {
        QFileDialog dialog(owner, "Save As", folder, "Java source (*.java);;All Files (*)");
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // Appends .java when the user types a name without a suffix.
        dialog.setDefaultSuffix("java");
        if (!name.isEmpty())
            dialog.selectFile(name);
        // Cancelling and choosing no file both yield an empty string.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().first();
    };
    d.askSave = [](QWidget* owner, const QString& text) {
        // Returns the chosen QMessageBox::StandardButton as an int; Yes is the default button.
        return static_cast<int>(QMessageBox::question(
            owner, "Closing", text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes));
    };
    d.askQuestion = [](QWidget* owner, const QString& text) {
        // Same buttons and default as askSave, but shown in an information box.
        return static_cast<int>(QMessageBox::information(
            owner, "Information", text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes));
    };
    d.inform = [](QWidget* owner, const QString& text) { QMessageBox::information(owner, "Information", text); };
    d.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return d;
}
