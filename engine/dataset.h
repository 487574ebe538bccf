// The parameter file of a dataset directory ("dataset"): which file plays
// which role, and the index's parameters.
//
// Text lines ended by a line feed; leading white space is ignored. A line
// whose first other character is "#" is a comment, kept as it is. Every other
// line has six fields separated by ":": name, type ("index", "data",
// "locmap" or "param"), value, tier, bucket (-1 = free file), flags
// ("locmap"). A line of another type is dropped.
//
// Saving replaces the file crash-safely: the new text goes to "dataset.tmp",
// then under the lock of "dataset.lock" the current file is copied to
// "dataset.old" and the temporary file takes its place. An opener that finds
// the file missing takes the same lock and restores "dataset.old".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum : int { WX7_COMMENT = 0, WX7_INDEX = 1, WX7_DATA = 2, WX7_LOCMAP = 3, WX7_PARAM = 4 };

struct wx7_dataset_entry {
    int line = 0;         // line number in the file, from 1
    int type = WX7_COMMENT;
    std::string name;     // file name, parameter key, or the whole comment line with its line end
    std::string value;    // parameter value
    int tier = 0;
    int bucket = 0;       // -1 free
    int locmap = 0;
};

struct wx7_dataset {
    std::string path;
    std::vector<wx7_dataset_entry> entries;  // in file order
};

// File names in a dataset directory.
inline constexpr const char* WX7_DATASET_FILE = "dataset";
inline constexpr const char* WX7_DATASET_TMP = ".tmp";
inline constexpr const char* WX7_DATASET_OLD = ".old";
inline constexpr const char* WX7_DATASET_LOCK = ".lock";

// Sizes of a new dataset.
inline constexpr int WX7_DEFAULT_TIERS = 6;
inline constexpr int WX7_DEFAULT_SLOTS = 4;
inline constexpr int WX7_DEFAULT_DATA = 20;
inline constexpr int WX7_MIN_TIERS = 4;

// Opens a parameter file. On entry *create says whether a missing file may be
// created with the default layout for `tiers` tiers of `slots` slots (values
// below 4 and 1 are taken from WX7_NTIERS and WX7_NBUCKETS; the data slots
// always from WX7_NDATA); on return whether this call created it. Null when
// the file is missing and may not be created, cannot be written, or cannot
// be read.
std::unique_ptr<wx7_dataset> wx7_dataset_open(const std::string& path, int* create, int tiers, int slots);

// The replace protocol: 0, or -1 (the current file is then unchanged).
int wx7_dataset_save(wx7_dataset* ds);

// Deletes the parameter file and then every file its entries name (the name
// and the name with ".1", ".2", ".3") in `dir`; frees the dataset. -1 when
// the parameter file cannot be deleted (nothing else is then touched).
int wx7_dataset_destroy(std::unique_ptr<wx7_dataset> ds, const std::string& dir);

// The value of the first parameter with that key, or `fallback`.
std::string wx7_dataset_get_param(const wx7_dataset* ds, std::string_view key, std::string_view fallback);

// Replaces the value of the first parameter with that key, or inserts the
// parameter after the comment lines that lead the file.
void wx7_dataset_set_param(wx7_dataset* ds, std::string_view key, std::string_view value);

// Set that field of the first non-comment entry with that name; no entry,
// no effect.
void wx7_dataset_set_bucket(wx7_dataset* ds, std::string_view name, int value);
void wx7_dataset_set_tier(wx7_dataset* ds, std::string_view name, int value);
void wx7_dataset_set_locmap(wx7_dataset* ds, std::string_view name, int value);

// The path of one physical file of an entry: "/"-names are absolute,
// others lie in `dir`.
std::string wx7_dataset_file(const std::string& dir, std::string_view name, const char* suffix = "");

// Numbers as parameters: "%d"; locations as "%lu" with -1 written "$".
std::string wx7_param_int(std::int32_t value);
std::string wx7_param_location(std::int64_t value);
std::int32_t wx7_param_parse_int(std::string_view text);
std::int64_t wx7_param_parse_location(std::string_view text);
