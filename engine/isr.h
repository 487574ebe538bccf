// Index stream readers: objects that walk an ascending sequence of
// locations. Word readers yield the locations of one word; operators
// combine readers into new ones; word-list readers walk the vocabulary in
// byte order, with the current word as text and its count as location.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The location of an exhausted reader; 0xFFFFFFFE counts as exhausted too.
inline constexpr std::uint32_t ISR_END = 0xFFFFFFFFu;
// Previous location not known yet.
inline constexpr std::uint32_t ISR_UNKNOWN = 0xFFFFFFFFu;
// A skip limit of no limit.
inline constexpr std::uint32_t ISR_NOLIMIT = 0xFFFFFFFFu;

inline bool isr_at_end(std::uint32_t location) { return location >= 0xFFFFFFFEu; }

// Longest reader text kept.
inline constexpr std::size_t ISR_TEXT_MAX = 131;

struct wx7_isr {
    std::string text;
    // Closed together with this reader.
    std::unique_ptr<wx7_isr> attached;
    std::uint32_t loc = ISR_END;
    std::uint32_t prev = 0;

    wx7_isr() = default;
    wx7_isr(const wx7_isr&) = delete;
    wx7_isr& operator=(const wx7_isr&) = delete;
    virtual ~wx7_isr() = default;

    // Word lists: advance to the next word. Location readers become
    // exhausted with the empty text.
    virtual void next_word();
    // Closes the readers this one owns; negative when one failed.
    virtual int close_inputs() { return 0; }
    // 1 once at or past target; 0 when the reader can tell it would have to
    // move past limit (its position is then at or past target, otherwise
    // unspecified).
    virtual int skip_to(std::uint32_t target, std::uint32_t limit) = 0;
    virtual void next() = 0;
    // The location the reader stood on before its current one (0 if none).
    virtual std::uint32_t prev_location() { return prev; }

    bool at_end() const { return isr_at_end(loc); }

protected:
    void set_end() {
        loc = ISR_END;
        text.clear();
    }
};

using isr_ptr = std::unique_ptr<wx7_isr>;

// Closes a reader with everything it owns and its attached reader;
// negative when any of them failed to close. Null closes nothing.
int isr_close(isr_ptr reader);

// Closes every reader of a list (and empties it); negative when one failed.
int isr_close_all(std::vector<isr_ptr>& readers);

// Closes a reader; a failure to close is a file error (wx7_abort code 10).
void isr_close_checked(isr_ptr reader);

// Sets a reader's text, cut to ISR_TEXT_MAX bytes.
void isr_set_text(wx7_isr& reader, std::string_view text);
