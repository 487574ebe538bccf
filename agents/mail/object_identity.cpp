/*
 * Encodes a MailIdentity into an object handle's data bytes and decodes it back. identity_length
 * gives the size. write_identity uses that size both to refuse a handle that is too small and to
 * report the size needed. read_identity checks every length against the handle's before copying
 * anything.
 */
#include "object_identity.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint32_t kFixed = 16;
constexpr std::uint32_t kExtensionBytes = 4;

void put32(unsigned char* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::uint32_t get32(const unsigned char* at) {
    // at[3] is widened before the shift so bit 31 lands in an unsigned value; the lower three
    // bytes, shifted as int, stay below 2^24.
    return at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

}  // namespace

std::uint32_t identity_length(const MailIdentity& identity) {
    const bool attachment = identity.kind == ITEM_ATTACHMENT;
    // A message with profile "p" and a 10-byte entry identifier needs 16 + 2 + 10 = 28 bytes; as
    // an attachment with a 6-byte key it needs 28 + 6 + 4 = 38.
    return kFixed + static_cast<std::uint32_t>(identity.profile.size() + 1 + identity.entryId.size()) +
           (attachment ? static_cast<std::uint32_t>(identity.attachmentKey.size()) + kExtensionBytes : 0);
}

bool write_identity(const MailIdentity& identity, OBJECT_HANDLE* object) {
    const std::uint32_t needed = identity_length(identity);
    // A caller can pass length 0 to learn the size, then call again with that capacity.
    if (object->length < needed) {
        object->length = needed;
        return false;
    }
    const bool attachment = identity.kind == ITEM_ATTACHMENT;
    unsigned char* at = object->data;
    put32(at, static_cast<std::uint32_t>(identity.profile.size() + 1));
    put32(at + 4, static_cast<std::uint32_t>(identity.entryId.size()));
    put32(at + 8, identity.kind);
    put32(at + 12, attachment ? static_cast<std::uint32_t>(identity.attachmentKey.size()) : 0);
    at += kFixed;
    std::memcpy(at, identity.profile.c_str(), identity.profile.size() + 1);
    at += identity.profile.size() + 1;
    std::memcpy(at, identity.entryId.data(), identity.entryId.size());
    at += identity.entryId.size();
    if (attachment) {
        std::memcpy(at, identity.attachmentKey.data(), identity.attachmentKey.size());
        at += identity.attachmentKey.size();
        std::memset(at, 0, kExtensionBytes);
        // The extension bytes are zeroed first, so a shorter extension ends in zeros and a longer
        // one is cut to three characters.
        std::memcpy(at, identity.extension.data(), std::min<std::size_t>(identity.extension.size(), 3));
    }
    object->length = needed;
    return true;
}

bool read_identity(const OBJECT_HANDLE* object, MailIdentity* identity) {
    if (!object || object->length < kFixed) return false;
    const unsigned char* data = object->data;
    // Widening to 64 bits keeps the sum of three 32-bit lengths from wrapping before it is
    // compared with object->length.
    const std::uint64_t profileLength = get32(data);
    const std::uint64_t entryLength = get32(data + 4);
    const std::uint32_t kind = get32(data + 8);
    const std::uint64_t keyLength = get32(data + 12);
    if (kind != ITEM_MESSAGE && kind != ITEM_ATTACHMENT) return false;
    if (kind == ITEM_MESSAGE && keyLength != 0) return false;
    const std::uint64_t expected = kFixed + profileLength + entryLength +
                                   (kind == ITEM_ATTACHMENT ? keyLength + kExtensionBytes : 0);
    // An exact match means there are no trailing bytes and every later read stays inside the
    // handle.
    if (profileLength == 0 || expected != object->length) return false;
    const char* text = reinterpret_cast<const char*>(data + kFixed);
    // The profile must end in its zero and contain no other zero, so the name read back is exactly
    // the one written.
    if (text[profileLength - 1] != '\0' || std::memchr(text, '\0', profileLength - 1)) return false;
    MailIdentity read;
    read.kind = kind;
    read.profile.assign(text, profileLength - 1);
    text += profileLength;
    read.entryId.assign(text, entryLength);
    text += entryLength;
    if (kind == ITEM_ATTACHMENT) {
        read.attachmentKey.assign(text, keyLength);
        text += keyLength;
        // strnlen stops at the first zero or after three bytes, so the fourth byte never becomes
        // part of the extension.
        read.extension.assign(text, strnlen(text, 3));
    }
    *identity = std::move(read);
    return true;
}
