// LinkThread: the build worker. It runs the build's body (compile, link, find the
// module, download, reset) on a thread of its own so the window stays responsive, and
// hands its progress to the UI thread's progress window through TUiCalls. It frees
// itself when done (on the UI thread, after its finished signal).
//
// Cancel is a request from the UI thread, taken only at CheckCancel (during the download
// and while the connection waits for a byte); compiling and linking run to their end.
#pragma once

#include <QThread>

#include <atomic>
#include <functional>

class QString;
class TProgressForm;
class TUiCalls;

class LinkThread : public QThread {
    Q_OBJECT
public:
    using Body = std::function<void(LinkThread&)>;

    // progress: the window the stage and the bar go to; may be null.
    LinkThread(Body body, TUiCalls& ui, TProgressForm* progress, QObject* parent = nullptr);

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

protected:
    void run() override;

private:
    Body body;
    TUiCalls& ui;
    TProgressForm* progress;
    bool debug = false;
    bool skipDownload = false;
    std::atomic<bool> cancelRequested{false};
};
