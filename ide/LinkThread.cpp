#include "LinkThread.h"

#include "EError.h"
#include "TProgressForm.h"
#include "TUiCalls.h"

#include <QLineEdit>
#include <QProgressBar>

LinkThread::LinkThread(Body body_, TUiCalls& ui_, TProgressForm* progress_, QObject* parent)
    : QThread(parent), body(std::move(body_)), ui(ui_), progress(progress_)
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

LinkThread* LinkThread::Current()
{
    return qobject_cast<LinkThread*>(QThread::currentThread());
}

void LinkThread::StartBuild(bool debug_, bool skipDownload_)
{
    debug = debug_;
    skipDownload = skipDownload_;
    start();
}

void LinkThread::CheckCancel()
{
    if (cancelRequested)
        throw EError(IDE, 45);
}

void LinkThread::SetProgressMax(int value)
{
    if (TProgressForm* form = progress)
        ui.Post([form, value] { form->ProgressBar->setMaximum(value); });
}

void LinkThread::SetProgressPosition(int value)
{
    if (TProgressForm* form = progress)
        ui.Post([form, value] {
            form->ProgressBar->setValue(value);
            form->repaint();
        });
}

void LinkThread::SetStage(const QString& text)
{
    if (TProgressForm* form = progress)
        ui.Post([form, text] { form->SetStage(text); });
}

void LinkThread::run()
{
    body(*this);
}
