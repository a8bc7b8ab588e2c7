#pragma once

#include "core/async/shared_future.h"

#include <deque>

namespace lirune {

// At most `limit` downloads at a time; the others wait their turn in order.
//   co_await limiter.acquire();   ...download...   limiter.release();
class DownloadLimiter {
public:
    explicit DownloadLimiter(int limit) : _limit(limit < 1 ? 1 : limit) {}
    ~DownloadLimiter() { cancelWaiting(); }
    DownloadLimiter(const DownloadLimiter &) = delete;
    DownloadLimiter &operator=(const DownloadLimiter &) = delete;

    // Ready at once while a place is free; otherwise when one is handed over
    // (true), or false when the limiter goes first.
    SharedFuture<bool> acquire() {
        Completer<bool> c;
        if (_running < _limit) {
            ++_running;
            c.complete(true);
        } else {
            _waiting.push_back(c);
        }
        return c.future();
    }

    // Hands the place to the longest waiter, or frees it.
    void release() {
        if (!_waiting.empty()) {
            Completer<bool> next = _waiting.front();
            _waiting.pop_front();
            next.complete(true);
        } else if (_running > 0) {
            --_running;
        }
    }

    // Answers every waiter false, at once: they get no place.
    void cancelWaiting() {
        auto waiting = std::move(_waiting);
        _waiting.clear();
        for (auto &w : waiting) w.complete(false);
    }

    int running() const { return _running; }
    int waiting() const { return int(_waiting.size()); }
    int limit() const { return _limit; }

private:
    int _limit;
    int _running = 0;
    std::deque<Completer<bool>> _waiting;
};

} // namespace lirune
