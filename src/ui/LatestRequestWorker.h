// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

// Work that follows the inputs as they are typed, computed off the window's
// thread so that no keystroke waits for it. The latest request wins: one
// made while another computes replaces it (the computation is asked to stop
// through `keepGoing`), and only the answer to the latest is handed back,
// on the owner's thread: an answer to an earlier one never is, even when
// it arrives after the latest was taken up, so that an owner asking again
// from its handler cannot keep stopping the computation it waits for.
template <class tRequest, class tAnswer> class tLatestRequestWorker : public QObject {
public:
    using tCompute = std::function<tAnswer(const tRequest &, const std::function<bool()> &keepGoing)>;
    using tReady = std::function<void(const tRequest &, tAnswer &&)>;

    tLatestRequestWorker(QObject *owner, tCompute compute, tReady ready)
        : QObject(owner), compute_(std::move(compute)), ready_(std::move(ready)), worker_([this] { Work(); })
    {
    }
    ~tLatestRequestWorker() override // waits for an answer being computed
    {
        {
            const std::lock_guard lock(mutex_);
            quit_ = true;
            waiting_.reset();
        }
        changed_.notify_all();
        worker_.join();
    }
    tLatestRequestWorker(const tLatestRequestWorker &) = delete;
    tLatestRequestWorker &operator=(const tLatestRequestWorker &) = delete;

    void Request(tRequest request)
    {
        {
            const std::lock_guard lock(mutex_);
            if (!waiting_)
                ++pending_;
            waiting_ = std::move(request);
            ++requested_;
        }
        changed_.notify_all();
    }
    // Whether a request has not yet been answered.
    bool Busy() const
    {
        const std::lock_guard lock(mutex_);
        return pending_ > 0;
    }
    // Waits until every request is answered (for tests and a report).
    void WaitUntilIdle()
    {
        while (Busy())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

private:
    void Work()
    {
        const std::function<bool()> keepGoing = [this] {
            const std::lock_guard lock(mutex_);
            return !quit_ && !waiting_;
        };
        for (;;) {
            std::optional<tRequest> request;
            uint64_t number = 0;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return quit_ || waiting_; });
                if (quit_)
                    return;
                request = std::move(waiting_);
                waiting_.reset();
                number = requested_;
            }
            tAnswer answer = compute_(*request, keepGoing);
            // Handed back on the owner's thread; a newer request makes this
            // answer moot, but it is still counted as answered.
            QMetaObject::invokeMethod(
                this,
                [this, number, request = std::move(*request), answer = std::move(answer)]() mutable {
                    bool latest = false;
                    {
                        const std::lock_guard lock(mutex_);
                        --pending_;
                        latest = number == requested_;
                    }
                    if (latest)
                        ready_(request, std::move(answer));
                },
                Qt::QueuedConnection);
        }
    }

    tCompute compute_;
    tReady ready_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<tRequest> waiting_;
    int pending_ = 0; // requests taken or waiting, not yet answered on the owner's thread
    uint64_t requested_ = 0; // the number of the latest request
    bool quit_ = false;
    std::thread worker_;
};
