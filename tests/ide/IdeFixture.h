// A main window with its dialogs, against a settings store and a data folder in a
// temporary folder, with the file dialogs and the close question answered by the test.
#pragma once

#include "CQIDESource.h"
#include "OptionsStore.h"
#include "Startup.h"
#include "TChoosePath.h"
#include "TChoosePort.h"
#include "TDocumentSet.h"
#include "TEditorForm.h"
#include "TErrorWindow.h"
#include "TOptionsForm.h"
#include "TProjectOptionsForm.h"
#include "TQIDETabControl.h"
#include "TSearchForm.h"
#include "TSingleInstance.h"
#include "TSplashForm.h"
#include "tOptions.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QStatusBar>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

// Runs `act` on the next modal window once the event loop shows it.
inline void OnNextModal(std::function<void(QWidget*)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            act(modal);
        }
    });
    timer->start();
}

// An IDE the user has open: it listens where a program started with TMPDIR=folder looks
// for one, and collects every argument list handed to it.
class TRunningIde {
public:
    explicit TRunningIde(const QString& folder)
    {
        const bool wasSet = qEnvironmentVariableIsSet("TMPDIR");
        const QByteArray oldTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", folder.toLocal8Bit());
        listening = instance.Listen();
        // An empty TMPDIR is not an unset one: the temporary folder would be "".
        if (wasSet)
            qputenv("TMPDIR", oldTemp);
        else
            qunsetenv("TMPDIR");
        QObject::connect(&instance, &TSingleInstance::ArgumentsReceived,
                         [this](const QStringList& arguments, const QString&) { handedOver << arguments; });
    }
    TSingleInstance instance;
    bool listening = false;
    QStringList handedOver;
};

class IdeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        QDir(temp.path()).mkpath("settings");
        QDir(temp.path()).mkpath("data/lib");
        QDir(temp.path()).mkpath("data/Projects");
        QDir(temp.path()).mkpath("src");
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, temp.path() + "/settings");
        setenv("CORVANE_DATA", (temp.path() + "/data").toLocal8Bit().constData(), 1);
        Options = tOptions();
        OpenOptionsStore();

        editor = std::make_unique<TEditorForm>();
        forms = CreateForms(*editor);
        SetPlacementTarget(editor.get());
        LoadOptions();

        ChangeDialogs([this](TUserDialogs& d) {
            d.askSave = [this](QWidget*, const QString& text) {
                questions << text;
                return answers.isEmpty() ? int(QMessageBox::No) : answers.takeFirst();
            };
            d.saveDialog = [this](QWidget*, const QString&, const QString&) {
                return saveNames.isEmpty() ? QString() : saveNames.takeFirst();
            };
            d.openDialog = [this](QWidget*, const QString&) { return openNames; };
        });
        editor->show();
        QApplication::processEvents();
    }

    void TearDown() override
    {
        ChangeDialogs([](TUserDialogs& d) { d.askSave = [](QWidget*, const QString&) { return int(QMessageBox::No); }; });
        SetPlacementTarget(nullptr);
        editor.reset();
        CloseOptionsStore();
    }

    // The window's questions and dialogs, answered by the test.
    void ChangeDialogs(const std::function<void(TUserDialogs&)>& change)
    {
        TUserDialogs dialogs = editor->Dialogs();
        change(dialogs);
        editor->SetDialogs(dialogs);
    }

    // The module's real class library and the compile driver, in the test's data folder.
    void UseClassLibrary()
    {
        namespace fs = std::filesystem;
        const fs::path data = (temp.path() + "/data").toStdString();
        fs::remove(data / "lib");
        fs::create_directory_symlink(IDE_LIB_DIR, data / "lib");
        fs::create_directory_symlink(fs::path(IDE_LIB_DIR).parent_path() / "tools", data / "tools");
    }

    // A file in the temporary source folder.
    QString WriteFile(const QString& name, const QByteArray& text)
    {
        const QString path = temp.path() + "/src/" + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text);
        return path;
    }
    static QByteArray ReadFile(const QString& path)
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    QStringList StatusLines() const
    {
        QStringList lines;
        for (int i = 0; i < editor->StatusList()->count(); ++i)
            lines << editor->StatusList()->item(i)->text();
        return lines;
    }
    QStringList TabCaptions() const
    {
        QStringList captions;
        for (int i = 0; i < editor->EditorTab()->count(); ++i)
            captions << editor->EditorTab()->tabText(i);
        return captions;
    }
    CQIDESource* Current() const { return editor->CurrentSource(); }
    QsciScintilla* View() const { return editor->EditorMemo(); }
    // As the user would: after the update rule has run for what the test did so far.
    void Trigger(const char* action)
    {
        editor->ActionListUpdate();
        editor->Action(action)->trigger();
        QApplication::processEvents();
    }
    void Type(const QString& text)
    {
        View()->insert(text);
        const long at = View()->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
        View()->SendScintilla(QsciScintillaBase::SCI_GOTOPOS,
                              static_cast<unsigned long>(at + text.toUtf8().size()));
    }

    QTemporaryDir temp;
    std::unique_ptr<TEditorForm> editor;
    TForms forms;
    QStringList questions;
    QList<int> answers;
    QStringList saveNames;
    QStringList openNames;
};
