/*
 * Runs a build body on a std::thread and carries its progress to the UI thread by posting closures
 * through TUiCalls. StartBuild starts the thread. When the body returns, the thread posts Finish
 * and then sets bodyDone under doneMutex, so WaitForBody can see it. Finish runs on the UI thread:
 * it joins the thread, emits finished and schedules the object's deletion, so nothing may use the
 * object after finished.
 */
#include "LinkThread.h"

#include "EError.h"
#include "TProgressForm.h"
#include "TUiCalls.h"

#include <QLineEdit>
#include <QProgressBar>

LinkThread::LinkThread(Body body_, TUiCalls& ui_, TProgressForm* progress_, QObject* parent)
    : QObject(parent), body(std::move(body_)), ui(ui_), progress(progress_)
{
}

namespace {

// Each thread has its own copy. Only the worker sets it, so Current returns null on every other
// thread.
thread_local LinkThread* current = nullptr;

} // namespace

LinkThread::~LinkThread()
{
    // Normally joined in Finish; a worker still running here would outlive what it uses.
    if (thread.joinable())
        thread.join();
}

LinkThread* LinkThread::Current()
{
    return current;
}

void LinkThread::StartBuild(bool debug_, bool skipDownload_)
{
    debug = debug_;
    skipDownload = skipDownload_;
    thread = std::thread([this] {
        current = this;
        body(*this);
        // Queued before the body counts as done, so whoever waited for it finds the finish
        // in the queue.
        ui.Post([this] { Finish(); });
        std::lock_guard lock(doneMutex);
        bodyDone = true;
        doneChanged.notify_all();
    });
}

bool LinkThread::WaitForBody(std::chrono::milliseconds limit)
{
    std::unique_lock lock(doneMutex);
    return doneChanged.wait_for(lock, limit, [this] { return bodyDone; });
}

void LinkThread::Finish()
{
    // At this point the worker has at most the flag and the notify left to run, so the join waits
    // only briefly.
    if (thread.joinable())
        thread.join();
    emit finished();
    // Deletion is deferred to the event loop, so the receivers of finished run before the object
    // is freed.
    deleteLater();
}

void LinkThread::CheckCancel()
{
    if (cancelRequested)
        throw EError(IDE, 45);
}

void LinkThread::SetProgressMax(int value)
{
    // Nothing is posted when no progress window was given.
    if (TProgressForm* form = progress)
        ui.Post([form, value] { form->ProgressBar->setMaximum(value); });
}

void LinkThread::SetProgressPosition(int value)
{
    if (TProgressForm* form = progress)
        ui.Post([form, value] {
            form->ProgressBar->setValue(value);
            // repaint paints at once rather than queuing an update, so the bar moves on screen as
            // each value arrives.
            form->repaint();
        });
}

void LinkThread::SetStage(const QString& text)
{
    if (TProgressForm* form = progress)
        ui.Post([form, text] { form->SetStage(text); });
}
