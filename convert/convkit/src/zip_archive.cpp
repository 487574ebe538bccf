/*
 * Wraps libzip over an in-memory buffer. read checks an entry's declared sizes, encryption and
 * compression ratio before inflating it. It then streams the entry in 64 KiB slices, counting
 * bytes against the declared size and against total_, the running total of everything read from
 * this archive. read_all collects a whole entry through read under its own cap. A failed open
 * leaves zip_ null, which is_open reports.
 */
#include "zip_archive.h"

#include <zip.h>

#include "convkit.h"

namespace convkit {

namespace {

// Small entries may compress extremely well (a run of blanks); the ratio
// check starts above this size.
constexpr std::uint64_t ratio_floor = 1u << 20;

}  // namespace

ZipArchive::ZipArchive(std::string_view bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // The source borrows the caller's bytes without copying them (freep 0). Once
    // zip_open_from_source succeeds the archive owns the source, so the source is freed here only
    // on failure.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source) {
        zip_ = zip_open_from_source(source, ZIP_RDONLY, &error);
        if (!zip_) zip_source_free(source);
    }
    zip_error_fini(&error);
}

ZipArchive::~ZipArchive() {
    if (zip_) zip_discard(zip_);
}

std::vector<std::string> ZipArchive::names() const {
    std::vector<std::string> out;
    zip_int64_t count = zip_get_num_entries(zip_, 0);
    for (zip_int64_t i = 0; i < count; ++i)
        if (const char* name = zip_get_name(zip_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW)) out.emplace_back(name);
    return out;
}

bool ZipArchive::contains(const std::string& name) const {
    return zip_name_locate(zip_, name.c_str(), ZIP_FL_ENC_RAW) >= 0;
}

std::int32_t ZipArchive::read(const std::string& name, const std::function<bool(std::string_view)>& consume) {
    zip_int64_t index = zip_name_locate(zip_, name.c_str(), ZIP_FL_ENC_RAW);
    zip_stat_t st;
    if (index < 0 || zip_stat_index(zip_, static_cast<zip_uint64_t>(index), 0, &st) != 0) return DA_ERR_DAMAGED;
    const zip_uint64_t wanted = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE;
    // Without both the size and the compressed size, neither the limits nor the ratio below can be
    // checked, so such an entry is refused.
    if ((st.valid & wanted) != wanted) return DA_ERR_DAMAGED;
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) return DA_ERR_PROTECTED;
    if (st.size > DA_MAX_ZIP_ENTRY || total_ + st.size > DA_MAX_ZIP_TOTAL) return DA_ERR_TOO_LARGE;
    // Above 1 MiB, an entry is refused when its size divided by DA_MAX_ZIP_RATIO exceeds its
    // compressed size. For example, if the ratio were 100, a 10 MiB entry would need at least
    // about 100 KiB compressed.
    if (st.size > ratio_floor && st.size / DA_MAX_ZIP_RATIO > st.comp_size) return DA_ERR_TOO_LARGE;

    zip_file_t* file = zip_fopen_index(zip_, static_cast<zip_uint64_t>(index), 0);
    if (!file) return DA_ERR_DAMAGED;
    std::int32_t result = DA_OK;
    std::uint64_t done = 0;
    char slice[65536];
    for (;;) {
        zip_int64_t n = zip_fread(file, slice, sizeof slice);
        if (n < 0) {
            result = DA_ERR_DAMAGED;
            break;
        }
        if (n == 0) break;
        done += static_cast<std::uint64_t>(n);
        // total_ counts the bytes actually inflated, including those of entries stopped early, so
        // the limit check of every later read includes them.
        total_ += static_cast<std::uint64_t>(n);
        if (done > st.size) {  // the header understated the size
            result = DA_ERR_DAMAGED;
            break;
        }
        // Stopping through consume leaves result at DA_OK; only read_all turns its own stop into
        // DA_ERR_TOO_LARGE.
        if (!consume(std::string_view(slice, static_cast<std::size_t>(n)))) break;
    }
    zip_fclose(file);
    return result;
}

std::int32_t ZipArchive::read_all(const std::string& name, std::string& out, std::size_t max) {
    out.clear();
    bool too_large = false;
    std::int32_t result = read(name, [&](std::string_view slice) {
        if (out.size() + slice.size() > max) {
            too_large = true;
            return false;
        }
        out.append(slice);
        return true;
    });
    return too_large ? DA_ERR_TOO_LARGE : result;
}

}  // namespace convkit
