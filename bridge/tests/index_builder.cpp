#include "index_builder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "ksd_cmn.h"
#include "ksd_idx.h"
#include "temp_home.h"

namespace testsupport {

namespace {

std::vector<IDXWORDITEMSTRUCT> Words(const std::string& text) {
    std::vector<IDXWORDITEMSTRUCT> items;
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        IDXWORDITEMSTRUCT item{};
        const std::size_t length = std::min<std::size_t>(word.size(), sizeof item.text - 1);
        std::memcpy(item.text, word.data(), length);
        item.length = static_cast<std::uint32_t>(length);
        items.push_back(item);
    }
    return items;
}

// The stored data: header, then handle, title, subject, author, location
// and text areas, each string with its terminating 0 (an empty one has
// length 0).
std::vector<std::uint32_t> Opaque(const IndexDocument& document) {
    auto area = [](const std::string& text) { return text.empty() ? 0u : static_cast<std::uint32_t>(text.size() + 1); };
    KSDOPAQUEDATA header{};
    header.agentType = document.agentType;
    header.objectHandleLength = static_cast<std::uint32_t>(document.handle.size() + 1);
    header.titleLength = area(document.title);
    header.subjectLength = area(document.subject);
    header.authorLength = area(document.author);
    header.locationLength = area(document.location);
    header.textLength = area(document.text);
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    bytes.append(document.handle).push_back('\0');
    for (const std::string* text : {&document.title, &document.subject, &document.author, &document.location,
                                    &document.text})
        if (!text->empty()) bytes.append(*text).push_back('\0');
    std::vector<std::uint32_t> storage((bytes.size() + 3) / 4);
    std::memcpy(storage.data(), bytes.data(), bytes.size());
    return storage;
}

std::string IdxKey() { return std::string(KSD_ROOT_KEY) + "\\" + IDX_REG_SUBKEY; }

// The files of the directory that are not empty, whose name begins with
// `prefix` and has no suffix: the postings files ("ind_"), the data records
// ("dat_").
std::vector<std::filesystem::path> MainFiles(const std::filesystem::path& dir, const std::string& prefix) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix) && !entry.path().has_extension() && entry.file_size() > 0)
            files.push_back(entry.path());
    }
    return files;
}

}  // namespace

bool BuildIndex(const std::string& dir, const std::vector<IndexDocument>& documents) {
    const std::string key = IdxKey();
    const std::string build = dir + "/build";
    const std::string search = dir + "/search";
    std::filesystem::create_directories(build);
    std::filesystem::create_directories(search);
    SetRegValue(key.c_str(), IDX_REG_INDEX_LOCATION, build);
    SetRegValue(key.c_str(), IDX_REG_SEARCH_LOCATION, search);

    void* index = IdxOpen(IDX_TYPE_INDEX, IDX_CREATE_ALWAYS);
    if (!index) return false;
    bool ok = true;
    // As the indexer does: an attribute's words go into the plain text too.
    auto attribute = [&](const char* name, const std::string& text) {
        std::vector<IDXWORDITEMSTRUCT> words = Words(text);
        if (words.empty()) return;
        ok = ok && IdxDocumentAddAttribute(index, name, words.data(), words.size());
        words = Words(text);
        ok = ok && IdxDocumentAddWordStream(index, words.data(), words.size());
    };
    for (const IndexDocument& document : documents) {
        const std::vector<std::uint32_t> opaque = Opaque(document);
        ok = ok && IdxDocumentStart(index, document.time, reinterpret_cast<const KSDOPAQUEDATA*>(opaque.data()));
        attribute("title", document.title);
        std::vector<IDXWORDITEMSTRUCT> body = Words(document.body);
        if (!body.empty()) ok = ok && IdxDocumentAddWordStream(index, body.data(), body.size());
        char tag[16];
        std::snprintf(tag, sizeof tag, "xx%x", document.agentType);
        attribute("ksda", tag);
        ok = ok && IdxDocumentEnd(index);
    }
    ok = IdxClose(index) && ok;
    return ok && IdxUpdate();
}

std::filesystem::path SearchableIndexDir() {
    std::string dir;
    GetRegValue(IdxKey().c_str(), IDX_REG_SEARCH_LOCATION, dir);
    return dir;
}

void Spoil(const std::filesystem::path& dir, Damage damage) {
    switch (damage) {
        case Damage::missingIndexFile: std::filesystem::remove(MainFiles(dir, "ind_").front()); break;
        case Damage::garbageParameterFile:
            write_file((dir / "dataset").string(), "\x01\x02 not:a:parameter\nfile\n");
            break;
        case Damage::truncatedPostings:
        case Damage::truncatedRecords:
            for (const std::filesystem::path& file : MainFiles(dir, damage == Damage::truncatedPostings ? "ind_" : "dat_"))
                std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
            break;
    }
}

}  // namespace testsupport
