/*
 * A least-recently-used map between object strings and numbers. Two hash maps give each direction,
 * and ages_ orders ids with the most recent first. Each Entry keeps its own list iterator, so a
 * repeated object moves to the front by splice without a search. All three structures change
 * together under one mutex.
 */
#include "result_ids.h"

// A capacity of 0 becomes 1, so the eviction below always has an entry to remove.
ResultIds::ResultIds(std::size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}

std::uint64_t ResultIds::Remember(const std::string& objectString) {
    std::lock_guard guard(lock_);
    if (const auto known = byObject_.find(objectString); known != byObject_.end()) {
        Entry& entry = byId_.at(known->second);
        // splice moves the node without invalidating it, so the iterator stored in the entry stays
        // correct. Find does not do this, so only Remember refreshes an entry.
        ages_.splice(ages_.begin(), ages_, entry.age);
        return known->second;
    }
    if (byId_.size() == capacity_) {
        const std::uint64_t oldest = ages_.back();
        ages_.pop_back();
        byObject_.erase(byId_.at(oldest).object);
        byId_.erase(oldest);
    }
    // Numbers are never reused. A forgotten object that comes back gets a new number, and a stale
    // number from the page finds nothing rather than another object.
    const std::uint64_t id = next_++;
    ages_.push_front(id);
    byObject_.emplace(objectString, id);
    byId_.emplace(id, Entry{objectString, ages_.begin()});
    return id;
}

std::optional<std::string> ResultIds::Find(std::uint64_t id) const {
    std::lock_guard guard(lock_);
    const auto found = byId_.find(id);
    if (found == byId_.end()) return std::nullopt;
    return found->second.object;
}
