// A main window that builds against the simulated module: the module's class library
// and the compile driver in the data folder, only the simulated module to search, and
// the examples at hand.
#pragma once

#include "IdeFixture.h"

#include "TMessageForm.h"

#include <QElapsedTimer>

class BuildFixture : public IdeFixture {
public:
    // Runs the event loop until done() holds; false after 30 s (a hang guard, not a limit).
    static bool Until(const std::function<bool()>& done)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > 30000)
                return false;
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }

protected:
    void SetUp() override
    {
        IdeFixture::SetUp();
        UseClassLibrary();
        // Only the simulated module: never a port of this machine.
        Options.DebugPort.clear();
        Options.ValidPorts = {"sim"};
    }
    void TearDown() override
    {
        editor->WaitForWorker();
        editor->EndDebug();
        IdeFixture::TearDown();
    }

    // An example copied into the source folder, shown in its tab.
    QString ShowExample(const QString& name)
    {
        const QString path = WriteFile(name + ".java", ReadFile(QString(EXAMPLES_DIR) + "/" + name + "/" + name + ".java"));
        editor->ShowFile(path);
        return path;
    }
    QString Terminal() const { return forms.MessageForm->Text(); }
    bool Building() const { return editor->Controller().WorkerRunning(); }
};

