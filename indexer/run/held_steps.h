// What the records of one run share: one lock for all of them, the bytes
// they hold in memory between recording and replay, and the file that takes
// the steps beyond that budget.
//
// While the replay waits seconds for one large document, the other
// converters run ahead; in memory they may hold only the memory budget.
// Beyond it their steps go to a spill file, an unnamed file in the data home,
// so the converters go on without the run's memory growing; they wait only
// when the spill file too is full. The file is emptied each time all it
// holds has been replayed.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class CHeldSteps {
public:
    static constexpr std::size_t kBudget = std::size_t{4} << 20;
    // At most, and never more than a quarter of the free space of its disk.
    static constexpr std::int64_t kSpillBudget = std::int64_t{256} << 20;

    // The spill file is made in `spillDirectory` when first needed; with ""
    // (or a directory where none can be made) nothing spills and the
    // converters wait for the replay instead.
    explicit CHeldSteps(std::string spillDirectory, std::size_t budget = kBudget,
                        std::int64_t spillBudget = kSpillBudget);
    ~CHeldSteps();
    CHeldSteps(const CHeldSteps&) = delete;
    CHeldSteps& operator=(const CHeldSteps&) = delete;

    std::mutex lock;
    std::condition_variable changed;

    // Under the lock. Bytes held in memory, and room for more.
    std::size_t bytes = 0;
    bool MemoryFull() const { return bytes >= m_budget; }

    // Under the lock: where `size` bytes go in the spill file, or -1 when it
    // has no room (or cannot be had). The bytes count as spilled until
    // ReleaseSpill.
    std::int64_t ReserveSpill(std::size_t size);
    // Under the lock: `size` spilled bytes are not needed any more. True
    // when that emptied the file, so there is room again.
    bool ReleaseSpill(std::size_t size);
    // Under the lock: a write failed (a full disk); nothing more spills.
    void StopSpilling() { m_spillUsable = false; }

    // Without the lock, at a reserved place. False when the write failed.
    bool WriteSpill(std::int64_t offset, const std::vector<unsigned char>& bytes) const;
    // Without the lock: the bytes written at `offset`. Throws
    // plat::FileException (hardIO) when they cannot be read back.
    void ReadSpill(std::int64_t offset, std::size_t size, std::vector<unsigned char>& into) const;

    // The most the spill file held at once in this run, in bytes.
    std::int64_t SpillPeak() const { return m_spillPeak; }

private:
    bool OpenSpill();

    const std::string m_spillDirectory;
    const std::size_t m_budget;
    std::int64_t m_spillBudget;  // lowered to a quarter of the free disk space
    int m_spillFile = -1;
    bool m_spillUsable = true;
    std::int64_t m_spillEnd = 0;     // where the next reservation starts
    std::size_t m_spilled = 0;       // reserved, not yet released
    std::int64_t m_spillPeak = 0;
};
