// SPDX-License-Identifier: GPL-3.0-or-later
#include "RunController.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>

namespace {
// Progress lines faster than this would only keep the window busy.
constexpr auto kProgressInterval = std::chrono::milliseconds(100);
} // namespace

tRunController::tRunController(QObject *parent) : QObject(parent) {}

tRunController::~tRunController() { Abandon(); }

void tRunController::Abandon()
{
    stop_.store(true);
    if (worker_.joinable())
        worker_.join();
    const std::lock_guard lock(mutex_);
    posted_.clear();
}

void tRunController::tContext::Progress(const std::string &text)
{
    const auto now = std::chrono::steady_clock::now();
    if (now - lastProgress_ < kProgressInterval)
        return;
    lastProgress_ = now;
    Post([this_ = &owner_, line = QString::fromStdString(text)] {
        if (this_->running_)
            emit this_->progressChanged(line);
    });
}

bool tRunController::Start(std::function<void(tContext &)> work, std::function<void(std::exception_ptr)> finished)
{
    if (running_)
        return false;
    running_ = true;
    stop_.store(false);
    error_ = nullptr;
    finished_ = std::move(finished);
    emit runningChanged(true);
    worker_ = std::thread([this, work = std::move(work)] {
        tContext context(*this);
        std::exception_ptr error;
        try {
            work(context);
        } catch (...) {
            error = std::current_exception();
        }
        Post([this, error] {
            if (!error_)
                error_ = error;
            Finish();
        });
    });
    return true;
}

void tRunController::Post(std::function<void()> action)
{
    const std::lock_guard lock(mutex_);
    posted_.push_back(std::move(action));
    if (!drainQueued_) {
        drainQueued_ = true;
        QMetaObject::invokeMethod(this, &tRunController::Drain, Qt::QueuedConnection);
    }
}

void tRunController::Drain()
{
    std::deque<std::function<void()>> actions;
    {
        const std::lock_guard lock(mutex_);
        actions.swap(posted_);
        drainQueued_ = false;
    }
    for (auto &action : actions) {
        try {
            action();
        } catch (...) {
            // The window could not take what the run told it (a full log):
            // the run ends, and says why.
            if (!error_)
                error_ = std::current_exception();
            stop_.store(true);
        }
    }
}

void tRunController::Finish()
{
    if (worker_.joinable())
        worker_.join();
    running_ = false;
    emit progressChanged(QString());
    emit runningChanged(false);
    const auto finished = std::exchange(finished_, nullptr);
    const std::exception_ptr error = std::exchange(error_, nullptr);
    if (finished)
        finished(error);
}

void tRunController::WaitUntilIdle()
{
    while (running_)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}
