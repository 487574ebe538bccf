#include "subisrf.h"

#include <cstdio>

#include "abort.h"

namespace {

constexpr std::int64_t kBlock = 16384;

}  // namespace

std::uint64_t subisrf_key(std::string_view word) {
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < 8; ++i) key = key << 8 | (i < word.size() ? static_cast<unsigned char>(word[i]) : 0);
    return key;
}

subisrf_cursor::subisrf_cursor(wx7_xstream* stream) : stream_(stream) {
    const std::int64_t size = wx7_xsize(stream_);
    blocks_.resize(size > 0 ? static_cast<std::size_t>((size + kBlock - 1) / kBlock) : 1);
    read_at(0);
}

subisrf_cursor::~subisrf_cursor() {
    if (stream_) wx7_xfclose(stream_);
}

int subisrf_cursor::close_inputs() {
    const int rc = stream_ ? wx7_xfclose(stream_) : 0;
    stream_ = nullptr;
    return rc;
}

void subisrf_cursor::take() {
    if (!wx7_sample_read(stream_, &entry_)) {
        set_end();
        return;
    }
    loc = entry_.value;
    isr_set_text(*this, entry_.text());
}

void subisrf_cursor::read_at(std::int64_t offset) {
    if (wx7_xseek(stream_, offset, SEEK_SET) != 0) WX7_ABORT(WX7_E_SEEK, wx7_xpath(stream_).c_str());
    take();
}

void subisrf_cursor::next() {
    if (at_end()) return;
    prev = loc;
    take();
}

int subisrf_cursor::skip_to(std::uint32_t target, std::uint32_t) {
    while (!at_end() && loc < target) next();
    return 1;
}

const subisrf_cursor::block& subisrf_cursor::block_at(std::size_t k) {
    block& b = blocks_[k];
    if (b.filled) return b;
    b.filled = true;
    std::int64_t offset = 0;
    if (k > 0) {
        if (wx7_xseek(stream_, static_cast<std::int64_t>(k) * kBlock, SEEK_SET) != 0)
            WX7_ABORT(WX7_E_SEEK, wx7_xpath(stream_).c_str());
        int c;
        while ((c = wx7_xgetc(stream_)) > 0) {
        }
        offset = wx7_xtell(stream_);
        if (c < 0) {
            b.empty = true;
            return b;
        }
    }
    read_at(offset);
    if (at_end()) {
        b.empty = true;
        return b;
    }
    b.offset = offset;
    b.key = subisrf_key(entry_.text());
    return b;
}

bool subisrf_cursor::seek_before(std::string_view word) {
    // The last block whose first entry's key is below the word's: its entry
    // and everything before it come before the word.
    const std::uint64_t key = subisrf_key(word);
    std::size_t lo = 0, hi = blocks_.size();  // blocks [0, lo) are below; [hi, n) are not
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        const block& b = block_at(mid);
        if (!b.empty && b.key < key) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    std::int64_t start = 0;
    if (lo > 0) start = block_at(lo - 1).offset;
    read_at(start);
    if (at_end() || !(text < word)) {
        read_at(0);
        return false;
    }
    std::int64_t last = start;
    for (;;) {
        const std::int64_t here = wx7_xtell(stream_);
        next();
        if (at_end() || !(std::string_view(text) < word)) break;
        last = here;
    }
    read_at(last);
    return true;
}
