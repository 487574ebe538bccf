// The browser pages that have the search page open. A page opens a session
// when it loads, renews it while it stays open and closes it when it goes;
// a session not renewed within its lifetime (a browser that crashed or was
// suspended) is closed by Expire. HTTP holds no connection open for a page,
// so this is how the server knows how many pages use it.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

class BrowserSessions {
public:
    using Clock = std::chrono::steady_clock;
    // Told of every session that opens (true) or closes (false), in the
    // order of the changes: it is called under the sessions' lock, so it
    // must be quick and must not call back.
    using Notify = std::function<void(bool opened)>;

    BrowserSessions(Notify notify, Clock::duration lifetime, std::size_t most);
    ~BrowserSessions();  // closes every session still open
    BrowserSessions(const BrowserSessions&) = delete;
    BrowserSessions& operator=(const BrowserSessions&) = delete;

    // A new session and its token. Beyond `most` sessions the one renewed
    // longest ago is closed first.
    std::string Open(Clock::time_point now);
    // False for a token that names no open session.
    bool Renew(const std::string& token, Clock::time_point now);
    bool Close(const std::string& token);
    // Closes the sessions last renewed more than the lifetime before `now`.
    void Expire(Clock::time_point now);

    std::size_t Count() const;

private:
    const Notify notify_;
    const Clock::duration lifetime_;
    const std::size_t most_;
    mutable std::mutex lock_;
    std::unordered_map<std::string, Clock::time_point> renewed_;
};
