/*
 * Post appends work to a mutex-guarded queue and queues at most one RunPosted call at a time;
 * RunPosted drains that queue on the UI thread. Call builds on Post and blocks its caller until
 * the work has run.
 */
#include "TUiCalls.h"

#include <QThread>

#include <condition_variable>
#include <exception>

TUiCalls::TUiCalls(QObject* parent) : QObject(parent) {}

TUiCalls::~TUiCalls() = default;

bool TUiCalls::OnUiThread() const
{
    return QThread::currentThread() == thread();
}

void TUiCalls::Post(std::function<void()> work)
{
    bool wake = false;
    {
        std::lock_guard lock(mutex);
        queue.push_back(std::move(work));
        // Only a post that finds no wake pending schedules one. Later posts ride on it until
        // RunPosted empties the queue and clears the flag under the same lock.
        wake = !wakePending;
        wakePending = true;
    }
    // By name: the wake carries nothing of ours, the queue holds it all.
    if (wake)
        QMetaObject::invokeMethod(this, "RunPosted", Qt::QueuedConnection);
}

void TUiCalls::RunPosted()
{
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard lock(mutex);
            if (queue.empty()) {
                wakePending = false;
                return;
            }
            work = std::move(queue.front());
            queue.pop_front();
        }
        // Runs outside the lock, so the work may Post more, which this loop then also runs.
        work();
    }
}

void TUiCalls::Call(const std::function<void()>& work)
{
    // On the UI thread, waiting would block the very loop that has to run the work.
    if (OnUiThread()) {
        work();
        return;
    }
    // The caller waits, so its stack holds the state; the UI thread signals under the lock.
    struct Done {
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
        std::exception_ptr failure;
    } state;
    Post([&work, &state] {
        std::exception_ptr failure;
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard lock(state.mutex);
        state.failure = failure;
        state.done = true;
        // Notified under the lock, so the waiter cannot wake, return and destroy state until this
        // lambda releases the lock.
        state.changed.notify_one();
    });
    std::unique_lock lock(state.mutex);
    state.changed.wait(lock, [&state] { return state.done; });
    if (state.failure)
        std::rethrow_exception(state.failure);
}
