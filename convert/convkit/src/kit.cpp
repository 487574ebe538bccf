// The document and text handles of the kit: DA* and TA* calls.
#include <magic.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "conversion.h"
#include "converters.h"
#include "convkit.h"
#include "format.h"
#include "object_reader.h"

namespace {

struct Document {
    void* io = nullptr;  // the input object; closed with the document
    convkit::ObjectBytes bytes;
    convkit::Format format = convkit::Format::unknown;
    std::uint16_t fallback = DA_FORMAT_NONE;
    bool untyped_name = false;  // the object's name gives no type: no fallback
};

// Asks the object whether its name gives no type (RIO_INFO_UNTYPED_NAME).
bool untyped_name(void* spec) {
    auto* header = static_cast<RIO_HEADER*>(spec);
    std::uint32_t untyped = 0;
    return header->getInfo && header->getInfo(spec, RIO_INFO_UNTYPED_NAME, &untyped) == 0 && untyped != 0;
}

struct Text {
    DAHANDLE document;
    std::string text;
    std::size_t position = 0;
};

// The state between DAInit and the last DADeInit. Documents and texts are
// looked up by handle, so a handle that is stale or made up is refused
// rather than followed.
struct Kit {
    std::mutex lock;
    int users = 0;
    magic_t magic = nullptr;  // null when libmagic has no database
    std::intptr_t last_handle = 0;
    std::map<DAHANDLE, std::unique_ptr<Document>> documents;
    std::map<TAHANDLE, std::unique_ptr<Text>> texts;
};

Kit& kit() {
    static Kit state;
    return state;
}

// Runs a call of an initialised kit under its lock.
template <class Call>
std::int32_t in_kit(Call&& call) {
    Kit& k = kit();
    std::lock_guard guard(k.lock);
    if (k.users == 0) return DA_ERR_NOT_INITIALISED;
    try {
        return call(k);
    } catch (const std::bad_alloc&) {
        return DA_ERR_NO_MEMORY;
    }
}

Document* find_document(Kit& k, DAHANDLE handle) {
    auto found = k.documents.find(handle);
    return found == k.documents.end() ? nullptr : found->second.get();
}

std::int32_t read_piece(TAHANDLE handle, unsigned char* buffer, std::uint32_t size, std::uint32_t* count, bool first) {
    return in_kit([&](Kit& k) -> std::int32_t {
        auto found = k.texts.find(handle);
        if (found == k.texts.end()) return DA_ERR_BAD_HANDLE;
        if (!count || (!buffer && size > 0)) return DA_ERR_BAD_ARGUMENT;
        Text& text = *found->second;
        if (first) text.position = 0;
        std::size_t n = std::min<std::size_t>(size, text.text.size() - text.position);
        if (n > 0) std::memcpy(buffer, text.text.data() + text.position, n);
        text.position += n;
        *count = static_cast<std::uint32_t>(n);
        return text.position == text.text.size() ? TA_LAST_PIECE : DA_OK;
    });
}

}  // namespace

std::int32_t DAInit() {
    Kit& k = kit();
    std::lock_guard guard(k.lock);
    if (k.users++ > 0) return DA_OK;
    k.magic = convkit::open_magic();
    convkit::start_email();
    convkit::start_pdf();
    return DA_OK;
}

std::int32_t DADeInit() {
    return in_kit([](Kit& k) -> std::int32_t {
        if (--k.users > 0) return DA_OK;
        k.texts.clear();
        k.documents.clear();
        if (k.magic) magic_close(k.magic);
        k.magic = nullptr;
        return DA_OK;
    });
}

std::int32_t DAOpenDocument(DAHANDLE* document, std::uint32_t specType, void* spec, std::uint32_t flags) {
    return in_kit([&](Kit& k) -> std::int32_t {
        if (!document) return DA_ERR_BAD_ARGUMENT;
        *document = DA_INVALID_HANDLE;
        if (specType != DA_SPEC_REDIRECT || !spec || flags != 0 || !static_cast<RIO_HEADER*>(spec)->read)
            return DA_ERR_BAD_ARGUMENT;
        auto opened = std::make_unique<Document>();
        std::int32_t result = opened->bytes.read(spec);
        if (result != DA_OK) return result;
        opened->io = spec;
        opened->untyped_name = untyped_name(spec);
        opened->format = convkit::identify(opened->bytes.view(), k.magic);
        DAHANDLE handle = ++k.last_handle;
        k.documents.emplace(handle, std::move(opened));
        *document = handle;
        return DA_OK;
    });
}

std::int32_t DASetOption(DAHANDLE document, std::uint32_t option, const void* value, std::uint32_t size) {
    return in_kit([&](Kit& k) -> std::int32_t {
        Document* doc = find_document(k, document);
        if (!doc) return DA_ERR_BAD_HANDLE;
        if (!value) return DA_ERR_BAD_ARGUMENT;
        if (option != DA_OPTION_FALLBACK_FORMAT || size != sizeof(std::uint16_t)) return DA_ERR_BAD_OPTION;
        std::uint16_t format;
        std::memcpy(&format, value, sizeof format);
        if (format != DA_FORMAT_NONE && format != DA_FORMAT_STRINGS) return DA_ERR_BAD_OPTION;
        doc->fallback = format;
        return DA_OK;
    });
}

std::int32_t TAOpenText(DAHANDLE document, TAHANDLE* text) {
    return in_kit([&](Kit& k) -> std::int32_t {
        Document* doc = find_document(k, document);
        if (!doc) return DA_ERR_BAD_HANDLE;
        if (!text) return DA_ERR_BAD_ARGUMENT;
        *text = DA_INVALID_HANDLE;
        auto opened = std::make_unique<Text>();
        opened->document = document;
        const std::uint16_t fallback = doc->untyped_name ? DA_FORMAT_NONE : doc->fallback;
        std::int32_t result =
            convkit::convert_document(doc->bytes.view(), doc->bytes.truncated(), doc->format, fallback, opened->text);
        if (result != DA_OK) return result;
        TAHANDLE handle = ++k.last_handle;
        k.texts.emplace(handle, std::move(opened));
        *text = handle;
        return DA_OK;
    });
}

std::int32_t TAReadFirst(TAHANDLE text, unsigned char* buffer, std::uint32_t size, std::uint32_t* count) {
    return read_piece(text, buffer, size, count, true);
}

std::int32_t TAReadNext(TAHANDLE text, unsigned char* buffer, std::uint32_t size, std::uint32_t* count) {
    return read_piece(text, buffer, size, count, false);
}

std::int32_t TACloseText(TAHANDLE text) {
    return in_kit([&](Kit& k) -> std::int32_t { return k.texts.erase(text) ? DA_OK : DA_ERR_BAD_HANDLE; });
}

std::int32_t DACloseDocument(DAHANDLE document) {
    return in_kit([&](Kit& k) -> std::int32_t {
        auto found = k.documents.find(document);
        if (found == k.documents.end()) return DA_ERR_BAD_HANDLE;
        auto* header = static_cast<RIO_HEADER*>(found->second->io);
        k.documents.erase(found);
        std::erase_if(k.texts, [&](const auto& entry) { return entry.second->document == document; });
        if (header->close) header->close(header);
        return DA_OK;
    });
}
