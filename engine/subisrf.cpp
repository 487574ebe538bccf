#include "subisrf.h"

#include <cstdio>

#include "abort.h"

std::uint64_t subisrf_key(std::string_view word) {
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < 8; ++i) key = key << 8 | (i < word.size() ? static_cast<unsigned char>(word[i]) : 0);
    return key;
}

subisrf_cursor::subisrf_cursor(wx7_xstream* stream, wx7_sample_points* points) : stream_(stream), points_(*points) {
    if (points_.empty()) {
        const std::int64_t size = wx7_xsize(stream_);
        points_.resize(size > 0 ? static_cast<std::size_t>((size + WX7_SAMPLE_POINT_SPACING - 1) / WX7_SAMPLE_POINT_SPACING)
                                : 1);
    }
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

const wx7_sample_point& subisrf_cursor::point_at(std::size_t k) {
    wx7_sample_point& p = points_[k];
    if (p.filled) return p;
    std::int64_t offset = 0;
    if (k > 0) {
        if (wx7_xseek(stream_, static_cast<std::int64_t>(k) * WX7_SAMPLE_POINT_SPACING, SEEK_SET) != 0)
            WX7_ABORT(WX7_E_SEEK, wx7_xpath(stream_).c_str());
        int c;
        while ((c = wx7_xgetc(stream_)) > 0) {
        }
        offset = wx7_xtell(stream_);
        if (c < 0) {
            p.empty = p.filled = true;
            return p;
        }
    }
    wx7_sample e;
    if (wx7_xseek(stream_, offset, SEEK_SET) != 0) WX7_ABORT(WX7_E_SEEK, wx7_xpath(stream_).c_str());
    if (wx7_sample_read(stream_, &e)) {
        p.offset = offset;
        p.key = subisrf_key(e.text());
    } else {
        p.empty = true;
    }
    p.filled = true;
    return p;
}

bool subisrf_cursor::seek_before(std::string_view word) {
    // The last point whose entry's key is below the word's: that entry and
    // everything before it come before the word.
    const std::uint64_t key = subisrf_key(word);
    std::size_t lo = 0, hi = points_.size();  // points [0, lo) are below; [hi, n) are not
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        const wx7_sample_point& p = point_at(mid);
        if (!p.empty && p.key < key) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    std::int64_t last = lo > 0 ? point_at(lo - 1).offset : 0;
    if (wx7_xseek(stream_, last, SEEK_SET) != 0) WX7_ABORT(WX7_E_SEEK, wx7_xpath(stream_).c_str());
    // Entries are read on from there without becoming the cursor's text
    // until the last one before the word is known.
    wx7_sample e;
    bool found = false;
    for (;;) {
        const std::int64_t here = wx7_xtell(stream_);
        if (!wx7_sample_read(stream_, &e) || !(e.text() < word)) break;
        last = here;
        found = true;
    }
    read_at(found ? last : 0);
    return found;
}
