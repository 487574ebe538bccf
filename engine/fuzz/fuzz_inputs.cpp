#include "fuzz_inputs.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "QTREE.h"
#include "ksd_idxquery.h"
#include "test_index.h"
#include "test_readers.h"

namespace queryfuzz {

namespace {

[[noreturn]] void broken() { std::abort(); }

void check(const qtree_node* n, const qtree_node* parent, int depth) {
    if (n->parent != parent || depth > 400) broken();
    const qtree_node* last = nullptr;
    for (const qtree_node* c = n->child; c; c = c->next) {
        check(c, n, depth + 1);
        last = c;
    }
    if (last != n->last) broken();
}

const std::map<std::string, std::uint32_t>& vocabulary() {
    static const std::map<std::string, std::uint32_t> words = {
        {"ABC", 3}, {"abc", 9}, {"abcd", 4}, {"abcde", 1}, {"abd", 2}, {"fox", 5}, {"foxes", 7}, {"zzz", 1},
    };
    return words;
}

querytest::test_index* g_index = nullptr;

}  // namespace

void parse_one(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    static CTYPE8_VECTORS chars = [] {
        CTYPE8_VECTORS c{};
        if (!GetCtype8Pointers(&c)) broken();
        return c;
    }();
    const std::uint32_t error_size = data[0] % 64;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<char> error(error_size + 1, '#');
    std::int32_t limit = -1;
    qtree_ptr tree = qtree_parse(
        [](const char* prefix) { return std::make_unique<querytest::vocabulary_reader>(vocabulary(), prefix); },
        chars, text.c_str(), error_size ? error.data() : nullptr, error_size, &limit);
    if (error[error_size] != '#') broken();
    if (error_size && std::memchr(error.data(), 0, error_size) == nullptr) broken();
    if (!tree) {
        if (limit != 0 || (error_size > 1 && error[0] == 0)) broken();
        return;
    }
    if (limit < 0 || tree->root->kind != QT_ROOT || !tree->root->child || tree->root->child->next) broken();
    check(tree->root, nullptr, 0);
}

void search_setup() {
    if (g_index) return;
    g_index = new querytest::test_index;
    std::atexit([] {
        delete g_index;
        g_index = nullptr;
    });
    g_index->build({
        {"d1", "the quick brown fox jumps over the lazy dog", {{"title", "Fox Tales"}}},
        {"d2", "a lazy brown dog sleeps in the sun", {{"author", "Brown"}}, 900000000},
        {"d3", "quick quick fox and the abc of foxes", {{"title", "Quick"}}, 0x7FFF0000},
        {"d4", "caf\xe9 na\xefve r\xe9sum\xe9 \xc9t\xe9", {}, 86400},
    });
}

void search_one(const std::uint8_t* data, std::size_t size) {
    search_setup();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\n');
    const std::string query = input.substr(0, split).c_str();
    const std::string ranking = split == std::string::npos ? "" : input.substr(split + 1).c_str();
    void* handle = nullptr;
    std::uint32_t total = 0;
    if (IdxStartSearch(&handle, query.c_str(), ranking.c_str(), &total) != 0) {
        if (handle) broken();
        return;
    }
    std::vector<unsigned char> buffer(64);
    for (std::uint32_t rc = 0; rc != 259;) {
        std::uint32_t needed = 0;
        rc = IdxGetSearchResult(handle, reinterpret_cast<KSDSEARCHRESULT*>(buffer.data()),
                                static_cast<std::uint32_t>(buffer.size()), &needed);
        if (rc == 122) {
            if (needed <= buffer.size()) broken();
            buffer.resize(needed);
        } else if (rc != 0 && rc != 259) {
            broken();
        }
    }
    std::uint32_t count = 0;
    if (IdxSearchEnumHitWords(handle, nullptr, 0, &count) != 122) broken();
    std::vector<IDXHITWORDSSTRUCT> terms(count + 1);
    if (IdxSearchEnumHitWords(handle, terms.data(), count, &count) != 0) broken();
    if (IdxEndSearch(handle) != 0) broken();
}

}  // namespace queryfuzz
