#include "merge.h"

#include <algorithm>
#include <iterator>

struct wx7_merge_reader {
    std::vector<wx7_word_reader*> inputs;   // all, owned
    std::vector<wx7_word_reader*> active;   // inputs not yet at the end of their file
    std::vector<wx7_word_reader*> members;  // inputs standing on the current word
    std::vector<wx7_word_reader*> live;     // members whose current location is still to be yielded
    bool started = false;
    bool any_location = false;
    std::uint32_t location = 0;
    std::uint32_t length = 0;
    unsigned char word[WX7_MAX_WORD + 1];
};

wx7_merge_reader* wx7_merge_open(std::vector<wx7_word_reader*> inputs) {
    auto* m = new wx7_merge_reader;
    m->inputs = std::move(inputs);
    for (wx7_word_reader* r : m->inputs)
        if (wx7_word_reader_next_word(r)) m->active.push_back(r);  // empty inputs are set aside
    return m;
}

int wx7_merge_next(wx7_merge_reader* m) {
    while (!m->live.empty()) {
        std::size_t best = 0;
        for (std::size_t i = 1; i < m->live.size(); ++i)
            if (m->live[i]->value < m->live[best]->value) best = i;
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
    if (m->started)
        for (wx7_word_reader* r : m->members)
            if (!wx7_word_reader_next_word(r)) std::erase(m->active, r);
    m->started = true;
    m->members.clear();
    if (m->active.empty()) return 0;
    std::string_view least = m->active.front()->text();
    for (wx7_word_reader* r : m->active)
        if (r->text() < least) least = r->text();
    for (wx7_word_reader* r : m->active)
        if (r->text() == least) m->members.push_back(r);
    std::copy(least.begin(), least.end(), m->word);
    m->length = static_cast<std::uint32_t>(least.size());
    m->live = m->members;
    m->any_location = false;
    return wx7_merge_next(m);
}

std::string_view wx7_merge_word(const wx7_merge_reader* m) {
    return {reinterpret_cast<const char*>(m->word), m->length};
}

std::uint32_t wx7_merge_location(const wx7_merge_reader* m) { return m->location; }

int wx7_merge_close(wx7_merge_reader* m) {
    int rc = 0;
    for (wx7_word_reader* r : m->inputs)
        if (wx7_word_reader_close(r) != 0) rc = -1;
    delete m;
    return rc;
}

void wx7_merge_copy(wx7_merge_reader* m, wx7_slot_writer* w) {
    std::uint32_t locations[256];
    while (wx7_merge_next_word(m)) {
        wx7_slot_writer_start(w, wx7_merge_word(m), m->location);
        // Several inputs: the one with the lowest location runs until it
        // passes the lowest of the others (tiers hold disjoint ranges, so
        // runs are long).
        while (m->live.size() > 1) {
            std::size_t best = 0;
            for (std::size_t i = 1; i < m->live.size(); ++i)
                if (m->live[i]->value < m->live[best]->value) best = i;
            std::uint32_t bound = 0xFFFFFFFFu;
            for (std::size_t i = 0; i < m->live.size(); ++i)
                if (i != best && m->live[i]->value < bound) bound = m->live[i]->value;
            wx7_word_reader* r = m->live[best];
            bool more = true;
            while (more && r->value <= bound) {
                if (r->value != m->location) wx7_slot_writer_add(w, m->location = r->value);
                more = wx7_word_reader_next(r) != 0;
            }
            if (!more) m->live.erase(m->live.begin() + static_cast<std::ptrdiff_t>(best));
        }
        if (m->live.empty()) continue;
        // One input left: its list is copied in runs.
        wx7_word_reader* r = m->live.front();
        m->live.clear();
        if (r->value != m->location) wx7_slot_writer_add(w, r->value);
        while (std::size_t n = wx7_word_reader_next_many(r, locations, std::size(locations)))
            wx7_slot_writer_add_many(w, locations, n, 0);
    }
}
