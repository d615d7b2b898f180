// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "design/DesignState.h"

#include <QObject>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// The sequential design shown while its inputs are typed, computed off the
// window's thread so that no keystroke waits for it (a ten-analysis design
// with binding futility bounds takes most of a second). The latest request
// wins: one made while another computes replaces it, and only the answer to
// the latest is handed back, on the owner's thread.
class tDesignPreview : public QObject {
    Q_OBJECT
public:
    struct tAnswer {
        std::optional<tStamped<tInterimResult>> design; // none: `error` says why
        std::string error;
    };
    // `ready` runs on the owner's thread with the answer and the inputs it is of.
    tDesignPreview(QObject *owner, std::function<void(const tDesignInputs &, tAnswer &&)> ready);
    ~tDesignPreview() override; // waits for a design being computed

    // Computes the design of these inputs from the sums given.
    void Request(const tDesignInputs &inputs, const tLogRankPath &path, const tLogRankPath &nullPath);
    // Whether a request has not yet been answered.
    bool Busy() const;
    // Waits until every request is answered (for tests and a report).
    void WaitUntilIdle();

private:
    struct tRequest {
        tDesignInputs inputs;
        tLogRankPath path, nullPath;
    };
    void Work();

    std::function<void(const tDesignInputs &, tAnswer &&)> ready_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<tRequest> waiting_;
    int pending_ = 0; // requests taken or waiting, not yet answered on the owner's thread
    bool quit_ = false;
    std::thread worker_;
};
