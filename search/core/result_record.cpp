#include "result_record.h"

#include <cstring>

#include "ksd_idx.h"
#include "ksd_idxquery.h"

namespace {

template <typename T>
T ReadField(const unsigned char* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

constexpr std::size_t kHeaderEnd = 4 + KSDSEARCHRESULT_HEADER + sizeof(KSDOPAQUEDATA);

}  // namespace

ResultRecord::ResultRecord(std::uint32_t source, std::uint32_t recordSize) : bytes_(kSourceSize + recordSize, 0) {
    std::memcpy(bytes_.data(), &source, sizeof source);
}

std::uint32_t ResultRecord::Source() const { return ReadField<std::uint32_t>(bytes_.data()); }

std::int32_t ResultRecord::Score() const {
    return RecordSize() >= 4 ? ReadField<std::int32_t>(bytes_.data() + kSourceSize) : 0;
}

std::int32_t ResultRecord::Date() const {
    return RecordSize() >= 8 ? ReadField<std::int32_t>(bytes_.data() + kSourceSize + 4) : 0;
}

const unsigned char* ResultRecord::Opaque() const {
    return bytes_.size() >= kHeaderEnd ? bytes_.data() + kSourceSize + KSDSEARCHRESULT_HEADER : nullptr;
}

std::uint32_t ResultRecord::AgentType() const {
    const unsigned char* opaque = Opaque();
    return opaque ? ReadField<std::uint32_t>(opaque + offsetof(KSDOPAQUEDATA, agentType)) : 0;
}

bool ResultRecord::AreaOf(Area area, std::size_t* offset, std::size_t* length) const {
    const unsigned char* opaque = Opaque();
    if (!opaque) return false;
    KSDOPAQUEDATA header;
    std::memcpy(&header, opaque, sizeof header);
    if (KsdOpaqueSize(&header) > bytes_.size() - kSourceSize - KSDSEARCHRESULT_HEADER) return false;
    // Stored order: object handle, title, subject, author, location, text.
    const std::uint32_t lengths[] = {header.objectHandleLength, header.titleLength, header.subjectLength,
                                     header.authorLength, header.locationLength, header.textLength};
    *offset = sizeof header;
    for (int i = 0; i < area; ++i) *offset += lengths[i];
    *length = lengths[area];
    return true;
}

std::string_view ResultRecord::TextOf(Area area) const {
    std::size_t offset = 0;
    std::size_t length = 0;
    if (!AreaOf(area, &offset, &length)) return {};
    const char* text = reinterpret_cast<const char*>(Opaque() + offset);
    return {text, strnlen(text, length)};
}

std::string_view ResultRecord::Title() const { return TextOf(kTitle); }
std::string_view ResultRecord::Subject() const { return TextOf(kSubject); }
std::string_view ResultRecord::Author() const { return TextOf(kAuthor); }
std::string_view ResultRecord::Location() const { return TextOf(kLocation); }
std::string_view ResultRecord::Text() const { return TextOf(kText); }

const OBJECT_HANDLE* ResultRecord::ObjectHandle() const {
    // The stored header ends with the handle's length, and the handle's
    // bytes follow it: the two make the OBJECT_HANDLE.
    std::size_t offset = 0;
    std::size_t length = 0;
    if (!AreaOf(kHandle, &offset, &length)) return nullptr;
    return reinterpret_cast<const OBJECT_HANDLE*>(Opaque() + offsetof(KSDOPAQUEDATA, objectHandleLength));
}

std::vector<unsigned char> ResultRecord::ObjectHandleCopy() const {
    const OBJECT_HANDLE* handle = ObjectHandle();
    if (!handle) return {};
    const auto* bytes = reinterpret_cast<const unsigned char*>(handle);
    return {bytes, bytes + sizeof(std::uint32_t) + handle->length};
}
