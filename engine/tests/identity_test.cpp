// The files an index build writes are a fixed function of its input: a
// fixed corpus, fed through the Idx calls with every flush, merge,
// propagation and data consolidation, must give byte for byte the files it
// gave when these values were taken. A change of the writers' speed must
// never change what they write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "IDX.h"
#include "idx_fixture.h"

namespace {

// FNV-1a, 64 bits.
struct Fnv {
    std::uint64_t value = 0xCBF29CE484222325ull;
    void add(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) value = (value ^ p[i]) * 0x100000001B3ull;
    }
    void add(const std::string& s) { add(s.data(), s.size() + 1); }
};

// Every file of the directory, by name: its name, size and bytes.
std::uint64_t directory_hash(const std::string& dir, std::string* listing) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    Fnv all;
    for (const auto& path : files) {
        const std::string content = testsupport::read_file(path.string());
        Fnv one;
        one.add(content.data(), content.size());
        all.add(path.filename().string());
        all.add(content);
        char line[160];
        std::snprintf(line, sizeof line, "%-10s %10zu %016llx\n", path.filename().c_str(), content.size(),
                      static_cast<unsigned long long>(one.value));
        *listing += line;
    }
    return all.value;
}

// A corpus drawn from the raw output of a fixed generator (no library
// distributions, whose results may differ between implementations): words of
// one to four syllables, some with accented letters (Windows-1252), some
// capitalised or in capitals, a few that do not begin with a word character
// or that fill the whole 99 bytes of an item; now and then a document over
// 16384 words, a gap of many days, or a long document record.
class Corpus {
public:
    Corpus() {
        static const char* const onsets[] = {"b", "c", "d", "f", "g", "l", "m", "n", "p", "r", "s", "t", "v", "st", "tr", "\xC9"};
        static const char* const vowels[] = {"a", "e", "i", "o", "u", "ou", "\xE9", "\xE0", "y", "\xF6"};
        static const char* const codas[] = {"", "", "n", "r", "s", "t", "x", "'s"};
        while (vocabulary_.size() < 12000) {
            std::uint64_t bits = random_();
            std::string w;
            for (int s = 0, n = 1 + static_cast<int>(bits % 4); s < n; ++s) {
                bits /= 4;
                w += onsets[bits % 16];
                bits /= 16;
                w += vowels[bits % 10];
            }
            w += codas[(bits / 10) % 8];
            vocabulary_.push_back(w);
        }
        vocabulary_.push_back(std::string(99, 'q'));
        vocabulary_.push_back("-dash");
        vocabulary_.push_back("2024");
    }

    // A word; low ranks are the frequent ones.
    std::string word() {
        const std::uint64_t r = random_();
        const auto limit = 1 + (r & 0xFFFFFFFF) % vocabulary_.size();
        std::string w = vocabulary_[(r >> 32) % limit];
        const std::uint64_t form = random_() % 100;
        if (form < 8)
            w[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(w[0])));
        else if (form < 10)
            for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return w;
    }

    std::vector<std::string> words(std::size_t n) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < n; ++i) out.push_back(word());
        return out;
    }

    std::uint64_t next() { return random_(); }

private:
    std::mt19937_64 random_{20240611};
    std::vector<std::string> vocabulary_;
};

// Feeds `documents` documents to a new build index as the indexer does.
void build(Corpus* corpus, int documents) {
    void* handle = IdxOpen(IDX_TYPE_INDEX, IDX_CREATE_ALWAYS);
    ASSERT_NE(handle, nullptr);
    int day = 9000;
    for (int d = 0; d < documents; ++d) {
        const std::uint64_t r = corpus->next();
        day += r % 50 == 0 ? 40 : static_cast<int>(r % 3);
        const std::vector<std::string> title = corpus->words(1 + r % 6);
        const std::vector<std::string> author = corpus->words(1 + (r >> 8) % 2);
        const std::string text = std::string((r >> 16) % 7 == 0 ? 700 : (r >> 16) % 90, 't');
        const auto record = enginetest::opaque(title[0], "/docs/" + std::to_string(d), 0, "", author[0], text);
        ASSERT_EQ(IdxDocumentStart(handle, enginetest::noon_of_day(day), enginetest::as_opaque(record)), 1);
        for (const auto& [name, words] : {std::pair{"Title", title}, std::pair{"author", author}}) {
            auto items = enginetest::items(words);
            const auto n = static_cast<std::uint32_t>(items.size());
            ASSERT_EQ(IdxDocumentAddAttribute(handle, name, items.data(), n), 1);
            ASSERT_EQ(IdxDocumentAddWordStream(handle, items.data(), n), 1);  // folded by the attribute call
        }
        auto tag = enginetest::items({"file"});
        ASSERT_EQ(IdxDocumentAddAttribute(handle, "ksda", tag.data(), 1), 1);
        const std::size_t length = (r >> 24) % 400 == 0 ? 17000 : 150 + (r >> 24) % 300;
        auto body = enginetest::items(corpus->words(length));
        for (std::size_t at = 0; at < body.size(); at += 128) {
            const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(128, body.size() - at));
            ASSERT_EQ(IdxDocumentAddWordStream(handle, body.data() + at, n), 1);
        }
        ASSERT_NE(IdxDocumentEnd(handle), 0);
    }
    ASSERT_EQ(IdxClose(handle), 1);
}

struct Layout {
    const char* name;
    const char* tiers;    // WX7_NTIERS
    const char* buckets;  // WX7_NBUCKETS
    const char* data;     // WX7_NDATA
    int documents;
    std::uint64_t hash;
};

void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }

class OutputIdentity : public ::testing::TestWithParam<Layout> {};

TEST_P(OutputIdentity, FilesOfAFixedCorpusNeverChange) {
    const Layout& layout = GetParam();
    enginetest::Directories dirs;
    setenv("WX7_NTIERS", layout.tiers, 1);
    setenv("WX7_NBUCKETS", layout.buckets, 1);
    setenv("WX7_NDATA", layout.data, 1);
    Corpus corpus;
    build(&corpus, layout.documents);
    unsetenv("WX7_NTIERS");
    unsetenv("WX7_NBUCKETS");
    unsetenv("WX7_NDATA");
    std::string listing;
    const std::uint64_t hash = directory_hash(dirs.build, &listing);
    EXPECT_EQ(hash, layout.hash) << "0x" << std::hex << hash << "\n" << listing;
}

// Four tiers and four data entries: plain and merge-way flushes, a
// propagation that finds nothing to merge, one that merges every tier into
// tier 0, data files rewritten and consolidated. Six tiers of six slots:
// a first flush and the closing commit over five word buckets.
INSTANTIATE_TEST_SUITE_P(Layouts, OutputIdentity,
                         ::testing::Values(Layout{"FourTiers", "4", "4", "4", 4300, 0xf6b00e457984ca8dull},
                                           Layout{"SixTiers", "6", "6", "20", 1200, 0x1a0e6ffc9bd7ff95ull}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
