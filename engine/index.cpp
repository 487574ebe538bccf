#include "index.h"

#include <algorithm>
#include <map>

#include "abort.h"
#include "datafile.h"
#include "doclist.h"
#include "flush.h"
#include "iswf.h"
#include "os.h"
#include "propagate.h"

namespace {

constexpr std::int32_t kTiersWantedSearch = 2;
constexpr std::int32_t kTiersWantedIncremental = 100000;

[[noreturn]] void bad_layout(const wx7_index& index) { WX7_ABORT(WX7_E_PARAMS, index.dataset->path.c_str()); }

void read_params(wx7_index* index) {
    const wx7_dataset* ds = index->dataset.get();
    auto get = [ds](const char* key, const char* fallback) { return wx7_dataset_get_param(ds, key, fallback); };
    index->version = wx7_param_parse_int(get("version", "0"));
    index->maxloc = static_cast<std::uint32_t>(wx7_param_parse_location(get("maxloc", "0")));
    index->mapped = wx7_param_parse_location(get("mapped", "$"));
    index->spaces = wx7_param_parse_int(get("spaces", "0"));
    index->propagate = wx7_param_parse_int(get("propagate", "0"));
    index->proptier = wx7_param_parse_int(get("proptier", "0"));
    index->tierswanted = wx7_param_parse_int(get("tierswanted", "2"));
    index->mode = wx7_param_parse_int(get("mode", index->tierswanted >= 3 ? "1" : "0"));
    index->stored_tierswanted = index->tierswanted;
    index->stored_mode = index->mode;
}

// Sorts entries into tiers and data slots and checks the layout rules.
void build_layout(wx7_index* index) {
    for (const auto& e : index->dataset->entries) {
        if (e.type == WX7_INDEX) {
            if (e.tier < 0 || e.tier >= WX7_MAX_TIERS || e.bucket < -1) bad_layout(*index);
            if (static_cast<std::size_t>(e.tier) >= index->tiers.size()) index->tiers.resize(static_cast<std::size_t>(e.tier) + 1);
            wx7_slot slot;
            slot.name = e.name;
            slot.bucket = e.bucket;
            slot.locmap = e.locmap;
            for (int k = 0; k < 4; ++k) slot.path[k] = wx7_dataset_file(index->dir, e.name, WX7_SLOT_SUFFIX[k]);
            index->tiers[static_cast<std::size_t>(e.tier)].slots.push_back(std::move(slot));
        } else if (e.type == WX7_DATA) {
            if (e.bucket < -1) bad_layout(*index);
            wx7_data_slot slot;
            slot.name = e.name;
            slot.sequence = e.bucket;
            for (int k = 0; k < 3; ++k) slot.path[k] = wx7_dataset_file(index->dir, e.name, WX7_DATA_SUFFIX[k]);
            index->data.push_back(std::move(slot));
        } else if (e.type == WX7_LOCMAP && index->locmap_name.empty()) {
            index->locmap_name = e.name;
            index->locmap_used = e.bucket >= 0;
        }
    }
    index->tiers_listed = static_cast<int>(index->tiers.size());
    auto free_last = [](int a, int b) { return (a < 0 ? 0x7FFFFFFF : a) < (b < 0 ? 0x7FFFFFFF : b); };
    for (auto& tier : index->tiers) {
        std::stable_sort(tier.slots.begin(), tier.slots.end(),
                         [&](const wx7_slot& a, const wx7_slot& b) { return free_last(a.bucket, b.bucket); });
        while (tier.used < static_cast<int>(tier.slots.size()) && tier.slots[static_cast<std::size_t>(tier.used)].bucket >= 0) {
            if (tier.slots[static_cast<std::size_t>(tier.used)].bucket != tier.used) bad_layout(*index);
            tier.used++;
        }
        if (tier.used == static_cast<int>(tier.slots.size())) bad_layout(*index);  // no free entry
    }
    std::stable_sort(index->data.begin(), index->data.end(),
                     [&](const wx7_data_slot& a, const wx7_data_slot& b) { return free_last(a.sequence, b.sequence); });
    if (index->tiers.empty() || !index->tiers[0].in_use()) bad_layout(*index);
    index->buckets = index->tiers[0].used;
    bool above_unused = false;
    for (const auto& tier : index->tiers) {
        if (tier.in_use()) {
            if (above_unused || tier.used != index->buckets) bad_layout(*index);
            index->tiers_in_use++;
        } else {
            above_unused = true;
        }
        // A tier must be able to take all buckets and keep a spare.
        if (static_cast<int>(tier.slots.size()) < index->buckets + 1) bad_layout(*index);
    }
    const int listed = static_cast<int>(index->data.size());
    while (index->data_used < listed && index->data[static_cast<std::size_t>(index->data_used)].sequence >= 0) {
        if (index->data[static_cast<std::size_t>(index->data_used)].sequence != index->data_used) bad_layout(*index);
        index->data_used++;
    }
    if (listed < 3 || listed - index->data_used < 2) bad_layout(*index);
    if (index->propagate < 0 || index->propagate > index->buckets) bad_layout(*index);
}

// Size of a data file in entries of `unit` bytes.
std::uint32_t entries_of(const wx7_index& index, const std::string& path, std::uint32_t unit) {
    std::int64_t size = wx7_os_file_size(path);
    if (size < 0) {
        if (index.created) return 0;
        WX7_ABORT(WX7_E_STAT, path.c_str());
    }
    if (size % unit != 0 || size / unit > 0xFFFFFFFFll) WX7_ABORT(WX7_E_INTERNAL, path.c_str());
    return static_cast<std::uint32_t>(size / unit);
}

// A file of a used entry of a dataset never committed: empty by definition.
// Whatever a crash left under its name (a creation cut short before its
// files existed, a destroy cut short after its parameter file went) is not
// part of it. False when it cannot be read.
bool make_empty(const std::string& path) {
    if (wx7_os_file_size(path) != 0) wx7_truncate(path);
    return wx7_os_readable(path);
}

// Whether every path names an entry of its directory: one listing per
// directory instead of a look at every file.
bool all_listed(const std::vector<const std::string*>& paths) {
    std::map<std::string, std::vector<std::string>> listings;
    for (const std::string* path : paths) {
        const std::string dir = wx7_os_dirname(*path);
        auto [at, fresh] = listings.try_emplace(dir);
        if (fresh) {
            if (!wx7_os_list_directory(dir, &at->second)) return false;
            std::sort(at->second.begin(), at->second.end());
        }
        const auto slash = path->find_last_of('/');
        const std::string name = slash == std::string::npos ? *path : path->substr(slash + 1);
        if (!std::binary_search(at->second.begin(), at->second.end(), name)) return false;
    }
    return true;
}

wx7_xstream* stream_of(wx7_xstream_ptr& stream, const std::string& path) {
    if (!stream) {
        stream.reset(wx7_xfopen(path, "rb"));
        if (!stream) WX7_ABORT(WX7_E_OPEN, path.c_str());
    }
    return stream.get();
}

// Sizes the data files and checks the files of the used entries.
bool check_files(wx7_index* index) {
    std::uint32_t through = 0;
    for (int i = 0; i < index->data_used; ++i) {
        wx7_data_slot& slot = index->data[static_cast<std::size_t>(i)];
        slot.units = entries_of(*index, slot.path[0], WX7_RECORD_UNIT);
        slot.steps = entries_of(*index, slot.path[1], WX7_STEP_BYTES);
        slot.checkpoints = entries_of(*index, slot.path[2], WX7_CHECKPOINT_BYTES);
        through += slot.checkpoints;
        slot.checkpoints_through = through;
    }
    std::vector<const std::string*> paths;
    for (const auto& tier : index->tiers)
        for (int b = 0; b < tier.used; ++b)
            for (const std::string& path : tier.slots[static_cast<std::size_t>(b)].path) paths.push_back(&path);
    for (int i = 0; i < index->data_used; ++i)
        for (const std::string& path : index->data[static_cast<std::size_t>(i)].path) paths.push_back(&path);
    // A committed dataset's files are not opened here (see wx7_slot_stream):
    // one that went missing fails the open, one that cannot be read fails
    // its first read.
    const bool present = index->created ? std::all_of(paths.begin(), paths.end(), [](auto* p) { return make_empty(*p); })
                                        : all_listed(paths);
    if (!present) return false;
    if (index->locmap_used) index->map = wx7_locmap_load(wx7_dataset_file(index->dir, index->locmap_name));
    return true;
}

}  // namespace

wx7_xstream* wx7_slot_stream(const wx7_slot& slot, int k) { return stream_of(slot.stream[k], slot.path[k]); }

wx7_xstream* wx7_data_stream(const wx7_data_slot& slot, int k) { return stream_of(slot.stream[k], slot.path[k]); }

wx7_index::~wx7_index() {
    for (wx7_doclist* list : pending) wx7_doclist_release(list);
}

std::string wx7_index_dataset_path(const std::string& dir) { return dir + "/" + WX7_DATASET_FILE; }

std::unique_ptr<wx7_index> wx7_index_open(const std::string& dir, bool create, std::int32_t* version) {
    if (!wx7_os_is_directory(dir)) return nullptr;
    int created = create ? 1 : 0;
    const std::string path = wx7_index_dataset_path(dir);
    // Held before the read: when the path still names it afterwards, the text
    // read is its content (the parameter file is only ever replaced whole).
    wx7_os_held_file held(path);
    auto ds = wx7_dataset_open(path, &created, 0, 0);
    if (!ds) return nullptr;
    auto index = std::make_unique<wx7_index>();
    index->dir = dir;
    index->dataset = std::move(ds);
    if (held.named_by(path)) index->parameter_file = std::move(held);
    read_params(index.get());
    index->created = created != 0 || (create && index->version == 0);
    build_layout(index.get());
    if (!check_files(index.get())) return nullptr;
    if (version) *version = index->version;
    return index;
}

bool wx7_index_current(const wx7_index* index) {
    return index->parameter_file.named_by(wx7_index_dataset_path(index->dir));
}

void wx7_index_close(std::unique_ptr<wx7_index> index) { index.reset(); }

int wx7_index_destroy(std::unique_ptr<wx7_index> index) {
    const std::string dir = index->dir;
    std::unique_ptr<wx7_dataset> ds = std::move(index->dataset);
    index.reset();  // closes every stream first
    return wx7_dataset_destroy(std::move(ds), dir);
}

int wx7_index_mode(wx7_index* index, int mode) {
    const int previous = index->mode;
    if (mode != WX7_MODE_SEARCH && mode != WX7_MODE_INCREMENTAL) return previous;
    std::int32_t wanted = mode == WX7_MODE_SEARCH ? kTiersWantedSearch : kTiersWantedIncremental;
    wanted = std::min(wanted, index->tiers_listed - 1);
    wanted = std::max(wanted, kTiersWantedSearch);
    index->tierswanted = wanted;
    index->mode = mode;
    return previous;
}

int wx7_index_add_doclist(wx7_index* index, wx7_doclist* list) {
    wx7_doclist_retain(list);
    index->pending.push_back(list);
    return 0;
}

bool wx7_index_needs_propagate(const wx7_index* index) {
    // A propagation cut short by a crash is due until it has finished.
    return index->propagate != 0 || index->tiers_in_use >= index->tierswanted ||
           index->tiers_listed <= index->tiers_in_use + 1;
}

int wx7_index_commit(wx7_index* index, std::int32_t* version, bool propagate) {
    index->previous.reset();
    wx7_os_delete(index->dataset->path + WX7_DATASET_OLD);
    int created = 0;
    index->next = wx7_dataset_open(index->dataset->path, &created, 0, 0);
    if (!index->next) return -1;
    wx7_dataset* next = index->next.get();
    wx7_sync_batch written;
    index->unsynced = &written;
    struct Forget {
        wx7_index* index;
        ~Forget() { index->unsynced = nullptr; }
    } forget{index};
    int result = 0;
    if (propagate) {
        const bool consolidating = wx7_param_parse_int(wx7_dataset_get_param(next, "propagate", "0")) == index->buckets;
        wx7_propagate_step(index);
        if (consolidating) wx7_index_consolidate(index);
        result = wx7_param_parse_int(wx7_dataset_get_param(next, "propagate", "0")) != 0 ? 1 : 0;
    } else if (!index->pending.empty()) {
        const std::uint32_t maxloc = wx7_flush_write(index);
        wx7_dataset_set_param(next, "maxloc", wx7_param_location(maxloc));
    }
    if (index->tierswanted != index->stored_tierswanted)
        wx7_dataset_set_param(next, "tierswanted", wx7_param_int(index->tierswanted));
    if (index->mode != index->stored_mode) wx7_dataset_set_param(next, "mode", wx7_param_int(index->mode));
    const std::int32_t new_version = wx7_param_parse_int(wx7_dataset_get_param(next, "version", "0")) + 1;
    wx7_dataset_set_param(next, "version", wx7_param_int(new_version));
    // Every file the new parameter file names is durable before it is published.
    written.sync();
    if (wx7_dataset_save(next) != 0) WX7_ABORT(WX7_E_INTERNAL, next->path.c_str());
    if (version) *version = new_version;
    index->dataset = std::move(index->next);
    for (wx7_doclist* list : index->pending) wx7_doclist_release(list);
    index->pending.clear();
    return result;
}

int wx7_index_propagate(wx7_index* index, std::int32_t* version) { return wx7_index_commit(index, version, true); }

int wx7_index_reload(wx7_index* index) {
    std::unique_ptr<wx7_index> fresh = wx7_index_open(index->dir, false, nullptr);
    if (!fresh) return -1;
    // The in-memory maintenance wishes outlive the reload.
    fresh->tierswanted = index->tierswanted;
    fresh->mode = index->mode;
    auto old = std::make_unique<wx7_index>(std::move(*index));
    old->previous.reset();
    *index = std::move(*fresh);
    index->previous = std::move(old);
    return 0;
}
