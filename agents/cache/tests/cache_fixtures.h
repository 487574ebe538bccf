// Browser caches written by the tests: entry files of Firefox's cache2 and
// Chromium's simple cache, cache index files by the index's reading rules,
// and the profiles that lead to them, in a scratch user home.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cachetest {

// The bytes of a cache2 entry file: `body`, the metadata (hashes, header of
// `version`, the key and its zero, the elements), the body's length.
// `elements` are name/value pairs; a "response-head" with `head` comes first
// unless `head` is empty.
std::string cache2_entry(const std::string& key, const std::string& head, const std::string& body,
                         std::uint32_t version = 3, const std::vector<std::string>& elements = {});

// The bytes of a simple-cache "_0" file: header, key, body and its end
// record, the pickled response info with `head` (lines separated by zeros),
// the key's SHA-256 (zeros here) when `sha` is set, the end record.
std::string simple_entry(const std::string& key, const std::string& head, const std::string& body, bool sha = true);

// A Chromium response head: the status line and `fields`, each ended by a zero.
std::string chromium_head(const std::string& status, const std::vector<std::string>& fields);

// Compressed forms of a body.
std::string gzip(const std::string& text);
std::string brotli(const std::string& text);
std::string zstd(const std::string& text);

// A cache index page: `pageSize` bytes with the entry count and, per entry,
// the key offset A and the data offset B; `records` are written at their
// offsets (a name at B + 33, an address at A + 8).
struct FatRecord {
    std::uint16_t a;
    std::uint16_t b;
    std::string name;
    std::string address;
};
// The whole index: a header whose block size is stored big-endian at byte 12,
// then one page per list of records.
std::string fat_index(std::uint32_t pageSize, const std::vector<std::vector<FatRecord>>& pages);

// A user home for the browsers: sets HOME, XDG_CACHE_HOME and XDG_CONFIG_HOME
// into `dir` for the object's life.
class BrowserHome {
public:
    explicit BrowserHome(const std::string& dir);
    ~BrowserHome();
    BrowserHome(const BrowserHome&) = delete;
    BrowserHome& operator=(const BrowserHome&) = delete;

    const std::string& dir() const { return dir_; }
    std::string cache_dir() const { return dir_ + "/.cache"; }

    // A Firefox profile listed in ~/.mozilla/firefox/profiles.ini (relative);
    // returns its cache2 "entries" directory under the XDG cache folder.
    std::string firefox_profile(const std::string& name);
    // Writes an entry file of that profile's cache; returns its path.
    std::string add_firefox_entry(const std::string& entries, const std::string& bytes);

    // A Chromium profile's "Cache_Data" directory.
    std::string chromium_profile(const std::string& browser, const std::string& profile);
    std::string add_chromium_entry(const std::string& entries, const std::string& bytes);

private:
    // An entry file named by `format` from a running number.
    std::string add_entry(const std::string& entries, const char* format, const std::string& bytes);

    std::string dir_;
    std::vector<std::string> profiles_;
    unsigned files_ = 0;
    std::vector<std::pair<std::string, std::string>> previous_;
};

}  // namespace cachetest
