#include "summary_info.h"

#include <algorithm>
#include <vector>

#include "compound_file.h"
#include "little_endian.h"
#include "platform/codepage.h"

namespace {

// Summary streams are a few kilobytes; a thumbnail may add some hundreds.
constexpr std::size_t kStreamLimit = 16 * 1024 * 1024;
// The first property section's header: behind the stream header (28 bytes)
// and the first section's identifier and offset (20 bytes).
constexpr std::size_t kSectionStart = 48;
constexpr std::uint32_t kCodePageId = 1;
constexpr std::uint16_t kUtf8CodePage = 65001;
constexpr std::uint32_t kTypeI2 = 0x02;
constexpr std::uint32_t kTypeLpstr = 0x1E;
constexpr std::uint32_t kTypeLpwstr = 0x1F;

// One property of the section: its type word and the bytes behind it, up to
// the end of the section.
struct Property {
    std::uint32_t type = 0;
    const unsigned char* value = nullptr;
    std::size_t room = 0;
};

struct Section {
    const unsigned char* begin;  // the section header; property offsets count from here
    std::size_t size;            // bytes of the section present in the stream

    bool property(std::uint32_t offset, Property* out) const {
        if (offset < 8 || offset > size || size - offset < 4) return false;
        out->type = read_u32(begin + offset) & 0xFFFF;
        out->value = begin + offset + 4;
        out->room = size - offset - 4;
        return true;
    }
};

// A text property: 8-bit characters (in the document's code page, taken as
// Windows-1252 unless it says UTF-8) or UTF-16, each behind a length word.
std::string text_value(const Property& property, bool utf8) {
    if (property.room < 4) return {};
    const unsigned char* chars = property.value + 4;
    const std::size_t room = property.room - 4;
    if (property.type == kTypeLpstr) {
        const std::size_t length = std::find(chars, chars + room, 0) - chars;
        std::string text(reinterpret_cast<const char*>(chars), length);
        return utf8 ? plat::utf8_to_cp1252(text) : text;
    }
    if (property.type == kTypeLpwstr) {
        std::string text;
        for (std::size_t i = 0; i + 1 < room; i += 2) {
            const char16_t unit = static_cast<char16_t>(chars[i] | (chars[i + 1] << 8));
            if (!unit) break;
            const int byte = plat::unicode_to_cp1252(unit);
            text += byte < 0 ? '?' : static_cast<char>(byte);
        }
        return text;
    }
    return {};
}

std::string* field_of(SummaryInfo* info, std::uint32_t id) {
    switch (id) {
        case 2: return &info->title;
        case 3: return &info->subject;
        case 4: return &info->author;
        case 5: return &info->keywords;
        case 6: return &info->comments;
        case 7: return &info->templateName;
        default: return nullptr;
    }
}

}  // namespace

bool read_summary_info(int fd, SummaryInfo* info) {
    CompoundFile file;
    std::vector<unsigned char> stream;
    if (!file.open(fd) || !file.read_stream(u"\005SummaryInformation", kStreamLimit, &stream)) return false;
    if (stream.size() < kSectionStart + 8) return false;

    const std::uint32_t declared = read_u32(stream.data() + kSectionStart);
    const std::uint32_t count = read_u32(stream.data() + kSectionStart + 4);
    const Section section{stream.data() + kSectionStart,
                          std::min<std::size_t>(declared, stream.size() - kSectionStart)};
    // Behind the section header: an identifier and an offset per property.
    const std::size_t listed = section.size >= 8 ? std::min<std::size_t>(count, (section.size - 8) / 8) : 0;
    const unsigned char* list = section.begin + 8;

    bool utf8 = false;
    Property property;
    for (std::size_t i = 0; i < listed; ++i) {
        if (read_u32(list + 8 * i) == kCodePageId && section.property(read_u32(list + 8 * i + 4), &property) &&
            property.type == kTypeI2 && property.room >= 2)
            utf8 = read_u16(property.value) == kUtf8CodePage;
    }
    for (std::size_t i = 0; i < listed; ++i) {
        std::string* field = field_of(info, read_u32(list + 8 * i));
        if (field && section.property(read_u32(list + 8 * i + 4), &property)) *field = text_value(property, utf8);
    }
    return true;
}
