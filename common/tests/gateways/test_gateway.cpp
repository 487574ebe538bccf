// A gateway for tests: two sources, a fixed set of three results for every
// search, and a record of the calls it receives. When $ORVANE_GATEWAY_RECORD
// names a file, each call appends one line to it:
//   start<TAB>query<TAB>ranking   run<TAB>handle text   setup<TAB>text   deinit
// A query containing "connectfail" or "timeout" is refused with the
// gateway codes for a failed or timed-out connection; a handle text
// beginning with "fail" makes runObject answer 2 (file not found).
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "ksd_gateway.h"
#include "ksd_idx.h"
#include "platform/icons.h"

namespace {

constexpr std::uint32_t kBufferTooSmall = 122;
constexpr std::uint32_t kInvalidHandle = 6;
constexpr std::uint32_t kNoMoreItems = 259;
constexpr std::uint32_t kSearchTag = 0x6A7E5EA7;

struct Result {
    std::int32_t score;
    const char* title;
    const char* author;
    const char* location;
    const char* handle;
};

// Scores are not in rank order, so that the window's own sort shows.
constexpr Result kResults[] = {
    {20, "Gateway harbour report", "Ines Okafor", "https://example.net/harbour", "net:harbour"},
    {35, "Gateway lighthouse survey", "Tom Berg", "https://example.net/lighthouse", "net:lighthouse"},
    {10, "Gateway tide almanac", "Ana Silva", "https://example.net/tides", "net:tides"},
};
constexpr std::uint32_t kResultCount = sizeof kResults / sizeof kResults[0];

const GATEWAY_SOURCE kSources[] = {{1, "News"}, {2, "Web archive"}};

struct Search {
    std::uint32_t tag;
    std::uint32_t next;
};

void Record(std::string_view line) {
    if (const char* file = std::getenv("ORVANE_GATEWAY_RECORD")) std::ofstream(file, std::ios::app) << line << "\n";
}

std::string HandleText(const OBJECT_HANDLE* object) {
    return {reinterpret_cast<const char*>(object->data), strnlen(reinterpret_cast<const char*>(object->data), object->length)};
}

// The KSDSEARCHRESULT header, then KSDOPAQUEDATA and its areas.
std::vector<unsigned char> RecordOf(const Result& result) {
    const std::string texts[] = {result.title, "Internet result", result.author, result.location,
                                 std::string("Summary of ") + result.title};
    KSDOPAQUEDATA header{};
    header.agentType = 0;
    // The header's last field is the object handle's length; its bytes follow.
    const std::string handle = result.handle;
    header.objectHandleLength = static_cast<std::uint32_t>(handle.size() + 1);
    std::uint32_t* lengths[] = {&header.titleLength, &header.subjectLength, &header.authorLength,
                                &header.locationLength, &header.textLength};
    for (int i = 0; i < 5; ++i) *lengths[i] = static_cast<std::uint32_t>(texts[i].size() + 1);

    std::vector<unsigned char> record(8);
    const std::int32_t date = 852076800;  // 1 January 1997
    std::memcpy(record.data(), &result.score, 4);
    std::memcpy(record.data() + 4, &date, 4);
    record.insert(record.end(), reinterpret_cast<unsigned char*>(&header),
                  reinterpret_cast<unsigned char*>(&header) + sizeof header);
    record.insert(record.end(), handle.c_str(), handle.c_str() + handle.size() + 1);
    for (const std::string& text : texts) record.insert(record.end(), text.c_str(), text.c_str() + text.size() + 1);
    return record;
}

Search* Live(void* handle) {
    auto* search = static_cast<Search*>(handle);
    return search && search->tag == kSearchTag ? search : nullptr;
}

std::uint32_t StartSearch(void** handle, const char* query, const char* ranking, std::uint32_t* total) {
    Record(std::string("start\t") + (query ? query : "") + "\t" + (ranking ? ranking : ""));
    *handle = nullptr;
    *total = 0;
    const std::string_view text = query ? query : "";
    if (text.find("connectfail") != std::string_view::npos) return GATEWAY_E_CONNECT;
    if (text.find("timeout") != std::string_view::npos) return GATEWAY_E_TIMEOUT;
    *handle = new Search{kSearchTag, 0};
    *total = kResultCount;
    return 0;
}

std::uint32_t GetSearchResults(void* handle, void* buffer, std::uint32_t size, std::uint32_t* needed) {
    Search* search = Live(handle);
    if (!search) return kInvalidHandle;
    if (search->next >= kResultCount) return kNoMoreItems;
    const std::vector<unsigned char> record = RecordOf(kResults[search->next]);
    *needed = static_cast<std::uint32_t>(record.size());
    if (!buffer || size < record.size()) return kBufferTooSmall;
    std::memcpy(buffer, record.data(), record.size());
    ++search->next;
    return 0;
}

std::uint32_t EndSearch(void* handle) {
    Search* search = Live(handle);
    if (!search) return kInvalidHandle;
    search->tag = 0;
    delete search;
    return 0;
}

std::uint32_t GetDisplayInfo(const OBJECT_HANDLE*, int* small, int* large) {
    *small = *large = plat::icon_index("text-html");
    return 0;
}

std::uint32_t RunObject(const OBJECT_HANDLE* object) {
    const std::string text = HandleText(object);
    Record("run\t" + text);
    return text.starts_with("fail") ? 2 : 0;
}

std::uint32_t GetAttributeNames(unsigned char* buffer, std::uint32_t size, std::uint32_t* needed,
                                std::uint32_t* count) {
    const std::vector<std::string> names = {"Headline", "site", "title"};
    *needed = AgentTextBufferSize(names);
    *count = static_cast<std::uint32_t>(names.size());
    return WriteAgentTextBuffer(names, buffer, size) ? 0 : kBufferTooSmall;
}

std::uint32_t Setup(void*, const char* setupText, std::uint32_t* value) {
    Record(std::string("setup\t") + (setupText ? setupText : ""));
    *value = 1;
    return 0;
}

std::uint32_t GetSources(unsigned char* buffer, std::uint32_t size, std::uint32_t* needed, std::uint32_t* count) {
    *needed = sizeof kSources;
    *count = 0;
    if (!buffer || size < sizeof kSources) return kBufferTooSmall;
    std::memcpy(buffer, kSources, sizeof kSources);
    *count = sizeof kSources / sizeof kSources[0];
    return 0;
}

std::uint32_t Deinit() {
    Record("deinit");
    return 0;
}

GATEWAY_VECTORS g_vectors = {
    StartSearch, GetSearchResults, EndSearch, {}, GetDisplayInfo, RunObject, GetAttributeNames, Setup, GetSources,
    nullptr, Deinit,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) std::uint32_t initGateway(const char*, const char*,
                                                                           GATEWAY_VECTORS** vectors) {
    *vectors = &g_vectors;
    return 0;
}
