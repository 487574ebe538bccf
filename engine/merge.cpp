#include "merge.h"

#include <algorithm>

struct wx7_merge_reader {
    std::vector<wx7_word_reader*> inputs;   // all, owned
    std::vector<wx7_word_reader*> active;   // inputs not yet at the end of their file
    std::vector<wx7_word_reader*> members;  // inputs standing on the current word
    std::vector<wx7_word_reader*> live;     // members whose current location is still to be yielded
    bool started = false;
    bool any_location = false;
    std::uint32_t location = 0;
};

wx7_merge_reader* wx7_merge_open(std::vector<wx7_word_reader*> inputs) {
    auto* m = new wx7_merge_reader;
    m->inputs = std::move(inputs);
    for (wx7_word_reader* r : m->inputs)
        if (wx7_word_reader_next_word(r)) m->active.push_back(r);  // empty inputs are set aside
    return m;
}

namespace {

// Unsigned byte order of two readers' current words (short words: a loop
// costs less than a call).
int compare_words(const wx7_word_reader* a, const wx7_word_reader* b) {
    const std::uint32_t n = std::min(a->length, b->length);
    for (std::uint32_t i = 0; i < n; ++i)
        if (a->word[i] != b->word[i]) return a->word[i] < b->word[i] ? -1 : 1;
    return a->length < b->length ? -1 : a->length > b->length ? 1 : 0;
}

// Moves past the current word and gathers the inputs standing on the next
// least word as its members: 1, or 0 when all inputs are done.
int select_word(wx7_merge_reader* m) {
    if (m->started)
        for (wx7_word_reader* r : m->members)
            if (!wx7_word_reader_next_word(r)) std::erase(m->active, r);
    m->started = true;
    m->members.clear();
    if (m->active.empty()) return 0;
    m->members.push_back(m->active.front());
    for (std::size_t i = 1; i < m->active.size(); ++i) {
        wx7_word_reader* r = m->active[i];
        const int c = compare_words(r, m->members.front());
        if (c < 0) m->members.clear();
        if (c <= 0) m->members.push_back(r);
    }
    m->any_location = false;
    return 1;
}

// The live input with the lowest current location.
std::size_t lowest(const wx7_merge_reader* m) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < m->live.size(); ++i)
        if (m->live[i]->value < m->live[best]->value) best = i;
    return best;
}

}  // namespace

int wx7_merge_next(wx7_merge_reader* m) {
    while (!m->live.empty()) {
        const std::size_t best = lowest(m);
        wx7_word_reader* r = m->live[best];
        const std::uint32_t value = r->value;
        if (!wx7_word_reader_next(r)) m->live.erase(m->live.begin() + static_cast<std::ptrdiff_t>(best));
        if (!m->any_location || value != m->location) {
            m->location = value;
            m->any_location = true;
            return 1;
        }
    }
    return 0;
}

int wx7_merge_next_word(wx7_merge_reader* m) {
    if (!select_word(m)) return 0;
    m->live = m->members;
    return wx7_merge_next(m);
}

std::string_view wx7_merge_word(const wx7_merge_reader* m) { return m->members.front()->text(); }

std::uint32_t wx7_merge_location(const wx7_merge_reader* m) { return m->location; }

int wx7_merge_close(wx7_merge_reader* m) {
    int rc = 0;
    for (wx7_word_reader* r : m->inputs)
        if (wx7_word_reader_close(r) != 0) rc = -1;
    delete m;
    return rc;
}

void wx7_merge_copy(wx7_merge_reader* m, wx7_slot_writer* w) {
    while (select_word(m)) {
        if (m->members.size() == 1) {
            wx7_word_reader* r = m->members.front();
            wx7_slot_writer_start(w, r->text(), r->value);
            wx7_slot_writer_pipe(w, r, 0xFFFFFFFFu);
            continue;
        }
        m->live = m->members;
        wx7_slot_writer_start(w, m->members.front()->text(), m->live[lowest(m)]->value);
        // Several inputs: the one with the lowest location runs until it
        // passes the lowest of the others (tiers hold disjoint ranges, so
        // runs are long); the last one left runs to its end.
        while (m->live.size() > 1) {
            const std::size_t best = lowest(m);
            std::uint32_t bound = 0xFFFFFFFFu;
            for (std::size_t i = 0; i < m->live.size(); ++i)
                if (i != best && m->live[i]->value < bound) bound = m->live[i]->value;
            if (!wx7_slot_writer_pipe(w, m->live[best], bound))
                m->live.erase(m->live.begin() + static_cast<std::ptrdiff_t>(best));
        }
        wx7_slot_writer_pipe(w, m->live.front(), 0xFFFFFFFFu);
        m->live.clear();
    }
}
