#include "cache_fixtures.h"

#include <brotli/encode.h>
#include <zlib.h>
#include <zstd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "temp_home.h"

namespace cachetest {

namespace {

void put_u32_be(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void put_u32(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void put_u64(std::string& out, std::uint64_t value) {
    put_u32(out, static_cast<std::uint32_t>(value));
    put_u32(out, static_cast<std::uint32_t>(value >> 32));
}

void put_at(std::string& out, std::size_t offset, const std::string& bytes) {
    if (out.size() < offset + bytes.size()) out.resize(offset + bytes.size(), '\0');
    out.replace(offset, bytes.size(), bytes);
}

std::string u16(std::uint16_t value) { return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)}; }

constexpr std::uint64_t kInitialMagic = 0xfcfb6d1ba7725c30;
constexpr std::uint64_t kFinalMagic = 0xf4fa6f45970d41d8;

void end_record(std::string& out, std::uint32_t flags, std::uint32_t size) {
    put_u64(out, kFinalMagic);
    put_u32(out, flags);
    put_u32(out, 0);  // CRC-32, not checked
    put_u32(out, size);
    put_u32(out, 0);
}

}  // namespace

std::string cache2_entry(const std::string& key, const std::string& head, const std::string& body,
                         std::uint32_t version, const std::vector<std::string>& elements) {
    std::string out = body;
    put_u32_be(out, 0x12345678);  // hash of the metadata, not checked
    for (std::size_t chunk = 0; chunk < (body.size() + 262143) / 262144; ++chunk) out += "\x12\x34";
    put_u32_be(out, version);
    for (std::uint32_t field : {1u, 1700000000u, 1700000000u, 42u, 0u}) put_u32_be(out, field);
    put_u32_be(out, static_cast<std::uint32_t>(key.size()));
    if (version >= 2) put_u32_be(out, 0);
    out += key;
    out += '\0';
    if (!head.empty()) out.append("request-method").append(1, '\0').append("GET").append(1, '\0');
    if (!head.empty()) out.append("response-head").append(1, '\0').append(head).append(1, '\0');
    for (const std::string& element : elements) out.append(element).append(1, '\0');
    put_u32_be(out, static_cast<std::uint32_t>(body.size()));
    return out;
}

std::string chromium_head(const std::string& status, const std::vector<std::string>& fields) {
    std::string head = status;
    head += '\0';
    for (const std::string& field : fields) head.append(field).append(1, '\0');
    head += '\0';
    return head;
}

std::string simple_entry(const std::string& key, const std::string& head, const std::string& body, bool sha) {
    std::string out;
    put_u64(out, kInitialMagic);
    put_u32(out, 5);
    put_u32(out, static_cast<std::uint32_t>(key.size()));
    put_u32(out, 0);  // key hash, not checked
    put_u32(out, 0);
    out += key;
    out += body;
    end_record(out, 1, static_cast<std::uint32_t>(body.size()));

    // The pickled response info: payload size, flags (version 3), request
    // and response times, then the head as a length and its bytes, padded.
    std::string pickle;
    put_u32(pickle, 3);
    put_u64(pickle, 13300000000000000);
    put_u64(pickle, 13300000000500000);
    put_u32(pickle, static_cast<std::uint32_t>(head.size()));
    pickle += head;
    while (pickle.size() % 4) pickle += '\0';
    std::string stream;
    put_u32(stream, static_cast<std::uint32_t>(pickle.size()));
    stream += pickle;
    out += stream;
    if (sha) out += std::string(32, '\0');
    end_record(out, sha ? 3 : 1, static_cast<std::uint32_t>(stream.size()));
    return out;
}

std::string gzip(const std::string& text) {
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, text.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string brotli(const std::string& text) {
    std::size_t size = BrotliEncoderMaxCompressedSize(text.size()) + 16;
    std::string out(size, '\0');
    BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                          reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                          reinterpret_cast<std::uint8_t*>(out.data()));
    out.resize(size);
    return out;
}

std::string zstd(const std::string& text) {
    std::string out(ZSTD_compressBound(text.size()), '\0');
    out.resize(ZSTD_compress(out.data(), out.size(), text.data(), text.size(), 3));
    return out;
}

std::string fat_index(std::uint32_t pageSize, const std::vector<std::vector<FatRecord>>& pages) {
    std::string out(pageSize, '\0');
    std::string header;
    put_u32_be(header, 0x00061561);  // the hash file's magic
    put_u32_be(header, 2);
    put_u32_be(header, 1234);
    put_u32_be(header, pageSize);    // block size, big-endian at byte 12
    put_at(out, 0, header);
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const std::size_t page = (p + 1) * pageSize;
        std::string block(pageSize, '\0');
        put_at(block, 0, u16(static_cast<std::uint16_t>(pages[p].size())));
        for (std::size_t i = 0; i < pages[p].size(); ++i) {
            const FatRecord& record = pages[p][i];
            put_at(block, 2 + 4 * i, u16(record.a));
            put_at(block, 4 + 4 * i, u16(record.b));
            if (!record.address.empty()) put_at(block, record.a + 8, record.address + std::string(1, '\0'));
            if (!record.name.empty()) put_at(block, record.b + 33, record.name + std::string(1, '\0'));
        }
        block.resize(pageSize);
        put_at(out, page, block);
    }
    return out;
}

BrowserHome::BrowserHome(const std::string& dir) : dir_(dir) {
    std::filesystem::create_directories(dir_);
    for (const char* name : {"HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) {
        const char* value = std::getenv(name);
        previous_.emplace_back(name, value ? value : std::string(1, '\0'));
    }
    setenv("HOME", dir_.c_str(), 1);
    setenv("XDG_CACHE_HOME", cache_dir().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir_ + "/.config").c_str(), 1);
}

BrowserHome::~BrowserHome() {
    for (const auto& [name, value] : previous_) {
        if (value == std::string(1, '\0'))
            unsetenv(name.c_str());
        else
            setenv(name.c_str(), value.c_str(), 1);
    }
}

std::string BrowserHome::firefox_profile(const std::string& name) {
    profiles_.push_back(name);
    std::string ini = "[General]\nStartWithLastProfile=1\n\n";
    for (std::size_t i = 0; i < profiles_.size(); ++i)
        ini += "[Profile" + std::to_string(i) + "]\nName=" + profiles_[i] + "\nIsRelative=1\nPath=" + profiles_[i] +
               "\n\n";
    testsupport::write_file(dir_ + "/.mozilla/firefox/profiles.ini", ini);
    std::filesystem::create_directories(dir_ + "/.mozilla/firefox/" + name);
    const std::string entries = cache_dir() + "/mozilla/firefox/" + name + "/cache2/entries";
    std::filesystem::create_directories(entries);
    return entries;
}

std::string BrowserHome::add_entry(const std::string& entries, const char* format, const std::string& bytes) {
    char name[48];
    std::snprintf(name, sizeof name, format, ++files_);
    const std::string path = entries + "/" + name;
    testsupport::write_file(path, bytes);
    return path;
}

std::string BrowserHome::add_firefox_entry(const std::string& entries, const std::string& bytes) {
    return add_entry(entries, "%040X", bytes);
}

std::string BrowserHome::chromium_profile(const std::string& browser, const std::string& profile) {
    const std::string entries = cache_dir() + "/" + browser + "/" + profile + "/Cache/Cache_Data";
    std::filesystem::create_directories(entries);
    return entries;
}

std::string BrowserHome::add_chromium_entry(const std::string& entries, const std::string& bytes) {
    return add_entry(entries, "%016x_0", bytes);
}

}  // namespace cachetest
