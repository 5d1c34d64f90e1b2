// LinkThread: the build worker. It runs the build's body (compile, link, find the
// module, download, reset) on a thread of its own so the window stays responsive, and
// carries its progress to the UI thread as signals. It frees itself when done.
//
// Cancel is a request from the UI thread, taken only at CheckCancel (during the download
// and while the connection waits for a byte); compiling and linking run to their end.
#pragma once

#include <QThread>

#include <functional>

class LinkThread : public QThread {
    Q_OBJECT
public:
    using Body = std::function<void(LinkThread&)>;

    LinkThread(Body body, QObject* parent = nullptr);

    // Stores the flags and starts the thread.
    void StartBuild(bool debug, bool skipDownload);
    bool Debug() const { return debug; }
    bool SkipDownload() const { return skipDownload; }

    // Worker side.
    void CheckCancel();   // IDE-45 once cancel was requested
    void SetProgressMax(int value);
    void SetProgressPosition(int value);
    void SetStage(const QString& text);

    // UI side.
    void RequestCancel() { requestInterruption(); }

signals:
    void ProgressMaxChanged(int value);
    void ProgressPositionChanged(int value);
    void StageChanged(const QString& text);

protected:
    void run() override;

private:
    Body body;
    bool debug = false;
    bool skipDownload = false;
};
