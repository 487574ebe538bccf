#include "body_decoder.h"

#include <brotli/decode.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr std::size_t kPiece = 64 * 1024;

// zlib's inflate; `windowBits` chooses the wrapper (gzip, zlib or none).
// Concatenated gzip members are all read, as browsers do.
bool inflate_body(std::string_view in, int windowBits, std::size_t limit, std::string* out) {
    z_stream stream{};
    if (inflateInit2(&stream, windowBits) != Z_OK) return false;
    std::unique_ptr<z_stream, decltype(&inflateEnd)> guard(&stream, inflateEnd);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    stream.avail_in = static_cast<uInt>(in.size());
    char piece[kPiece];
    bool memberEnded = false;
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef*>(piece);
        stream.avail_out = sizeof piece;
        const int result = inflate(&stream, Z_NO_FLUSH);
        out->append(piece, sizeof piece - stream.avail_out);
        if (out->size() >= limit) {
            out->resize(limit);
            return true;
        }
        if (result == Z_STREAM_END) {
            if (stream.avail_in == 0 || windowBits < 16) return true;
            if (inflateReset(&stream) != Z_OK) return false;
            memberEnded = true;
            continue;
        }
        // Bytes after a whole member that are no member are ignored.
        if (result == Z_DATA_ERROR && memberEnded) return true;
        if (result != Z_OK) return false;
        if (stream.avail_in == 0 && stream.avail_out != 0) return false;  // cut short
    }
}

// "deflate" is meant to be zlib-wrapped, but servers also send it bare.
bool inflate_deflate(std::string_view in, std::size_t limit, std::string* out) {
    if (inflate_body(in, MAX_WBITS, limit, out)) return true;
    out->clear();
    return inflate_body(in, -MAX_WBITS, limit, out);
}

bool brotli_body(std::string_view in, std::size_t limit, std::string* out) {
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
    if (!state) return false;
    auto next_in = reinterpret_cast<const std::uint8_t*>(in.data());
    std::size_t available_in = in.size();
    std::uint8_t piece[kPiece];
    for (;;) {
        std::uint8_t* next_out = piece;
        std::size_t available_out = sizeof piece;
        const BrotliDecoderResult result =
            BrotliDecoderDecompressStream(state.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
        out->append(reinterpret_cast<const char*>(piece), sizeof piece - available_out);
        if (out->size() >= limit) {
            out->resize(limit);
            return true;
        }
        if (result == BROTLI_DECODER_RESULT_SUCCESS) return true;
        if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) return false;  // damaged or cut short
    }
}

bool zstd_body(std::string_view in, std::size_t limit, std::string* out) {
    std::unique_ptr<ZSTD_DStream, decltype(&ZSTD_freeDStream)> stream(ZSTD_createDStream(), ZSTD_freeDStream);
    if (!stream || ZSTD_isError(ZSTD_initDStream(stream.get()))) return false;
    ZSTD_inBuffer input{in.data(), in.size(), 0};
    std::vector<char> piece(ZSTD_DStreamOutSize());
    std::size_t left = 1;
    while (input.pos < input.size || left != 0) {
        ZSTD_outBuffer output{piece.data(), piece.size(), 0};
        left = ZSTD_decompressStream(stream.get(), &output, &input);
        if (ZSTD_isError(left)) return false;
        out->append(piece.data(), output.pos);
        if (out->size() >= limit) {
            out->resize(limit);
            return true;
        }
        if (input.pos == input.size && output.pos < output.size && left != 0) return false;  // cut short
    }
    return true;
}

bool decode_one(std::string_view coding, const std::string& in, std::size_t limit, std::string* out) {
    out->clear();
    if (coding == "gzip" || coding == "x-gzip") return inflate_body(in, 16 + MAX_WBITS, limit, out);
    if (coding == "deflate") return inflate_deflate(in, limit, out);
    if (coding == "br") return brotli_body(in, limit, out);
    if (coding == "zstd") return zstd_body(in, limit, out);
    if (coding == "identity" || coding.empty()) {
        out->assign(in, 0, std::min(in.size(), limit));
        return true;
    }
    return false;
}

}  // namespace

bool decode_body(std::string_view encoding, std::string body, std::size_t limit, std::string* out) {
    // The codings were applied in the order listed: undo the last first.
    std::string decoded;
    while (!encoding.empty()) {
        const std::size_t comma = encoding.rfind(',');
        const std::string_view coding = comma == std::string_view::npos ? encoding : encoding.substr(comma + 1);
        encoding = comma == std::string_view::npos ? std::string_view() : encoding.substr(0, comma);
        if (!decode_one(coding, body, limit, &decoded)) {
            out->clear();
            return false;
        }
        body.swap(decoded);
    }
    if (body.size() > limit) body.resize(limit);
    *out = std::move(body);
    return true;
}
