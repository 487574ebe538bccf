#include "datafile.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "abort.h"
#include "index.h"
#include "indint.h"

std::uint32_t wx7_step_pack(const wx7_step& step) {
    if (step.location_diff < 1 || step.location_diff > 16383) return 0;
    if (step.units < 1 || step.units > 31) return 0;
    if (step.date_diff < -16 || step.date_diff > 15) return 0;
    return step.location_diff | step.units << 14 | static_cast<std::uint32_t>(step.date_diff + 16) << 19;
}

bool wx7_step_unpack(std::uint32_t raw, wx7_step* step) {
    if (raw == 0) return false;
    step->location_diff = raw & 0x3FFF;
    step->units = (raw >> 14) & 0x1F;
    step->date_diff = static_cast<std::int32_t>((raw >> 19) & 0x1F) - 16;
    return true;
}

void wx7_checkpoint_encode(const wx7_checkpoint& c, unsigned char out[WX7_CHECKPOINT_BYTES]) {
    wx7_wide_encode(c.offset_units, out);
    out[8] = static_cast<unsigned char>(c.date);
    out[9] = static_cast<unsigned char>(c.date >> 8);
    for (int i = 0; i < 4; ++i) out[10 + i] = static_cast<unsigned char>(c.step_index >> (8 * i));
    wx7_wide_encode(c.first, out + 14);
}

wx7_checkpoint wx7_checkpoint_decode(const unsigned char in[WX7_CHECKPOINT_BYTES]) {
    wx7_checkpoint c;
    c.offset_units = wx7_wide_decode(in);
    c.date = static_cast<std::uint16_t>(in[8] | in[9] << 8);
    c.step_index = wx7_wide_decode(in + 10);
    c.first = wx7_wide_decode(in + 14);
    return c;
}

wx7_record_header wx7_record_header_decode(const unsigned char in[WX7_RECORD_HEADER]) {
    wx7_record_header h;
    h.length = static_cast<std::uint16_t>(in[0] | in[1] << 8);
    h.date = static_cast<std::uint16_t>(in[2] | in[3] << 8);
    h.first = wx7_wide_decode(in + 4);
    return h;
}

// ---- writing ----

struct wx7_data_writer {
    wx7_wstream_ptr file[3];
    wx7_data_counters at;        // offset of the next record, index of the next step
    bool any = false;            // the batch has a record
    std::uint32_t prev_first = 0;
    std::uint16_t prev_date = 0;
    std::uint32_t prev_units = 0;
    std::uint32_t since_checkpoint = 0;
};

wx7_data_writer* wx7_data_writer_open(wx7_wstream_ptr records, wx7_wstream_ptr steps, wx7_wstream_ptr checkpoints,
                                      wx7_data_counters start) {
    auto* w = new wx7_data_writer;
    w->file[0] = std::move(records);
    w->file[1] = std::move(steps);
    w->file[2] = std::move(checkpoints);
    w->at = start;
    return w;
}

static void write_step(wx7_data_writer* w, std::uint32_t raw) {
    unsigned char bytes[WX7_STEP_BYTES] = {static_cast<unsigned char>(raw), static_cast<unsigned char>(raw >> 8),
                                           static_cast<unsigned char>(raw >> 16)};
    wx7_wwrite(w->file[1].get(), bytes, sizeof bytes);
    w->at.steps++;
}

void wx7_data_writer_append(wx7_data_writer* w, std::uint32_t first, std::uint16_t date, const unsigned char* opaque,
                            std::uint32_t length) {
    if (length > 0xFFFF) WX7_ABORT(WX7_E_INTERNAL, w->file[0]->path.c_str());
    bool checkpoint = !w->any;
    if (w->any) {
        if (first <= w->prev_first) WX7_ABORT(WX7_E_INTERNAL, w->file[0]->path.c_str());
        const std::uint32_t raw =
            wx7_step_pack({first - w->prev_first, w->prev_units, static_cast<std::int32_t>(date) - w->prev_date});
        write_step(w, raw);
        checkpoint = raw == 0 || ++w->since_checkpoint == WX7_CHECKPOINT_INTERVAL;
    }
    if (checkpoint) {
        unsigned char bytes[WX7_CHECKPOINT_BYTES];
        wx7_checkpoint_encode({w->at.units, date, w->at.steps, first}, bytes);
        wx7_wwrite(w->file[2].get(), bytes, sizeof bytes);
        w->since_checkpoint = 0;
    }
    const std::uint32_t size = wx7_record_size(length);
    unsigned char header[WX7_RECORD_HEADER] = {static_cast<unsigned char>(length), static_cast<unsigned char>(length >> 8),
                                               static_cast<unsigned char>(date), static_cast<unsigned char>(date >> 8)};
    wx7_wide_encode(first, header + 4);
    wx7_wwrite(w->file[0].get(), header, sizeof header);
    if (length) wx7_wwrite(w->file[0].get(), opaque, length);
    static const unsigned char zeros[WX7_RECORD_UNIT] = {};
    wx7_wwrite(w->file[0].get(), zeros, size - WX7_RECORD_HEADER - length);
    if (w->at.units + size / WX7_RECORD_UNIT < w->at.units) WX7_ABORT(WX7_E_WRITE, w->file[0]->path.c_str());
    w->at.units += size / WX7_RECORD_UNIT;
    w->any = true;
    w->prev_first = first;
    w->prev_date = date;
    w->prev_units = size / WX7_RECORD_UNIT;
}

void wx7_data_writer_finish(wx7_data_writer* w) {
    if (w->any) write_step(w, 0);
    std::unique_ptr<wx7_data_writer> owner(w);
    for (auto& f : w->file) wx7_wfinish(f);
}

void wx7_data_writer_discard(wx7_data_writer* w) { delete w; }

// ---- reading ----

wx7_record_reader* wx7_record_reader_open(const std::string& path) {
    wx7_xstream* s = wx7_xfopen(path, "rb");
    if (!s) WX7_ABORT(WX7_E_OPEN, path.c_str());
    auto* r = new wx7_record_reader;
    r->stream = s;
    return r;
}

int wx7_record_reader_next(wx7_record_reader* r) {
    unsigned char header[WX7_RECORD_HEADER];
    std::size_t got = wx7_xread(r->stream, header, sizeof header);
    if (got == 0 && !r->stream->error) return 0;
    if (got != sizeof header) WX7_ABORT(WX7_E_INTERNAL, wx7_xpath(r->stream).c_str());
    r->header = wx7_record_header_decode(header);
    const std::uint32_t length = r->header.length;
    const std::uint32_t padding = wx7_record_size(length) - WX7_RECORD_HEADER - length;
    unsigned char pad[WX7_RECORD_UNIT];
    if (wx7_xread(r->stream, r->opaque, length) != length || wx7_xread(r->stream, pad, padding) != padding)
        WX7_ABORT(WX7_E_INTERNAL, wx7_xpath(r->stream).c_str());
    return 1;
}

void wx7_record_reader_close(wx7_record_reader* r) {
    if (!r) return;
    wx7_xfclose(r->stream);
    delete r;
}

// ---- lookup ----

namespace {

// Bytes a lookup reads at a record's start.
constexpr std::size_t kRecordRead = 512;

[[noreturn]] void broken(const wx7_data_slot& slot, int file) { WX7_ABORT(WX7_E_INTERNAL, slot.path[file].c_str()); }

// The used data slot holding global checkpoint g, and g's index inside it.
wx7_data_slot& slot_of_checkpoint(wx7_index* index, std::uint32_t g, std::uint32_t* local) {
    int lo = 0, hi = index->data_used - 1;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (index->data[static_cast<std::size_t>(mid)].checkpoints_through > g)
            hi = mid;
        else
            lo = mid + 1;
    }
    wx7_data_slot& slot = index->data[static_cast<std::size_t>(lo)];
    *local = g - (slot.checkpoints_through - slot.checkpoints);
    return slot;
}

// A lookup bisects over every checkpoint of the sequence. A checkpoints
// file held whole (read or mapped) is decoded where it lies, one entry at a
// time: a search in a fresh process (the command-line search) needs a few
// dozen of its entries, not all of them. A larger file, read through a buffer, is read
// into memory whole, once, by the first lookup that lands in it.
wx7_checkpoint read_checkpoint(wx7_data_slot& slot, std::uint32_t local) {
    wx7_xstream* s = wx7_data_stream(slot, 2);
    if (wx7_xwhole(s)) {
        unsigned char bytes[WX7_CHECKPOINT_BYTES];
        if (wx7_xpread(s, std::int64_t{local} * WX7_CHECKPOINT_BYTES, bytes, sizeof bytes) != sizeof bytes)
            WX7_ABORT(WX7_E_CHECKPOINT, slot.path[2].c_str());
        return wx7_checkpoint_decode(bytes);
    }
    if (slot.checkpoint_table.size() != slot.checkpoints) {
        std::vector<unsigned char> bytes(std::size_t{slot.checkpoints} * WX7_CHECKPOINT_BYTES);
        if (wx7_xseek(s, 0, SEEK_SET) != 0 || wx7_xread(s, bytes.data(), bytes.size()) != bytes.size())
            WX7_ABORT(WX7_E_CHECKPOINT, slot.path[2].c_str());
        slot.checkpoint_table.resize(slot.checkpoints);
        for (std::uint32_t k = 0; k < slot.checkpoints; ++k)
            slot.checkpoint_table[k] = wx7_checkpoint_decode(bytes.data() + std::size_t{k} * WX7_CHECKPOINT_BYTES);
    }
    return slot.checkpoint_table[local];
}

wx7_checkpoint checkpoint_at(wx7_index* index, std::uint32_t g, const wx7_data_slot** slot) {
    std::uint32_t local = 0;
    wx7_data_slot& s = slot_of_checkpoint(index, g, &local);
    if (slot) *slot = &s;
    return read_checkpoint(s, local);
}

std::uint32_t read_step(const wx7_data_slot& slot, std::uint32_t index) {
    if (index >= slot.steps) broken(slot, 1);
    wx7_xstream* s = wx7_data_stream(slot, 1);
    if (wx7_xseek(s, std::int64_t{index} * WX7_STEP_BYTES, SEEK_SET) != 0) WX7_ABORT(WX7_E_SEEK, slot.path[1].c_str());
    std::int64_t raw = wx7_xget24(s);
    if (raw < 0) WX7_ABORT(WX7_E_READ, slot.path[1].c_str());
    return static_cast<std::uint32_t>(raw);
}

}  // namespace

int wx7_doc_lookup(wx7_index* index, std::uint32_t location, wx7_doc_info* info, unsigned char* opaque,
                   std::uint32_t size, const wx7_date_range* dates) {
    if (location == 0 || location == 0xFFFFFFFFu || index->data_used == 0) return -1;
    const std::uint32_t total = index->data[static_cast<std::size_t>(index->data_used - 1)].checkpoints_through;
    if (total == 0) return -1;
    // The last checkpoint whose first location is at most the location.
    std::uint32_t lo = 0, hi = total;  // answer in [lo, hi) once lo's first <= location
    if (checkpoint_at(index, 0, nullptr).first > location) return -1;
    while (hi - lo > 1) {
        std::uint32_t mid = lo + (hi - lo) / 2;
        if (checkpoint_at(index, mid, nullptr).first <= location)
            lo = mid;
        else
            hi = mid;
    }
    const wx7_data_slot* slot = nullptr;
    const wx7_checkpoint start = checkpoint_at(index, lo, &slot);
    std::uint32_t offset = start.offset_units;
    std::int32_t date = start.date;
    std::uint32_t step_index = start.step_index;
    std::uint32_t first = start.first;
    std::uint64_t next_first;
    for (;;) {
        wx7_step step;
        if (!wx7_step_unpack(read_step(*slot, step_index), &step)) {
            next_first = lo + 1 < total ? checkpoint_at(index, lo + 1, nullptr).first : std::uint64_t{index->maxloc} + 1;
            break;
        }
        next_first = std::uint64_t{first} + step.location_diff;
        if (next_first > location) break;
        offset += step.units;
        date += step.date_diff;
        if (date < 0 || date > 0xFFFF) broken(*slot, 1);
        first = static_cast<std::uint32_t>(next_first);
        step_index++;
    }
    // The record itself must agree with the walk. One read takes its header
    // and the start of its data, all of it for most records.
    wx7_xstream* records = wx7_data_stream(*slot, 0);
    const std::int64_t at = std::int64_t{offset} * WX7_RECORD_UNIT;
    unsigned char head[kRecordRead];
    const std::size_t got = offset < slot->units ? wx7_xpread(records, at, head, sizeof head) : 0;
    if (got < WX7_RECORD_HEADER) broken(*slot, 0);
    const wx7_record_header header = wx7_record_header_decode(head);
    if (header.date != date || header.first != first) broken(*slot, 0);
    if (location >= next_first) return -1;
    if (dates && (header.date < dates->first || header.date > dates->last)) return -2;
    info->first = first;
    info->end = static_cast<std::uint32_t>(next_first > 0xFFFFFFFFu ? 0xFFFFFFFFu : next_first);
    info->position = location - first;
    info->date = header.date;
    info->length = header.length;
    if (opaque && size) {
        const std::size_t take = size < header.length ? size : header.length;
        const std::size_t ready = std::min(take, got - WX7_RECORD_HEADER);
        std::memcpy(opaque, head + WX7_RECORD_HEADER, ready);
        if (ready < take && wx7_xpread(records, at + static_cast<std::int64_t>(WX7_RECORD_HEADER + ready), opaque + ready,
                                       take - ready) != take - ready)
            broken(*slot, 0);
    }
    return 0;
}

wx7_data_writer* wx7_data_writer_open_slot(const wx7_data_slot& target, const wx7_data_slot* source,
                                           wx7_durability durability) {
    wx7_wstream_ptr files[3];
    wx7_data_counters start{0, 0};
    for (int k = 0; k < 3; ++k) {
        if (source) {
            files[k] = wx7_copy(source->path[k], target.path[k], durability);
            if (!files[k]) WX7_ABORT(WX7_E_CREATE, target.path[k].c_str());
        } else {
            files[k].reset(wx7_wopen(target.path[k], durability));
        }
    }
    if (source) start = {source->units, source->steps};
    return wx7_data_writer_open(std::move(files[0]), std::move(files[1]), std::move(files[2]), start);
}
