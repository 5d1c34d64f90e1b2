// LinkThread: the build worker. It runs the build's body (compile, link, find the
// module, download, reset) on a thread of its own so the window stays responsive, and
// hands its progress to the UI thread's progress window through TUiCalls. When the body
// is done the UI thread joins the thread, emits finished and frees the object.
//
// A standard thread, joined: Qt's own thread end hands over with futexes the thread
// sanitizer cannot see, so freeing a QThread after its finished signal looked racy.
//
// Cancel is a request from the UI thread, taken only at CheckCancel (during the download
// and while the connection waits for a byte); compiling and linking run to their end.
#pragma once

#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class QString;
class TProgressForm;
class TUiCalls;

class LinkThread : public QObject {
    Q_OBJECT
public:
    using Body = std::function<void(LinkThread&)>;

    // progress: the window the stage and the bar go to; may be null.
    LinkThread(Body body, TUiCalls& ui, TProgressForm* progress, QObject* parent = nullptr);
    ~LinkThread() override;

    // Stores the flags and starts the thread.
    void StartBuild(bool debug, bool skipDownload);
    bool Debug() const { return debug; }
    bool SkipDownload() const { return skipDownload; }

    // The worker running on the calling thread; null on any other thread.
    static LinkThread* Current();

    // Worker side.
    void CheckCancel();   // IDE-45 once cancel was requested
    void SetProgressMax(int value);
    void SetProgressPosition(int value);
    void SetStage(const QString& text);

    // UI side (any thread).
    void RequestCancel() { cancelRequested = true; }
    // Whether the body has returned within limit; its finish is then queued on ui.
    bool WaitForBody(std::chrono::milliseconds limit);

signals:
    // On the UI thread, once the thread is joined.
    void finished();

private:
    void Finish();

    Body body;
    TUiCalls& ui;
    TProgressForm* progress;
    bool debug = false;
    bool skipDownload = false;
    std::atomic<bool> cancelRequested{false};
    std::thread thread;
    std::mutex doneMutex;
    std::condition_variable doneChanged;
    bool bodyDone = false;   // under doneMutex
};
