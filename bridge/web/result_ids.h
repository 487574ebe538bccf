// The results a search returned to the page, known by numbers of their own.
// The page names a result only by its number, never by its object string,
// so a request can open or read nothing but what the index answered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

class ResultIds {
public:
    // At most `capacity` objects are remembered; beyond that, the one
    // least recently returned is forgotten.
    explicit ResultIds(std::size_t capacity);

    // The number of an object string the bridge returned: the same number
    // for the same object while it is remembered (two pages showing one
    // object open the same thing).
    std::uint64_t Remember(const std::string& objectString);

    // The object string of a number, when it is remembered.
    std::optional<std::string> Find(std::uint64_t id) const;

private:
    struct Entry {
        std::string object;
        std::list<std::uint64_t>::iterator age;
    };
    const std::size_t capacity_;
    mutable std::mutex lock_;
    std::uint64_t next_ = 1;
    std::unordered_map<std::string, std::uint64_t> byObject_;
    std::unordered_map<std::uint64_t, Entry> byId_;
    std::list<std::uint64_t> ages_;  // most recently returned first
};
