/*
 * Keeps one map from a random token to its last renewal time, guarded by one mutex. Every change
 * in the number of sessions is reported through notify_ while that lock is held, with one call per
 * session opened or closed, so a listener adding true and subtracting false stays equal to
 * Count(). Open evicts the least recently renewed session when full, Expire drops stale ones, and
 * the destructor reports a close for each session left.
 */
#include "browser_sessions.h"

#include <algorithm>

#include "web_access.h"

// Raising most to at least 1 means Open's eviction always finds a session to remove before it
// inserts.
BrowserSessions::BrowserSessions(Notify notify, Clock::duration lifetime, std::size_t most)
    : notify_(std::move(notify)), lifetime_(lifetime), most_(std::max<std::size_t>(most, 1)) {}

BrowserSessions::~BrowserSessions() {
    std::lock_guard guard(lock_);
    // One false per session still open, so a listener's running count returns to zero.
    for (std::size_t open = renewed_.size(); open > 0; --open) notify_(false);
}

std::string BrowserSessions::Open(Clock::time_point now) {
    const std::string token = RandomToken();
    std::lock_guard guard(lock_);
    if (renewed_.size() >= most_) {
        // Linear scan for the oldest renewal: with most 2 and sessions renewed at t1 < t2, opening
        // a third closes the t1 session and reports false before reporting true for the new one.
        renewed_.erase(std::min_element(renewed_.begin(), renewed_.end(),
                                        [](const auto& a, const auto& b) { return a.second < b.second; }));
        notify_(false);
    }
    renewed_.emplace(token, now);
    notify_(true);
    return token;
}

bool BrowserSessions::Renew(const std::string& token, Clock::time_point now) {
    std::lock_guard guard(lock_);
    const auto found = renewed_.find(token);
    if (found == renewed_.end()) return false;
    found->second = now;
    return true;
}

bool BrowserSessions::Close(const std::string& token) {
    std::lock_guard guard(lock_);
    if (renewed_.erase(token) == 0) return false;
    notify_(false);
    return true;
}

void BrowserSessions::Expire(Clock::time_point now) {
    std::lock_guard guard(lock_);
    // erase_if returns how many it removed, and each removal gets its own notify. The comparison
    // is strict, so a session renewed exactly lifetime_ before now survives.
    for (std::size_t closed = std::erase_if(renewed_, [&](const auto& s) { return now - s.second > lifetime_; });
         closed > 0; --closed)
        notify_(false);
}

std::size_t BrowserSessions::Count() const {
    std::lock_guard guard(lock_);
    return renewed_.size();
}
