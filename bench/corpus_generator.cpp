#include "corpus_generator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <unordered_set>

#include "ksd_cmn.h"

namespace corpus {

namespace {

constexpr const char* kOnsets[] = {"b", "c", "d", "f", "g", "h", "j", "k", "l", "m", "n", "p", "r", "s", "t", "v",
                                   "w", "z", "br", "ch", "cl", "dr", "fl", "gr", "pl", "pr", "sh", "st", "th", "tr"};
constexpr const char* kVowels[] = {"a", "e", "i", "o", "u", "ai", "ea", "ou", "\xE9", "y"};
constexpr const char* kCodas[] = {"", "", "n", "r", "s", "t", "l", "m", "nd", "st", "ck", "x"};

template <std::size_t N>
const char* pick(const char* const (&table)[N], std::uint64_t& bits) {
    const char* s = table[bits % N];
    bits /= N;
    return s;
}

std::vector<IDXWORDITEMSTRUCT> to_items(const std::vector<std::string>& words, std::size_t from, std::size_t count) {
    std::vector<IDXWORDITEMSTRUCT> items(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& w = words[from + i];
        const std::size_t n = std::min(w.size(), sizeof items[i].text - 1);
        items[i].reserved = 0;
        items[i].length = static_cast<std::uint32_t>(n);
        std::memcpy(items[i].text, w.data(), n);
        items[i].text[n] = 0;
    }
    return items;
}

}  // namespace

Generator::Generator(const Options& options) : options_(options), random_(options.seed) {
    // Pronounceable, distinct words of one to four syllables; about one in
    // ten carries an accented vowel (Windows-1252).
    std::mt19937_64 words(options.seed * 7919 + 17);
    std::unordered_set<std::string> seen;
    vocabulary_.reserve(options.vocabulary);
    while (vocabulary_.size() < options.vocabulary) {
        std::uint64_t bits = words();
        const int syllables = 1 + static_cast<int>(bits % 4);
        bits /= 4;
        std::string w;
        for (int s = 0; s < syllables; ++s) {
            w += pick(kOnsets, bits);
            w += pick(kVowels, bits);
        }
        w += pick(kCodas, bits);
        if (w.size() >= 3 && seen.insert(w).second) vocabulary_.push_back(w);
    }
    // Short words are the frequent ones.
    std::stable_sort(vocabulary_.begin(), vocabulary_.end(),
                     [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    cumulative_.resize(vocabulary_.size());
    double total = 0;
    for (std::size_t r = 0; r < vocabulary_.size(); ++r) {
        total += 1.0 / std::pow(static_cast<double>(r + 1), options.zipf_exponent);
        cumulative_[r] = total;
    }
    for (double& c : cumulative_) c /= total;
}

std::uint32_t Generator::draw() {
    const double u = std::uniform_real_distribution<double>(0.0, 1.0)(random_);
    auto at = std::lower_bound(cumulative_.begin(), cumulative_.end(), u);
    if (at == cumulative_.end()) --at;
    return static_cast<std::uint32_t>(at - cumulative_.begin());
}

std::string Generator::occurrence(std::uint32_t rank) {
    std::string w = vocabulary_[rank];
    if (random_() % 100 < options_.capitalised_percent) w[0] = static_cast<char>(w[0] - 'a' + 'A');
    return w;
}

void Generator::next(Document* doc) {
    doc->title.clear();
    doc->author.clear();
    doc->body.clear();
    const int title_words = 2 + static_cast<int>(random_() % 6);
    for (int i = 0; i < title_words; ++i) doc->title.push_back(occurrence(draw()));
    doc->author = {occurrence(draw()), occurrence(draw())};
    doc->author[0][0] = static_cast<char>(std::toupper(static_cast<unsigned char>(doc->author[0][0])));
    for (std::uint32_t i = 0; i < options_.body_words; ++i) doc->body.push_back(occurrence(draw()));
    const std::int64_t day = options_.first_day + static_cast<std::int64_t>(random_() % options_.days);
    doc->time = static_cast<std::int32_t>(day * 86400 + 43200);
    doc->location = "/home/user/documents/" + doc->title.front() + "-" + std::to_string(documents_++) + ".txt";
}

void prepare(const Document& doc, Prepared* out) {
    std::string title, author;
    for (const auto& w : doc.title) title += (title.empty() ? "" : " ") + w;
    for (const auto& w : doc.author) author += (author.empty() ? "" : " ") + w;
    const std::string text = [&] {
        std::string t;
        for (std::size_t i = 0; i < doc.body.size() && t.size() < 200; ++i) t += doc.body[i] + " ";
        return t;
    }();
    KSDOPAQUEDATA header{};
    header.agentType = 0;
    header.objectHandleLength = static_cast<std::uint32_t>(doc.location.size());
    header.titleLength = static_cast<std::uint32_t>(title.size() + 1);
    header.subjectLength = 1;
    header.authorLength = static_cast<std::uint32_t>(author.size() + 1);
    header.locationLength = static_cast<std::uint32_t>(doc.location.size() + 1);
    header.textLength = static_cast<std::uint32_t>(text.size() + 1);
    out->record.assign(reinterpret_cast<const char*>(&header), sizeof header);
    out->record += doc.location;
    static const std::string none;
    const std::string* areas[] = {&title, &none, &author, &doc.location, &text};
    for (const std::string* area : areas) {
        out->record += *area;
        out->record += '\0';
    }
    out->time = doc.time;
    out->attributes.clear();
    auto attribute = [&](const char* name, const std::vector<std::string>& words) {
        out->attributes.push_back({name, to_items(words, 0, words.size()), to_items(words, 0, words.size())});
    };
    attribute("title", doc.title);
    attribute("author", doc.author);
    attribute("ksda", {"file"});
    out->body = to_items(doc.body, 0, doc.body.size());
    out->words = static_cast<long>(out->body.size());
    for (const auto& a : out->attributes) out->words += 2 * static_cast<long>(a.items.size());
}

long feed(void* handle, Prepared* doc) {
    if (!IdxDocumentStart(handle, doc->time, reinterpret_cast<const KSDOPAQUEDATA*>(doc->record.data()))) return -1;
    long handed = 0;
    for (auto& a : doc->attributes) {
        const auto n = static_cast<std::uint32_t>(a.items.size());
        if (!IdxDocumentAddAttribute(handle, a.name, a.items.data(), n)) return -1;
        if (!IdxDocumentAddWordStream(handle, a.text.data(), n)) return -1;
        handed += 2 * n;
    }
    for (std::size_t from = 0; from < doc->body.size(); from += 128) {
        const std::size_t n = std::min<std::size_t>(128, doc->body.size() - from);
        if (!IdxDocumentAddWordStream(handle, doc->body.data() + from, static_cast<std::uint32_t>(n))) return -1;
        handed += static_cast<long>(n);
    }
    if (!IdxDocumentEnd(handle)) return -1;
    return handed;
}

long add_document(void* handle, const Document& doc) {
    Prepared prepared;
    prepare(doc, &prepared);
    return feed(handle, &prepared);
}

bool build_searchable_index(const std::string& dir, long documents) {
    const std::string key = std::string(KSD_ROOT_KEY) + "\\" + IDX_REG_SUBKEY;
    std::filesystem::create_directories(dir + "/build");
    std::filesystem::create_directories(dir + "/search");
    SetRegValue(key.c_str(), IDX_REG_INDEX_LOCATION, dir + "/build");
    SetRegValue(key.c_str(), IDX_REG_SEARCH_LOCATION, dir + "/search");
    Generator generator;
    Document document;
    void* handle = IdxOpen(IDX_TYPE_INDEX, IDX_CREATE_ALWAYS);
    if (!handle) return false;
    for (long i = 0; i < documents; ++i) {
        generator.next(&document);
        if (add_document(handle, document) < 0) return false;
    }
    return IdxClose(handle) && IdxUpdate();
}

}  // namespace corpus
