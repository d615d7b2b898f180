// SPDX-License-Identifier: GPL-3.0-or-later
#include "DesignPreview.h"

#include "design/DesignRuns.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <exception>

tDesignPreview::tDesignPreview(QObject *owner, std::function<void(const tDesignInputs &, tAnswer &&)> ready)
    : QObject(owner), ready_(std::move(ready)), worker_([this] { Work(); })
{
}

tDesignPreview::~tDesignPreview()
{
    {
        const std::lock_guard lock(mutex_);
        quit_ = true;
        waiting_.reset();
    }
    changed_.notify_all();
    worker_.join();
}

void tDesignPreview::Request(const tDesignInputs &inputs, const tLogRankPath &path, const tLogRankPath &nullPath)
{
    {
        const std::lock_guard lock(mutex_);
        if (!waiting_)
            ++pending_;
        waiting_ = tRequest{inputs, path, nullPath};
    }
    changed_.notify_all();
}

bool tDesignPreview::Busy() const
{
    const std::lock_guard lock(mutex_);
    return pending_ > 0;
}

void tDesignPreview::WaitUntilIdle()
{
    while (Busy())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void tDesignPreview::Work()
{
    for (;;) {
        tRequest request;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return quit_ || waiting_; });
            if (quit_)
                return;
            request = std::move(*waiting_);
            waiting_.reset();
        }
        tAnswer answer;
        try {
            answer.design = RunInterimDesign(request.inputs, request.path, {}, request.nullPath);
        } catch (const std::exception &error) {
            answer.error = error.what();
        }
        // Handed back on the owner's thread; a newer request waiting makes
        // this answer moot, but it is still counted as answered there.
        QMetaObject::invokeMethod(
            this,
            [this, inputs = std::move(request.inputs), answer = std::move(answer)]() mutable {
                bool latest = false;
                {
                    const std::lock_guard lock(mutex_);
                    --pending_;
                    latest = !waiting_;
                }
                if (latest)
                    ready_(inputs, std::move(answer));
            },
            Qt::QueuedConnection);
    }
}
