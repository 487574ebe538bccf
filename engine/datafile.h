// Data slots: one record per document, in location order, with the steps
// and checkpoints that turn a location into its document.
//
// Records file: each record starts at a multiple of 16 bytes:
//   0  2  length L of the opaque data
//   2  2  document date (days since 1970)
//   4  8  first location of the document (wide number)
//   12 L  the document's KSDOPAQUEDATA, then zero bytes up to (L + 27) & ~15
// Steps file (".1"): one 24-bit little-endian entry per record, the step to
//   the next record: 0 = the checkpoints describe the next record; else bits
//   0-13 the location difference (1-16383), bits 14-18 this record's size in
//   16-byte units (1-31), bits 19-23 the date difference + 16 (-16 to 15).
// Checkpoints file (".2"): 22-byte entries: record offset in 16-byte units
//   (wide number), date (2), index of the record's step entry (4), first
//   location (wide number). There is one for the first record of every batch,
//   for every record after a 0 step, and 100 records after the previous one.
#pragma once

#include <cstdint>
#include <string>

#include "xstdio.h"

struct wx7_index;

inline constexpr std::uint32_t WX7_RECORD_HEADER = 12;
inline constexpr std::uint32_t WX7_RECORD_UNIT = 16;
inline constexpr std::uint32_t WX7_STEP_BYTES = 3;
inline constexpr std::uint32_t WX7_CHECKPOINT_BYTES = 22;
inline constexpr std::uint32_t WX7_CHECKPOINT_INTERVAL = 100;

// File suffixes of a data slot's three files.
inline constexpr const char* WX7_DATA_SUFFIX[3] = {"", ".1", ".2"};

// Bytes a record with L bytes of opaque data occupies.
inline constexpr std::uint32_t wx7_record_size(std::uint32_t length) { return (length + 27) & ~15u; }

struct wx7_step {
    std::uint32_t location_diff;  // next record's first location minus this one's
    std::uint32_t units;          // this record's size in 16-byte units
    std::int32_t date_diff;       // next record's date minus this one's
};

// The 24-bit entry of a step, or 0 when it does not fit.
std::uint32_t wx7_step_pack(const wx7_step& step);
// False for a 0 entry.
bool wx7_step_unpack(std::uint32_t raw, wx7_step* step);

struct wx7_checkpoint {
    std::uint32_t offset_units;  // record offset in 16-byte units
    std::uint16_t date;
    std::uint32_t step_index;
    std::uint32_t first;         // first location
};

void wx7_checkpoint_encode(const wx7_checkpoint& c, unsigned char out[WX7_CHECKPOINT_BYTES]);
wx7_checkpoint wx7_checkpoint_decode(const unsigned char in[WX7_CHECKPOINT_BYTES]);

struct wx7_record_header {
    std::uint16_t length;
    std::uint16_t date;
    std::uint32_t first;
};

wx7_record_header wx7_record_header_decode(const unsigned char in[WX7_RECORD_HEADER]);

// ---- writing ----

struct wx7_data_writer;

// Counters a writer continues from (those of a copied source; zeros for a
// new file).
struct wx7_data_counters {
    std::uint32_t units;  // records file size in 16-byte units
    std::uint32_t steps;  // step entries written
};

// A writer appending one batch to three open streams (positioned at their
// ends, e.g. from wx7_copy); takes ownership of them.
wx7_data_writer* wx7_data_writer_open(wx7_wstream_ptr records, wx7_wstream_ptr steps, wx7_wstream_ptr checkpoints,
                                      wx7_data_counters start);

// Appends a record; first locations ascend.
void wx7_data_writer_append(wx7_data_writer* w, std::uint32_t first, std::uint16_t date, const unsigned char* opaque,
                            std::uint32_t length);

// Ends the batch (final 0 step), flushes, makes durable and closes; frees
// the writer. Failure is wx7_abort code 3.
void wx7_data_writer_finish(wx7_data_writer* w);
void wx7_data_writer_discard(wx7_data_writer* w);

// ---- reading ----

// A sequential walk over the records of a records file.
struct wx7_record_reader {
    wx7_xstream* stream;   // owned
    wx7_record_header header;
    unsigned char opaque[0x10000];
};

// Opens the walk: wx7_abort code 2 when the file cannot be read.
wx7_record_reader* wx7_record_reader_open(const std::string& path);
// The next record: 1, or 0 at the end. A cut record is wx7_abort code 0.
int wx7_record_reader_next(wx7_record_reader* r);
void wx7_record_reader_close(wx7_record_reader* r);

// Dates a lookup accepts (inclusive).
struct wx7_date_range {
    std::uint16_t first;
    std::uint16_t last;
};

struct wx7_doc_info {
    std::uint32_t first;     // first location of the document
    std::uint32_t end;       // first location of the next document (maxloc + 1 after the last)
    std::uint32_t position;  // location minus first
    std::uint16_t date;
    std::uint32_t length;    // full length of the opaque data
};

// The document containing `location`. Copies up to `size` bytes of its
// opaque data to `opaque` (which may be null). 0 when found, -1 for location
// 0 or 0xFFFFFFFF, a location before the first or past the last document, -2
// when `dates` is given and the document's date is outside it. A record that
// disagrees with its steps or checkpoints is wx7_abort code 0.
int wx7_doc_lookup(wx7_index* index, std::uint32_t location, wx7_doc_info* info, unsigned char* opaque,
                   std::uint32_t size, const wx7_date_range* dates = nullptr);

struct wx7_data_slot;

// A writer on the three files of a free data slot: a copy of `source`'s
// files continued by the new records, or new files when `source` is null.
wx7_data_writer* wx7_data_writer_open_slot(const wx7_data_slot& target, const wx7_data_slot* source,
                                           wx7_durability durability = {});
