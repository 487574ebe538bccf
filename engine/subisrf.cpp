#include "subisrf.h"

#include <cstdio>
#include <limits>

#include "abort.h"

namespace {

// Below this many bytes the entries of a range are read through.
constexpr std::int64_t kLinearScan = 256;

}  // namespace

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
    p.filled = true;
    const std::int64_t offset = k > 0 ? entry_from(static_cast<std::int64_t>(k) * WX7_SAMPLE_POINT_SPACING + 1) : 0;
    wx7_sample e;
    if (offset < 0 || wx7_xseek(stream_, offset, SEEK_SET) != 0 || !wx7_sample_read(stream_, &e)) {
        p.empty = true;
        return p;
    }
    p.offset = offset;
    p.key = subisrf_key(e.text());
    return p;
}

std::int64_t subisrf_cursor::entry_from(std::int64_t offset) {
    // The byte before `offset` may be the 0 that ends an entry's word.
    if (wx7_xseek(stream_, offset - 1, SEEK_SET) != 0) WX7_ABORT(WX7_E_SEEK, wx7_xpath(stream_).c_str());
    int c;
    while ((c = wx7_xgetc(stream_)) > 0) {
    }
    return c < 0 ? -1 : wx7_xtell(stream_);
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
    // An entry before the word begins at `last`; none that begins at or
    // after `end` comes before it. The range is halved down to a few
    // entries, each probe reading the first entry that begins past its
    // middle, then read through.
    std::int64_t last = lo > 0 ? point_at(lo - 1).offset : 0;
    std::int64_t end = std::numeric_limits<std::int64_t>::max();
    if (lo < points_.size() && !point_at(lo).empty && point_at(lo).key > key) end = point_at(lo).offset;
    const std::int64_t size = wx7_xsize(stream_);
    if (size >= 0 && size < end) end = size;
    wx7_sample e;
    if (wx7_xseek(stream_, last, SEEK_SET) != 0) WX7_ABORT(WX7_E_SEEK, wx7_xpath(stream_).c_str());
    if (!wx7_sample_read(stream_, &e) || !(e.text() < word)) {
        read_at(0);
        return false;
    }
    while (end - last > kLinearScan) {
        const std::int64_t mid = last + (end - last) / 2;
        const std::int64_t at = entry_from(mid);
        if (at >= 0 && at < end && wx7_sample_read(stream_, &e) && e.text() < word) {
            last = at;
        } else {
            end = mid;
        }
    }
    // Entries are read on without becoming the cursor's text until the last
    // one before the word is known.
    if (wx7_xseek(stream_, last, SEEK_SET) != 0) WX7_ABORT(WX7_E_SEEK, wx7_xpath(stream_).c_str());
    for (;;) {
        const std::int64_t here = wx7_xtell(stream_);
        if (!wx7_sample_read(stream_, &e) || !(e.text() < word)) break;
        last = here;
    }
    read_at(last);
    return true;
}
