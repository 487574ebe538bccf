/*
 * Adapts a byte string to the kit's redirected-input callbacks: the MemoryIo constructor fills its
 * header with the static functions here, and each one casts its opaque pointer back to the
 * MemoryIo, which works because the header is its first member. convert_memory then drives one
 * document through open, option, text reads and close, gathering every piece into one string and
 * keeping the first failing result.
 */
#include "memory_io.h"

#include <algorithm>
#include <cstring>

namespace convkit_testkit {

namespace {

MemoryIo* self(void* io) { return static_cast<MemoryIo*>(io); }

std::int32_t io_read(void* io, unsigned char* buffer, std::uint32_t size, std::uint32_t* count) {
    MemoryIo* m = self(io);
    *count = 0;
    if (m->fail_with) return m->fail_with;
    // A read is capped by the request, by max_slice and by what remains; e.g. 10 bytes at position
    // 8, with max_slice 3 and a request of 100, gives 2.
    std::size_t n = std::min<std::size_t>({size, m->max_slice, m->bytes.size() - m->position});
    if (n == 0) return AGENT_END_OF_DATA;
    std::memcpy(buffer, m->bytes.data() + m->position, n);
    m->position += n;
    *count = static_cast<std::uint32_t>(n);
    return 0;
}

std::int32_t io_seek(void* io, std::uint16_t origin, std::int32_t offset) {
    MemoryIo* m = self(io);
    long long base = origin == 0 ? 0 : origin == 1 ? static_cast<long long>(m->position)
                                   : origin == 2 ? static_cast<long long>(m->bytes.size())
                                                 : -1;
    // Origins other than 0, 1 and 2 (start, current, end) fail, as do targets before byte 0;
    // targets past the end are clamped to the size.
    if (base < 0 || base + offset < 0) return AGENT_BAD_HANDLE;
    m->position = std::min<std::size_t>(static_cast<std::size_t>(base + offset), m->bytes.size());
    return 0;
}

std::int32_t io_tell(void* io, std::uint32_t* position) {
    *position = static_cast<std::uint32_t>(self(io)->position);
    return 0;
}

std::int32_t io_info(void*, std::uint32_t, void*) { return 42; }

std::int32_t io_close(void* io) {
    ++self(io)->closes;
    return 0;
}

}  // namespace

MemoryIo::MemoryIo(std::string content) : header{}, bytes(std::move(content)) {
    header.close = io_close;
    header.read = io_read;
    header.seek = io_seek;
    header.tell = io_tell;
    header.getInfo = io_info;
}

Converted convert_memory(const std::string& content, std::uint16_t fallback, std::uint32_t piece) {
    Converted out;
    MemoryIo io(content);
    DAHANDLE document;
    if ((out.result = DAOpenDocument(&document, DA_SPEC_REDIRECT, &io, 0)) != DA_OK) return out;
    TAHANDLE text = DA_INVALID_HANDLE;
    out.result = DASetOption(document, DA_OPTION_FALLBACK_FORMAT, &fallback, sizeof fallback);
    if (out.result == DA_OK) out.result = TAOpenText(document, &text);
    if (out.result == DA_OK) {
        std::string buffer(piece, '\0');
        std::int32_t read = DA_OK;
        // The first call is TAReadFirst and later ones TAReadNext; TA_LAST_PIECE still appends its
        // bytes and counts as a piece, then ends the loop because it differs from DA_OK.
        for (bool first = true; read == DA_OK; first = false) {
            std::uint32_t count = 0;
            auto* data = reinterpret_cast<unsigned char*>(buffer.data());
            read = first ? TAReadFirst(text, data, piece, &count) : TAReadNext(text, data, piece, &count);
            if (read != DA_OK && read != TA_LAST_PIECE) {
                out.result = read;
                break;
            }
            out.text.append(buffer, 0, count);
            ++out.pieces;
        }
        TACloseText(text);
    }
    DACloseDocument(document);
    return out;
}

}  // namespace convkit_testkit
