// The core index object of one dataset directory: its parameter file, its
// tiers of index slots, its data slots and location map, read streams on the
// files in use, and the document lists waiting for the next commit.
//
// A file in use is checked at open and opened by its first read: a search in
// a fresh process (the command-line search) reads a few of an index's files.
// Every file it opens later is still the one the open saw as long as the
// parameter file is current (wx7_index_current): files in use are replaced
// only together with it, under the index mutex.
//
// Layout rules (checked at open, wx7_abort code 11 when broken): every tier
// has at least one free entry; the used entries of a tier carry the buckets
// 0, 1, 2, ...; tier 0 is in use and defines the number of word buckets W;
// every tier in use has W used entries, and tiers in use are tier 0 and the
// tiers directly above it; there are at least 3 data entries, the used ones
// numbered 0, 1, 2, ... and at least two free.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "datafile.h"
#include "dataset.h"
#include "locmap.h"
#include "os.h"
#include "subiswf.h"
#include "xstdio.h"

struct wx7_doclist;

inline constexpr int WX7_MAX_TIERS = 40;

// Maintenance modes (wx7_index_mode).
enum : int { WX7_MODE_QUERY = -1, WX7_MODE_SEARCH = 0, WX7_MODE_INCREMENTAL = 1 };

// One index entry of a tier: the four files of a word bucket.
struct wx7_slot {
    std::string name;
    int bucket = -1;  // -1 free
    int locmap = 0;
    std::string path[4];         // postings, posting samples, counts, count samples
    mutable wx7_xstream_ptr stream[4];  // opened by first use (wx7_slot_stream)
    // Bisection points of the posting and count samples, filled by readers.
    mutable wx7_sample_points points[2];
};

struct wx7_tier {
    std::vector<wx7_slot> slots;  // used ones by bucket, then the free ones
    int used = 0;

    bool in_use() const { return used > 0; }
    // The entry holding bucket b of a tier in use.
    const wx7_slot& bucket(int b) const { return slots[static_cast<std::size_t>(b)]; }
    // The first free entry.
    const wx7_slot& spare() const { return slots[static_cast<std::size_t>(used)]; }
};

// One data entry.
struct wx7_data_slot {
    std::string name;
    int sequence = -1;               // place in the data sequence; -1 free
    std::string path[3];             // records, steps, checkpoints
    std::uint32_t units = 0;         // records file size in 16-byte units
    std::uint32_t steps = 0;         // entries of the steps file
    std::uint32_t checkpoints = 0;   // entries of the checkpoints file
    std::uint32_t checkpoints_through = 0;  // checkpoints of the sequence up to and including this file
    mutable wx7_xstream_ptr stream[3];  // opened by first use (wx7_data_stream)
    std::vector<wx7_checkpoint> checkpoint_table;  // an unmapped checkpoints file, once a document lookup read it
};

struct wx7_index {
    std::string dir;
    std::unique_ptr<wx7_dataset> dataset;  // the current parameter file
    wx7_os_held_file parameter_file;       // the file `dataset` was read from, when known
    std::unique_ptr<wx7_dataset> next;     // the next state, during a commit
    wx7_sync_batch* unsynced = nullptr;    // during a commit: the files it wrote, made durable before its save
    bool created = false;                  // new: created by this open, or never committed and opened to create

    // Parameters as read.
    std::int32_t version = 0;
    std::uint32_t maxloc = 0;
    std::int64_t mapped = -1;
    std::int32_t spaces = 0;
    std::int32_t propagate = 0;
    std::int32_t proptier = 0;
    // tierswanted and mode in effect (wx7_index_mode changes them), and as
    // read: a commit writes them when they differ.
    std::int32_t tierswanted = 2;
    std::int32_t mode = 0;
    std::int32_t stored_tierswanted = 2;
    std::int32_t stored_mode = 0;

    int buckets = 0;      // W
    int tiers_listed = 0;
    int tiers_in_use = 0;
    std::vector<wx7_tier> tiers;       // tiers_listed of them
    std::vector<wx7_data_slot> data;   // used by sequence, then the free ones
    int data_used = 0;

    std::string locmap_name;  // the first location-map entry ("" when none)
    bool locmap_used = false;
    std::vector<wx7_locmap_entry> map;

    // The locations of the document-end marker, once a search has read them.
    std::optional<std::vector<std::uint32_t>> document_ends;

    std::vector<wx7_doclist*> pending;   // document lists for the next commit (a reference each)
    std::unique_ptr<wx7_index> previous; // the object replaced by the last reload

    wx7_index() = default;
    wx7_index(wx7_index&&) = default;
    wx7_index& operator=(wx7_index&&) = default;
    ~wx7_index();  // releases the pending lists
};

// Opens the dataset in `dir`: null when `dir` is not an existing directory,
// or when its parameter file is missing and `create` is false (with create a
// new default dataset is made). *version receives the version.
std::unique_ptr<wx7_index> wx7_index_open(const std::string& dir, bool create, std::int32_t* version);

// Whether the directory's parameter file is still the one the object was
// opened with: no commit, restore or destroy has replaced it since, so every
// file the object reads is still the dataset's. False when that file is not
// known (it was created or replaced while the object was opened).
bool wx7_index_current(const wx7_index* index);

// The read stream of file k of an entry in use, opened by its first use;
// wx7_abort code 2 when it cannot be opened.
wx7_xstream* wx7_slot_stream(const wx7_slot& slot, int k);
wx7_xstream* wx7_data_stream(const wx7_data_slot& slot, int k);

// Closes all streams, releases pending lists and frees the object; files stay.
void wx7_index_close(std::unique_ptr<wx7_index> index);

// Deletes every file of the dataset and frees the object: 0 or -1.
int wx7_index_destroy(std::unique_ptr<wx7_index> index);

// -1 only reads; 0 search-optimised (tierswanted 2), 1 incremental
// (tierswanted 100000), both limited to 2..T-1. Returns the previous mode.
int wx7_index_mode(wx7_index* index, int mode);

// Queues a document list for the next commit (takes a reference): 0.
int wx7_index_add_doclist(wx7_index* index, wx7_doclist* list);

// Whether a propagation is due: tiers in use reached tierswanted, or at most
// one tier would stay free.
bool wx7_index_needs_propagate(const wx7_index* index);

// A commit: writes the pending lists (or, with `propagate`, one propagation
// or consolidation step) into free entries and publishes the next parameter
// file. *version receives the new version. Without `propagate` the result is
// 0; with it 1 while more steps remain, else 0. Failures are wx7_abort.
int wx7_index_commit(wx7_index* index, std::int32_t* version, bool propagate);
int wx7_index_propagate(wx7_index* index, std::int32_t* version);

// Re-reads the dataset after a commit; the replaced object is kept until the
// next commit or reload. 0, or -1 (the current object stays).
int wx7_index_reload(wx7_index* index);

// The path of the dataset's parameter file in a directory.
std::string wx7_index_dataset_path(const std::string& dir);
