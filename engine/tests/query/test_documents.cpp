#include "test_documents.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "ksd_idx.h"

namespace querytest {

namespace {

std::vector<IDXWORDITEMSTRUCT> items(const std::string& words) {
    std::vector<IDXWORDITEMSTRUCT> out;
    std::istringstream in(words);
    std::string w;
    while (in >> w) {
        IDXWORDITEMSTRUCT item{};
        item.length = static_cast<std::uint32_t>(std::min<std::size_t>(w.size(), 99));
        std::memcpy(item.text, w.data(), item.length);
        out.push_back(item);
    }
    return out;
}

}  // namespace

std::vector<unsigned char> opaque_for(const std::string& name) {
    const std::string handle = "obj:" + name;
    const std::string areas[] = {name, "", "", "", ""};  // title, subject, author, location, text
    KSDOPAQUEDATA header{};
    header.objectHandleLength = static_cast<std::uint32_t>(handle.size());
    header.titleLength = static_cast<std::uint32_t>(name.size() + 1);
    header.subjectLength = header.authorLength = header.locationLength = header.textLength = 1;
    std::vector<unsigned char> out(sizeof header);
    std::memcpy(out.data(), &header, sizeof header);
    out.insert(out.end(), handle.begin(), handle.end());
    for (const std::string& a : areas) {
        out.insert(out.end(), a.begin(), a.end());
        out.push_back(0);
    }
    return out;
}

std::string title_of(const unsigned char* opaque, std::size_t length) {
    if (length < sizeof(KSDOPAQUEDATA)) return "<short>";
    const auto* o = reinterpret_cast<const KSDOPAQUEDATA*>(opaque);
    return KsdOpaqueTitle(o);
}

bool add_document(void* handle, const test_document& d) {
    const std::vector<unsigned char> opaque = opaque_for(d.name);
    if (IdxDocumentStart(handle, d.time, reinterpret_cast<const KSDOPAQUEDATA*>(opaque.data())) != 1) return false;
    for (const auto& [name, words] : d.fields) {
        std::vector<IDXWORDITEMSTRUCT> w = items(words);
        if (IdxDocumentAddAttribute(handle, name.c_str(), w.data(), static_cast<std::uint32_t>(w.size())) != 1)
            return false;
        w = items(words);
        if (IdxDocumentAddWordStream(handle, w.data(), static_cast<std::uint32_t>(w.size())) != 1) return false;
    }
    std::vector<IDXWORDITEMSTRUCT> body = items(d.body);
    return IdxDocumentAddWordStream(handle, body.data(), static_cast<std::uint32_t>(body.size())) == 1 &&
           IdxDocumentEnd(handle) == 1;
}

}  // namespace querytest
