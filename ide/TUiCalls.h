// TUiCalls: work for the UI thread, handed over from any thread. A build worker's
// status lines, progress and stage texts, and the steps it needs the UI thread for
// (saving a file, reading its path, starting the debugger) travel through here.
//
// The work waits in a queue under a standard mutex; the UI thread is only woken through
// Qt's event loop and takes the work from the queue itself. So every hand-over is one
// the thread sanitizer sees (Qt's own queues lock with futexes it cannot see), and work
// runs in the order it was posted. Work still queued when the object goes is dropped.
#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

class TUiCalls : public QObject {
    Q_OBJECT
public:
    explicit TUiCalls(QObject* parent = nullptr);
    ~TUiCalls() override;

    // Runs work on the UI thread at the next turn of its event loop. Any thread.
    void Post(std::function<void()> work);
    // Runs work on the UI thread and waits until it is done; an exception it throws is
    // thrown here. On the UI thread it runs at once. The UI thread must keep its event
    // loop turning (or call RunPosted) while another thread waits here.
    void Call(const std::function<void()>& work);
    // Runs what is queued now (UI thread).
    Q_INVOKABLE void RunPosted();

    bool OnUiThread() const;

private:
    std::mutex mutex;
    std::deque<std::function<void()>> queue;
    bool wakePending = false;
};
