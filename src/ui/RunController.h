// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// Runs one computation at a time on a worker thread. The worker tells the
// window what it finds by posting actions, which run on the window's thread
// in the order posted; the window never waits for the worker, and a stop
// request is seen at the worker's next check.
class tRunController : public QObject {
    Q_OBJECT
public:
    explicit tRunController(QObject *parent = nullptr);
    // Stops a run in progress and waits for its worker; what it posted and
    // has not run yet is dropped.
    ~tRunController() override;

    // The worker's side of a run.
    class tContext {
    public:
        bool KeepGoing() const { return !owner_.stop_.load(std::memory_order_relaxed); }
        // Runs `action` on the window's thread, after everything posted before.
        void Post(std::function<void()> action) { owner_.Post(std::move(action)); }
        // A line of progress for the window; at most a few a second reach it.
        void Progress(const std::string &text);

    private:
        friend class tRunController;
        explicit tContext(tRunController &owner) : owner_(owner) {}
        tRunController &owner_;
        std::chrono::steady_clock::time_point lastProgress_{};
    };

    // Starts `work` on a worker thread unless a run is active (then false and
    // nothing starts). `finished` runs on the window's thread once the worker
    // has ended and every action it posted has run, with the error that ended
    // the run, if any.
    bool Start(std::function<void(tContext &)> work, std::function<void(std::exception_ptr)> finished);
    // Asks the run in progress to stop; it ends at its next check.
    void Stop() { stop_.store(true); }
    bool IsRunning() const { return running_; }
    bool StopRequested() const { return stop_.load(); }
    // Stops the run and waits for its worker without running what it posted
    // or its end: for the program's end.
    void Abandon();
    // Handles events until no run is active (for tests and a report made
    // without a window).
    void WaitUntilIdle();

signals:
    void runningChanged(bool running);
    // Empty when the run has ended.
    void progressChanged(const QString &text);

private:
    void Post(std::function<void()> action);
    void Drain();
    void Finish();

    std::atomic<bool> stop_{false};
    bool running_ = false;
    std::thread worker_;
    std::mutex mutex_;
    std::deque<std::function<void()>> posted_;
    bool drainQueued_ = false;
    std::exception_ptr error_;
    std::function<void(std::exception_ptr)> finished_;
};
