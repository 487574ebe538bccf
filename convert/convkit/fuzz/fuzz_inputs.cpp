#include "fuzz_inputs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "conversion.h"
#include "converters.h"
#include "convkit.h"
#include "format.h"
#include "memory_io.h"
#include "text_decode.h"
#include "text_sink.h"

namespace convkitfuzz {

namespace {

[[noreturn]] void broken(const char* rule) {
    std::fprintf(stderr, "convkit fuzz: %s\n", rule);
    std::abort();
}

std::string_view view(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// What every delivered text keeps to: Windows-1252 without control
// characters but tab and CR LF, without the bytes Windows-1252 leaves
// undefined and without the soft hyphen, within DA_MAX_TEXT.
void check_text(std::string_view text) {
    if (text.size() > DA_MAX_TEXT) broken("text beyond DA_MAX_TEXT");
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) broken("CR without LF");
        if (c == '\n' && (i == 0 || text[i - 1] != '\r')) broken("LF without CR");
        if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F) broken("control character in text");
        if (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D || c == 0xAD)
            broken("undefined byte or soft hyphen in text");
    }
}

// A conversion's result is one of `allowed`; an error leaves no text.
void convert(std::string_view bytes, convkit::Format format, std::initializer_list<std::int32_t> allowed) {
    std::string text = "not cleared";
    const std::int32_t result = convkit::convert_document(bytes, false, format, DA_FORMAT_NONE, text);
    if (std::find(allowed.begin(), allowed.end(), result) == allowed.end()) broken("unexpected result");
    if (result != DA_OK && !text.empty()) broken("text left behind by an error");
    check_text(text);
}

// The sink's text of `bytes` decoded in `encoding`.
std::string decoded(std::string_view bytes, const convkit::Encoding& encoding) {
    convkit::TextSink sink(DA_MAX_TEXT);
    convkit::decode(bytes, encoding, sink);
    return sink.take();
}

// The first malformed sequence of `utf8` (its size when none).
std::size_t first_malformed(std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t c;
        const std::size_t length = convkit::next_utf8(utf8, i, c);
        if (length == 1 && c == 0xFFFD) return i;
        i += length;
    }
    return utf8.size();
}

void check_decoding(std::string_view bytes, const convkit::Encoding& encoding) {
    const std::string text = decoded(bytes, encoding);
    check_text(text);
    const std::string utf8 = convkit::to_utf8(bytes, encoding);
    if (first_malformed(utf8) != utf8.size()) broken("to_utf8 gave malformed UTF-8");
    // Decoding straight to the sink and by way of UTF-8 agree.
    if (decoded(utf8, convkit::Encoding{convkit::Encoding::utf8, {}}) != text) broken("decode and to_utf8 differ");
}

// A fixed table, so that every input reaches the decoders of all kinds.
const convkit::Encoding& table_encoding(std::uint8_t pick) {
    static const convkit::Encoding encodings[] = {
        {convkit::Encoding::utf8, {}},     {convkit::Encoding::utf16le, {}}, {convkit::Encoding::utf16be, {}},
        {convkit::Encoding::cp1252, {}},   {convkit::Encoding::other, "cp437"},
        {convkit::Encoding::other, "shift_jis"}, {convkit::Encoding::other, "iso-2022-jp"},
        {convkit::Encoding::other, "utf-7"}, {convkit::Encoding::other, "gb18030"},
        {convkit::Encoding::other, "big5"}, {convkit::Encoding::other, "euc-kr"},
        {convkit::Encoding::other, "koi8-r"}, {convkit::Encoding::other, "macintosh"},
        {convkit::Encoding::other, "utf-32"}, {convkit::Encoding::other, "no-such-charset"},
    };
    return encodings[pick % std::size(encodings)];
}

}  // namespace

void setup() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (DAInit() != DA_OK) broken("DAInit failed");
        std::atexit([] { DADeInit(); });
    });
}

void html_one(const std::uint8_t* data, std::size_t size) {
    convert(view(data, size), convkit::Format::html, {DA_OK});
}

void rtf_one(const std::uint8_t* data, std::size_t size) {
    convert(view(data, size), convkit::Format::rtf, {DA_OK, DA_ERR_DAMAGED});
}

void zip_one(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = view(data, size);
    convkit::Format format = convkit::identify(bytes, nullptr);
    if (format < convkit::Format::docx || format > convkit::Format::broken_zip) format = convkit::Format::zip;
    convert(bytes, format, {DA_OK, DA_ERR_DAMAGED, DA_ERR_TOO_LARGE, DA_ERR_PROTECTED});
}

void office_one(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = view(data, size);
    convkit::Format format = convkit::identify(bytes, nullptr);
    if (format != convkit::Format::doc && format != convkit::Format::xls && format != convkit::Format::ppt) {
        // Not identified: each reader still sees the bytes, chosen by their size.
        static constexpr convkit::Format readers[] = {convkit::Format::doc, convkit::Format::xls,
                                                      convkit::Format::ppt};
        format = readers[size % 3];
    }
    convert(bytes, format, {DA_OK, DA_ERR_DAMAGED, DA_ERR_PROTECTED});
}

void revenge_one(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = view(data, size);
    convkit::Format format = convkit::identify(bytes, nullptr);
    if (format != convkit::Format::wordperfect && format != convkit::Format::works_text &&
        format != convkit::Format::works_sheet) {
        static constexpr convkit::Format readers[] = {convkit::Format::wordperfect, convkit::Format::works_text,
                                                      convkit::Format::works_sheet};
        format = readers[size % 3];
    }
    convert(bytes, format, {DA_OK, DA_ERR_DAMAGED, DA_ERR_PROTECTED});
}

void mail_one(const std::uint8_t* data, std::size_t size) {
    setup();
    const std::string_view bytes = view(data, size);
    const bool mbox = convkit::identify(bytes, nullptr) == convkit::Format::mbox;
    convert(bytes, mbox ? convkit::Format::mbox : convkit::Format::email, {DA_OK, DA_ERR_DAMAGED});
}

void text_one(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = view(data, size);
    convert(bytes, convkit::Format::plain_text, {DA_OK});

    std::size_t bom = 0;
    const convkit::Encoding sniffed = convkit::sniff_encoding(bytes, bom);
    if (bom > bytes.size()) broken("byte-order mark beyond the bytes");
    // Text without a byte-order mark taken as UTF-8 is well-formed but for
    // a sequence cut by the end.
    if (sniffed.kind == convkit::Encoding::utf8 && bom == 0 && first_malformed(bytes) + 4 <= bytes.size())
        broken("malformed UTF-8 sniffed as UTF-8");
    const std::size_t from = size ? data[0] % size : 0;
    std::size_t naive = from;
    while (naive < size && ((data[naive] >= 0x20 && data[naive] < 0x7F) || data[naive] == '\t')) ++naive;
    if (convkit::printable_run(bytes, from) != naive) broken("printable_run disagrees with a plain scan");

    if (size == 0) return;
    check_decoding(bytes, table_encoding(data[0]));
    if (std::optional<convkit::Encoding> named = convkit::encoding_named(bytes.substr(0, bytes.find('\n'))))
        check_decoding(bytes, *named);
}

void document_one(const std::uint8_t* data, std::size_t size) {
    setup();
    const std::uint32_t piece = size ? 1 + data[0] % 64 : 1;
    const std::string bytes(view(data, size));
    const convkit_testkit::Converted converted = convkit_testkit::convert_memory(bytes, DA_FORMAT_STRINGS, piece);
    const std::int32_t allowed[] = {DA_OK, DA_ERR_DAMAGED, DA_ERR_TOO_LARGE, DA_ERR_PROTECTED};
    if (std::find(std::begin(allowed), std::end(allowed), converted.result) == std::end(allowed))
        broken("unexpected result");
    if (converted.result != DA_OK && !converted.text.empty()) broken("text left behind by an error");
    // Every piece but the last is full; an empty text is one empty piece.
    const std::size_t pieces = std::max<std::size_t>(1, (converted.text.size() + piece - 1) / piece);
    if (converted.result == DA_OK && static_cast<std::size_t>(converted.pieces) != pieces)
        broken("pieces not filled");
    check_text(converted.text);
}

}  // namespace convkitfuzz
