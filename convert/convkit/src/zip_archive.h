// Bounded read access to a zip archive held in memory: every entry is
// checked against its declared size, the kit's size limits and a maximum
// compression ratio before and while it is inflated.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct zip;

namespace convkit {

class ZipArchive {
public:
    // Opens the archive in `bytes`, which must outlive the object.
    explicit ZipArchive(std::string_view bytes);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    bool is_open() const { return zip_ != nullptr; }

    // Entry names in archive order.
    std::vector<std::string> names() const;
    bool contains(const std::string& name) const;

    // Streams the uncompressed bytes of an entry to `consume` in slices;
    // `consume` returns false to stop early. DA_OK, or DA_ERR_DAMAGED (no
    // such entry, inflating failed, more bytes than declared),
    // DA_ERR_TOO_LARGE (entry, ratio or archive total beyond the limits) or
    // DA_ERR_PROTECTED (encrypted entry).
    std::int32_t read(const std::string& name, const std::function<bool(std::string_view)>& consume);

    // A whole entry of at most `max` bytes (beyond: DA_ERR_TOO_LARGE).
    std::int32_t read_all(const std::string& name, std::string& out, std::size_t max);

private:
    struct zip* zip_ = nullptr;
    std::uint64_t total_ = 0;  // uncompressed bytes read from all entries
};

}  // namespace convkit
