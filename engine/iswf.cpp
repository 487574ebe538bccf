#include "iswf.h"

#include <algorithm>
#include <cstring>

#include "abort.h"
#include "indint.h"

struct wx7_slot_writer {
    wx7_wstream_ptr file[4];  // postings, posting samples, counts, count samples
    int budget_start;
    int budget;
    int count_budget;
    bool in_word;
    std::uint32_t last;   // last location of the current word
    std::uint32_t count;  // locations of the current word
    std::uint32_t length;
    unsigned char word[WX7_MAX_WORD + 1];  // current word (the previous one between words)
    std::uint32_t shared;                   // bytes the current word shares with the previous one
};

// Room for a record head: the prefix number, a whole word, its 0 byte and
// one number.
static constexpr std::size_t kHeadRoom = WX7_NUM_MAX + WX7_MAX_WORD + 1 + WX7_NUM_MAX;

// Makes room for a record head in a stream's buffer.
static unsigned char* head_room(wx7_wstream* w) {
    if (w->used + kHeadRoom > sizeof w->buf) wx7_wflush(w);
    return w->buf + w->used;
}

// Writes prefix, rest of word and its 0 byte at `out`; `first` tells whether
// this is the file's first record. Returns the end.
static unsigned char* put_word_head(unsigned char* out, bool first, std::size_t shared, const unsigned char* word,
                                    std::size_t length) {
    out += wx7_num_encode(first ? 0 : static_cast<std::uint32_t>(shared + 1), out);
    std::memcpy(out, word + shared, length - shared);
    out += length - shared;
    *out++ = 0;
    return out;
}

wx7_slot_writer* wx7_slot_writer_open(const std::string paths[4], int sample_budget, wx7_durability durability) {
    auto* w = new wx7_slot_writer{};
    try {
        for (int i = 0; i < (durability.scratch ? 1 : 4); ++i) w->file[i].reset(wx7_wopen(paths[i], durability));
    } catch (...) {
        delete w;
        throw;
    }
    w->budget_start = sample_budget;
    w->budget = sample_budget;
    w->count_budget = WX7_COUNT_BUDGET;
    return w;
}

// Ends the current word: its list terminator, its count record and, by the
// count budget, a count sample.
static void end_word(wx7_slot_writer* w) {
    wx7_wputc(w->file[0].get(), 0);
    w->in_word = false;
    wx7_wstream* counts = w->file[2].get();
    if (!counts) return;
    const bool first = wx7_wtell(counts) == 0;
    unsigned char* out = put_word_head(head_room(counts), first, first ? 0 : w->shared, w->word, w->length);
    out += wx7_num_encode(w->count, out);
    counts->used = static_cast<std::size_t>(out - counts->buf);
    const std::uint64_t after = wx7_wtell(counts);
    wx7_wputc(counts, 0);
    w->count_budget -= WX7_SAMPLE_WORD_COST;
    if (w->count_budget < 1) {
        wx7_sample_write(w->file[3].get(), w->count, after,
                         std::string_view(reinterpret_cast<const char*>(w->word), w->length));
        w->count_budget = WX7_COUNT_BUDGET;
    }
}

static void posting_sample(wx7_slot_writer* w, std::uint32_t location) {
    w->budget = w->budget_start;
    if (!w->file[1]) return;
    wx7_sample_write(w->file[1].get(), location, wx7_wtell(w->file[0].get()),
                     std::string_view(reinterpret_cast<const char*>(w->word), w->length));
}

void wx7_slot_writer_start(wx7_slot_writer* w, std::string_view word, std::uint32_t location) {
    wx7_wstream* postings = w->file[0].get();
    const bool first = wx7_wtell(postings) == 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(word.data());
    if (word.empty() || word.size() > WX7_MAX_WORD) WX7_ABORT(WX7_E_INTERNAL, postings->path.c_str());
    // The bytes shared with the previous word; past them the word must be greater.
    std::size_t shared = 0;
    if (!first) {
        const std::size_t n = std::min<std::size_t>(w->length, word.size());
        while (shared < n && w->word[shared] == bytes[shared]) ++shared;
        const bool greater = shared < n ? bytes[shared] > w->word[shared] : word.size() > w->length;
        if (!greater) WX7_ABORT(WX7_E_INTERNAL, postings->path.c_str());
    }
    if (w->in_word) end_word(w);
    w->shared = static_cast<std::uint32_t>(shared);
    unsigned char* out = put_word_head(head_room(postings), first, shared, bytes, word.size());
    out += wx7_num_encode(location, out);
    postings->used = static_cast<std::size_t>(out - postings->buf);
    std::memcpy(w->word + shared, bytes + shared, word.size() - shared);
    w->word[word.size()] = 0;
    w->length = static_cast<std::uint32_t>(word.size());
    w->in_word = true;
    w->last = location;
    w->count = 1;
    w->budget -= WX7_SAMPLE_WORD_COST;
    if (w->budget < 1) posting_sample(w, location);
}

void wx7_slot_writer_add(wx7_slot_writer* w, std::uint32_t location) {
    if (!w->in_word) WX7_ABORT(WX7_E_INTERNAL, w->file[0]->path.c_str());
    wx7_slot_writer_add_many(w, &location, 1, 0);
}

void wx7_slot_writer_add_many(wx7_slot_writer* w, const std::uint32_t* locations, std::size_t n, std::uint32_t offset) {
    wx7_wstream* postings = w->file[0].get();
    // The hot loop works on local copies of the writer's state.
    std::uint32_t last = w->last;
    int budget = w->budget;
    unsigned char* out = postings->buf + postings->used;
    unsigned char* const limit = postings->buf + sizeof postings->buf - WX7_NUM_MAX;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t location = locations[i] + offset;
        if (location <= last) WX7_ABORT(WX7_E_INTERNAL, postings->path.c_str());
        if (out > limit) {
            postings->used = static_cast<std::size_t>(out - postings->buf);
            wx7_wflush(postings);
            out = postings->buf + postings->used;
        }
        out += wx7_num_encode(location - last, out);
        last = location;
        if (--budget <= 0) {
            postings->used = static_cast<std::size_t>(out - postings->buf);
            w->last = last;
            posting_sample(w, location);
            budget = w->budget;
        }
    }
    postings->used = static_cast<std::size_t>(out - postings->buf);
    w->last = last;
    w->budget = budget;
    w->count += static_cast<std::uint32_t>(n);
}

[[noreturn]] static void broken(const wx7_word_reader* r) { WX7_ABORT(WX7_E_INTERNAL, wx7_xpath(r->stream).c_str()); }

int wx7_slot_writer_pipe(wx7_slot_writer* w, wx7_word_reader* r, std::uint32_t bound) {
    if (!w->in_word || !r->in_list) WX7_ABORT(WX7_E_INTERNAL, w->file[0]->path.c_str());
    if (r->value != w->last) wx7_slot_writer_add(w, r->value);
    wx7_xstream* in = r->stream;
    wx7_wstream* postings = w->file[0].get();
    // Every location read here is above the last one written (differences
    // are never 0), so only the bound ends a run early.
    std::uint64_t value = r->value;
    std::uint32_t last = w->last;
    std::uint32_t count = w->count;
    int budget = w->budget;
    unsigned char* out = postings->buf + postings->used;
    unsigned char* const limit = postings->buf + sizeof postings->buf - WX7_NUM_MAX;
    int more = 1;
    const unsigned char* p = in->cur;
    // Counts a location just written; a sample when the budget runs out.
    auto written = [&] {
        last = static_cast<std::uint32_t>(value);
        ++count;
        if (--budget <= 0) {
            postings->used = static_cast<std::size_t>(out - postings->buf);
            posting_sample(w, last);
            budget = w->budget;
        }
    };
    for (;;) {
        // While a whole number of the longest kind fits in the window and
        // in the buffer (a number is never written longer than it was read),
        // numbers of up to three bytes (nearly all) pass in place, their
        // bytes unchanged: the shortest form is the only one written.
        const std::ptrdiff_t window = in->end - p - static_cast<std::ptrdiff_t>(WX7_NUM_MAX);
        const std::ptrdiff_t room = limit - out;
        const unsigned char* const stop = p + std::max<std::ptrdiff_t>(0, std::min(window, room));
        while (p < stop) {
            const unsigned b0 = p[0];
            std::uint32_t diff;
            std::size_t n;
            if ((b0 & 1) == 0) {
                if (b0 == 0) break;
                diff = b0 >> 1;
                n = 1;
            } else if (const unsigned b1 = p[1]; (b1 & 0x80) == 0) {
                if (b1 == 0) break;  // not the shortest form: written anew below
                diff = b0 >> 1 | b1 << 7;
                n = 2;
            } else if (const unsigned b2 = p[2]; (b2 & 0x80) == 0 && b2 != 0) {
                diff = b0 >> 1 | (b1 & 0x7F) << 7 | b2 << 14;
                n = 3;
            } else {
                break;
            }
            if (value + diff > bound) break;
            value += diff;
            std::memcpy(out, p, 4);  // the buffers have room for a whole number
            out += n;
            p += n;
            written();
        }
        // Anything else, one number at a time.
        std::uint64_t diff;
        if (in->end - p >= static_cast<std::ptrdiff_t>(WX7_NUM_MAX)) {
            diff = 0;
            if (p[0] != 0) {
                const std::int64_t n = wx7_num_decode(p, in->end);
                if (n < 0) broken(r);
                diff = static_cast<std::uint64_t>(n);
            } else {
                ++p;
            }
        } else {
            in->cur = p;
            const std::int64_t n = wx7_num_read(in);
            if (n < 0) broken(r);
            diff = static_cast<std::uint64_t>(n);
            p = in->cur;
        }
        if (diff == 0) {
            r->in_list = false;
            more = 0;
            break;
        }
        value += diff;
        if (value > bound) {
            if (value > 0xFFFFFFFFu) broken(r);
            break;
        }
        if (out > limit) {
            postings->used = static_cast<std::size_t>(out - postings->buf);
            wx7_wflush(postings);
            out = postings->buf + postings->used;
        }
        out += wx7_num_encode(static_cast<std::uint32_t>(diff), out);
        written();
    }
    in->cur = p;
    r->value = static_cast<std::uint32_t>(value);
    postings->used = static_cast<std::size_t>(out - postings->buf);
    w->last = last;
    w->count = count;
    w->budget = budget;
    return more;
}

int wx7_slot_writer_end(wx7_slot_writer* w) {
    if (w->in_word) end_word(w);
    int rc = 0;
    for (auto& f : w->file)
        if (f && wx7_wclose(f.release()) != 0) rc = -1;
    delete w;
    return rc;
}

void wx7_slot_writer_discard(wx7_slot_writer* w) { delete w; }

// ---- reading ----

wx7_word_reader* wx7_word_reader_open(wx7_xstream* stream) {
    auto* r = new wx7_word_reader{};
    r->stream = stream;
    return r;
}

wx7_word_reader* wx7_word_reader_open_path(const std::string& path) {
    wx7_xstream* s = wx7_xfopen_sequential(path);
    if (!s) WX7_ABORT(WX7_E_OPEN, path.c_str());
    return wx7_word_reader_open(s);
}

int wx7_word_reader_close(wx7_word_reader* r) {
    if (!r) return 0;
    int rc = wx7_xfclose(r->stream);
    delete r;
    return rc;
}

namespace {

// Reads on through the current word's list, handing every location to
// `take` until it returns true (1: the reader stands on that location) or the
// list ends (0: the reader stands on its last location).
template <typename Take>
int walk_list(wx7_word_reader* r, Take take) {
    wx7_xstream* in = r->stream;
    // Past 32 bits only in a broken list: that is at or past any target.
    std::uint64_t value = r->value;
    bool found = false;
    while (r->in_list && !found) {
        // Short differences straight from the window; others, and those at
        // the window's end, through the stream.
        const unsigned char* p = in->cur;
        const unsigned char* const end = in->end;
        bool ended = false;
        while (end - p >= 3) {
            std::uint32_t diff;
            const int n = wx7_num_short(p, &diff);
            if (n == 0) break;
            p += n;
            if (diff == 0) {
                ended = true;
                break;
            }
            value += diff;
            if (take(value)) {
                found = true;
                break;
            }
        }
        in->cur = p;
        if (found) break;
        std::int64_t diff = 0;
        if (!ended) {
            diff = wx7_num_read(in);
            if (diff < 0) broken(r);
        }
        if (diff == 0) {
            r->in_list = false;
            break;
        }
        value += static_cast<std::uint64_t>(diff);
        found = take(value);
    }
    if (value > 0xFFFFFFFFu) broken(r);
    r->value = static_cast<std::uint32_t>(value);
    return found ? 1 : 0;
}

}  // namespace

int wx7_word_reader_skip(wx7_word_reader* r, std::uint32_t target, std::uint32_t* before) {
    std::uint64_t last = r->value;
    std::uint64_t at = r->value;
    const int found = walk_list(r, [&](std::uint64_t value) {
        last = at;
        at = value;
        return value >= target;
    });
    *before = static_cast<std::uint32_t>(found ? last : r->value);
    return found;
}

void wx7_word_reader_rest(wx7_word_reader* r, std::vector<std::uint32_t>* out) {
    out->push_back(r->value);
    walk_list(r, [out](std::uint64_t value) {
        out->push_back(static_cast<std::uint32_t>(value));
        return false;
    });
}

int wx7_word_reader_next(wx7_word_reader* r) {
    std::uint32_t before;
    return wx7_word_reader_skip(r, 0, &before);
}

int wx7_word_reader_next_word(wx7_word_reader* r) {
    std::uint32_t before;
    while (r->in_list) wx7_word_reader_skip(r, 0xFFFFFFFFu, &before);
    std::int64_t prefix = wx7_num_read(r->stream);
    if (prefix == WX7_NUM_END) return 0;
    if (prefix < 0) broken(r);
    std::uint32_t shared = prefix == 0 ? 0 : static_cast<std::uint32_t>(prefix - 1);
    if (shared > r->length) broken(r);
    std::uint32_t length = shared;
    wx7_xstream* in = r->stream;
    if (in->end - in->cur > static_cast<std::ptrdiff_t>(WX7_MAX_WORD)) {
        // The word and its 0 byte lie in the window.
        const std::size_t room = WX7_MAX_WORD - length + 1;
        const auto* zero = static_cast<const unsigned char*>(std::memchr(in->cur, 0, room));
        if (!zero) broken(r);
        const auto n = static_cast<std::size_t>(zero - in->cur);
        std::memcpy(r->word + length, in->cur, n);
        length += static_cast<std::uint32_t>(n);
        in->cur = zero + 1;
    } else {
        for (;;) {
            int c = wx7_xgetc(in);
            if (c < 0) broken(r);
            if (c == 0) break;
            if (length >= WX7_MAX_WORD) broken(r);
            r->word[length++] = static_cast<unsigned char>(c);
        }
    }
    r->word[length] = 0;
    r->length = length;
    std::int64_t first = wx7_num_read(in);
    if (first < 0) broken(r);
    r->value = static_cast<std::uint32_t>(first);
    r->in_list = true;
    return 1;
}

void wx7_word_reader_enter(wx7_word_reader* r, const wx7_sample& sample) {
    if (wx7_xseek(r->stream, sample.offset, SEEK_SET) != 0) WX7_ABORT(WX7_E_SEEK, wx7_xpath(r->stream).c_str());
    std::memcpy(r->word, sample.word, sample.length + 1);
    r->length = sample.length;
    r->value = sample.value;
    r->in_list = true;
}
