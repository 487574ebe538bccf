// A reader of the compound-file format (OLE structured storage): finds a
// stream of the root storage and reads it, from a file or from bytes in
// memory. Every sector number, chain and directory link is checked against
// the file, so a malformed or hostile file can only make a read fail.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CompoundFile {
public:
    // Reads the header and the allocation table of the file open on `fd`
    // (read with pread, the descriptor's position is left alone); false when
    // it holds no readable compound file.
    bool open(int fd);

    // The same over a file held in memory; `bytes` must outlive the reader.
    bool open(std::string_view bytes);

    // Whether `bytes` start with the compound-file signature.
    static bool has_signature(std::string_view bytes);

    // Reads the stream `name` (compared ignoring ASCII case) of the root
    // storage, up to `limit` bytes; false when it is missing or unreadable.
    bool read_stream(std::u16string_view name, std::size_t limit, std::vector<unsigned char>* out) const;

    // Whether the root storage has the stream `name`.
    bool has_stream(std::u16string_view name) const;

private:
    struct Entry {
        std::u16string name;
        std::uint8_t type = 0;
        std::uint32_t left = 0, right = 0, child = 0;
        std::uint32_t start = 0;
        std::uint64_t size = 0;
    };

    bool read_header();
    bool read_at(std::uint64_t offset, void* buffer, std::size_t size) const;
    bool read_sector(std::uint32_t sector, unsigned char* buffer) const;
    // The sectors of a chain in `table`, as many as `length` bytes need
    // (every sector for UINT64_MAX); false for a broken or cyclic chain.
    bool chain(const std::vector<std::uint32_t>& table, std::uint32_t start, std::uint64_t length,
               std::size_t unit, std::vector<std::uint32_t>* sectors) const;
    bool read_chain(std::uint32_t start, std::uint64_t length, std::vector<unsigned char>* out) const;
    bool read_directory(std::vector<Entry>* entries) const;
    bool find_stream(std::u16string_view name, std::vector<Entry>* entries, std::size_t* index) const;
    bool read_mini(const Entry& root, const Entry& stream, std::size_t length, std::vector<unsigned char>* out) const;

    int fd_ = -1;
    std::string_view bytes_;  // the file, when it is read from memory
    bool open_ = false;
    std::uint64_t fileSize_ = 0;
    std::size_t sectorSize_ = 512;
    std::uint32_t sectorCount_ = 0;
    std::uint32_t miniCutoff_ = 4096;
    std::uint32_t firstDirectory_ = 0;
    std::uint32_t firstMiniFat_ = 0;
    std::uint32_t miniFatCount_ = 0;
    std::vector<std::uint32_t> fat_;
};
