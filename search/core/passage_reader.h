// Reads the passages of result rows on a thread of its own, one object at a
// time in the order asked: the object's text through its agent and the
// conversion kit, then the passage around the first hit of the search's
// words. Conversion can take a while; the window never waits for it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "item_actions.h"
#include "passage.h"

class PassageReader {
public:
    // Called on the reader's thread with each answer: the passage, or
    // nothing when the object cannot be read or no word is in its text.
    using Deliver = std::function<void(std::uint64_t ticket, std::optional<Passage> passage)>;

    PassageReader(ItemActions& actions, Deliver deliver);
    // Waits for the object being read; requests not begun are dropped.
    ~PassageReader();
    PassageReader(const PassageReader&) = delete;
    PassageReader& operator=(const PassageReader&) = delete;

    // Asks for the passage of an object of a local row; `handle` is
    // ResultRecord::ObjectHandleCopy(). The thread starts with the first
    // request.
    void Request(std::uint64_t ticket, std::uint32_t agentType, std::vector<unsigned char> handle,
                 std::shared_ptr<const std::vector<std::string>> words);
    // Drops the requests not begun (the rows are gone).
    void Forget();

private:
    struct Job {
        std::uint64_t ticket;
        std::uint32_t agentType;
        std::vector<unsigned char> handle;
        std::shared_ptr<const std::vector<std::string>> words;
    };
    void Run();

    ItemActions& actions_;
    const Deliver deliver_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    bool ending_ = false;
    std::thread thread_;
};
