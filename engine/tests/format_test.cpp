// Byte formats of the index files: numbers, slots, samples, merges, data
// records, steps and checkpoints, location maps.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "datafile.h"
#include "indint.h"
#include "iswf.h"
#include "locmap.h"
#include "merge.h"
#include "platform/exceptions.h"
#include "subiswf.h"
#include "temp_home.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes file_bytes(const std::string& path) {
    std::string text = testsupport::read_file(path);
    return Bytes(text.begin(), text.end());
}

struct SlotPaths {
    std::string path[4];
    explicit SlotPaths(const std::string& base) {
        for (int k = 0; k < 4; ++k) path[k] = base + WX7_SLOT_SUFFIX[k];
    }
};

struct Word {
    std::string text;
    std::vector<std::uint32_t> locations;
};

void write_slot(const SlotPaths& slot, const std::vector<Word>& words, int budget = WX7_SAMPLE_BUDGET) {
    wx7_slot_writer* w = wx7_slot_writer_open(slot.path, budget);
    for (const auto& word : words) {
        wx7_slot_writer_start(w, word.text, word.locations.front());
        for (std::size_t i = 1; i < word.locations.size(); ++i) wx7_slot_writer_add(w, word.locations[i]);
    }
    ASSERT_EQ(wx7_slot_writer_end(w), 0);
}

std::vector<Word> read_words(const std::string& path) {
    std::vector<Word> words;
    wx7_word_reader* r = wx7_word_reader_open_path(path);
    while (wx7_word_reader_next_word(r)) {
        Word word{std::string(r->text()), {r->value}};
        while (wx7_word_reader_next(r)) word.locations.push_back(r->value);
        words.push_back(word);
    }
    EXPECT_EQ(wx7_word_reader_close(r), 0);
    return words;
}

bool operator==(const Word& a, const Word& b) { return a.text == b.text && a.locations == b.locations; }

TEST(Numbers, VariableLengthEncodings) {
    struct Case {
        std::uint32_t value;
        Bytes bytes;
    } cases[] = {
        {0, {0x00}},           {5, {0x0A}},       {100, {0xC8}},       {127, {0xFE}},
        {128, {0x01, 0x01}},   {300, {0x59, 0x02}}, {16383, {0xFF, 0x7F}}, {16384, {0x01, 0x80, 0x01}},
        {0xFFFFFFFFu, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
    };
    for (const auto& c : cases) {
        unsigned char out[WX7_NUM_MAX];
        std::size_t n = wx7_num_encode(c.value, out);
        EXPECT_EQ(Bytes(out, out + n), c.bytes) << c.value;
        const unsigned char* p = c.bytes.data();
        EXPECT_EQ(wx7_num_decode(p, c.bytes.data() + c.bytes.size()), c.value);
        EXPECT_EQ(p, c.bytes.data() + c.bytes.size());
    }
}

TEST(Numbers, BrokenEncodingsAreRefused) {
    const Bytes cut = {0x01};                               // promises more bytes
    const Bytes too_long = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01};  // over 32 bits
    const Bytes over = {0xFF, 0xFF, 0xFF, 0xFF, 0x1F};       // 33 bits
    for (const Bytes& b : {cut, too_long, over}) {
        const unsigned char* p = b.data();
        EXPECT_EQ(wx7_num_decode(p, b.data() + b.size()), WX7_NUM_BROKEN);
    }
}

class SlotTest : public ::testing::Test {
protected:
    testsupport::TempHome home;
    SlotPaths slot{home.path("ind_Aa")};
};

TEST_F(SlotTest, SharedPrefixAndSingleLocationRecords) {
    write_slot(slot, {{"cat", {5}}, {"catalog", {7, 134, 262}}});
    // "cat": prefix 0, "cat", 0, location 5 = 10, end 0.
    // "catalog": prefix 3 + 1 = 4 (byte 8), "alog", 0, 7 = 14, +127 = 254, +128 = 01 01, end 0.
    const Bytes expected = {0x00, 'c', 'a', 't', 0x00, 10, 0x00, 0x08, 'a', 'l', 'o', 'g', 0x00, 14, 254, 0x01, 0x01, 0x00};
    EXPECT_EQ(file_bytes(slot.path[0]), expected);
    // Counts: the same words with their numbers of locations.
    const Bytes counts = {0x00, 'c', 'a', 't', 0x00, 2, 0x00, 0x08, 'a', 'l', 'o', 'g', 0x00, 6, 0x00};
    EXPECT_EQ(file_bytes(slot.path[2]), counts);
    EXPECT_TRUE(file_bytes(slot.path[1]).empty());
    EXPECT_TRUE(file_bytes(slot.path[3]).empty());
    EXPECT_EQ(read_words(slot.path[0]), (std::vector<Word>{{"cat", {5}}, {"catalog", {7, 134, 262}}}));
}

TEST_F(SlotTest, EmptySlotIsEmptyFile) {
    write_slot(slot, {});
    for (const auto& p : slot.path) EXPECT_TRUE(file_bytes(p).empty());
    EXPECT_TRUE(read_words(slot.path[0]).empty());
}

TEST_F(SlotTest, PostingSamplesFollowTheBudget) {
    // One word with 3000 locations: the word costs 30, each location 1, so
    // with a budget of 2000 the first sample falls on location index 1970.
    Word big{"zebra", {}};
    for (std::uint32_t i = 1; i <= 3000; ++i) big.locations.push_back(i * 3);
    write_slot(slot, {big});
    wx7_xstream_ptr samples(wx7_xfopen(slot.path[1], "rb"));
    wx7_sample entry;
    ASSERT_EQ(wx7_sample_read(samples.get(), &entry), 1);
    EXPECT_EQ(entry.text(), "zebra");
    EXPECT_EQ(entry.value, big.locations[1970]);
    // Right after that location's number: the record head (7 bytes), the first
    // location and 1970 one-byte differences.
    EXPECT_EQ(entry.offset, 7u + 1u + 1970u);
    // The next would fall 2000 locations later, past the list's end.
    EXPECT_EQ(wx7_sample_read(samples.get(), &entry), 0);
}

TEST_F(SlotTest, SamplesEnterTheListsInTheMiddle) {
    // Many words so that both budgets fire; every posting sample entered
    // must continue exactly the word's list after its location.
    std::vector<Word> words;
    for (int i = 0; i < 400; ++i) {
        char text[16];
        std::snprintf(text, sizeof text, "w%04d", i);
        Word w{text, {}};
        for (std::uint32_t k = 0; k < static_cast<std::uint32_t>(1 + i % 7); ++k) w.locations.push_back(1000 * (i + 1) + k * 10);
        words.push_back(w);
    }
    write_slot(slot, words, WX7_SAMPLE_BUDGET_TIER0);
    wx7_xstream_ptr samples(wx7_xfopen(slot.path[1], "rb"));
    wx7_sample entry;
    int entries = 0;
    while (wx7_sample_read(samples.get(), &entry)) {
        ++entries;
        wx7_word_reader* r = wx7_word_reader_open_path(slot.path[0]);
        wx7_word_reader_enter(r, entry);
        const Word* word = nullptr;
        for (const auto& w : words)
            if (w.text == entry.text()) word = &w;
        ASSERT_NE(word, nullptr);
        std::vector<std::uint32_t> rest;
        while (wx7_word_reader_next(r)) rest.push_back(r->value);
        auto at = std::find(word->locations.begin(), word->locations.end(), entry.value);
        ASSERT_NE(at, word->locations.end());
        EXPECT_EQ(rest, std::vector<std::uint32_t>(at + 1, word->locations.end()));
        // Reading on yields the next word of the file.
        if (word != &words.back()) {
            ASSERT_EQ(wx7_word_reader_next_word(r), 1);
            EXPECT_EQ(r->text(), (word + 1)->text);
        }
        wx7_word_reader_close(r);
    }
    EXPECT_GT(entries, 5);
    // Count samples point right after a count: the next byte ends the record.
    wx7_xstream_ptr counts(wx7_xfopen(slot.path[3], "rb"));
    int count_entries = 0;
    while (wx7_sample_read(counts.get(), &entry)) {
        ++count_entries;
        wx7_word_reader* r = wx7_word_reader_open_path(slot.path[2]);
        wx7_word_reader_enter(r, entry);
        EXPECT_EQ(wx7_word_reader_next(r), 0);
        for (std::size_t i = 0; i < words.size(); ++i)
            if (words[i].text == entry.text()) {
                EXPECT_EQ(entry.value, words[i].locations.size());
                if (i + 1 < words.size()) {
                    ASSERT_EQ(wx7_word_reader_next_word(r), 1);
                    EXPECT_EQ(r->text(), words[i + 1].text);
                }
            }
        wx7_word_reader_close(r);
    }
    // 400 words at 30 each against 2000: one entry every 67 words.
    EXPECT_EQ(count_entries, 5);
}

TEST_F(SlotTest, RestOfAListComesWholeAcrossBufferWindows) {
    // Differences of every encoded length, in a file too large to be mapped,
    // so that numbers straddle the 8192-byte windows.
    Word big{"a", {}};
    std::uint32_t at = 0;
    const std::uint32_t steps[] = {1, 200, 20000, 7, 130};
    for (std::uint32_t i = 0; i < 300000; ++i) {
        at += i % 1000 == 999 ? 2100000 : steps[i % 5];
        big.locations.push_back(at);
    }
    write_slot(slot, {big, Word{"b", {at + 5, at + 9}}});
    wx7_word_reader* r = wx7_word_reader_open(wx7_xfopen(slot.path[0], "rb"));
    ASSERT_FALSE(wx7_xwhole(r->stream));
    ASSERT_EQ(wx7_word_reader_next_word(r), 1);
    ASSERT_EQ(r->value, big.locations[0]);
    ASSERT_EQ(wx7_word_reader_next(r), 1);  // from the middle of the list on
    std::vector<std::uint32_t> rest;
    wx7_word_reader_rest(r, &rest);
    EXPECT_EQ(rest, std::vector<std::uint32_t>(big.locations.begin() + 1, big.locations.end()));
    EXPECT_EQ(r->value, big.locations.back());
    EXPECT_EQ(wx7_word_reader_next(r), 0);
    ASSERT_EQ(wx7_word_reader_next_word(r), 1);
    EXPECT_EQ(r->text(), "b");
    EXPECT_EQ(r->value, at + 5);
    EXPECT_EQ(wx7_word_reader_close(r), 0);
}

TEST_F(SlotTest, WriterRefusesWordsOutOfOrder) {
    wx7_slot_writer* w = wx7_slot_writer_open(slot.path, WX7_SAMPLE_BUDGET);
    wx7_slot_writer_start(w, "b", 1);
    EXPECT_THROW(wx7_slot_writer_start(w, "a", 2), plat::FileException);
    EXPECT_THROW(wx7_slot_writer_add(w, 1), plat::FileException);
    wx7_slot_writer_discard(w);
}

TEST_F(SlotTest, BrokenPostingsRaiseFileException) {
    const std::vector<std::string> broken = {
        std::string("\x00" "abc", 4),                 // word without its 0 byte
        std::string("\x00" "a\x00\x01", 4),           // location cut short
        std::string("\x00" "a\x00\x02\x00\x10" "b\x00\x02\x00", 11),  // prefix longer than the previous word
        std::string("\x00" "a\x00\x02\x02", 5),       // list without its end
    };
    for (const auto& content : broken) {
        testsupport::write_file(slot.path[0], content);
        wx7_word_reader* r = wx7_word_reader_open_path(slot.path[0]);
        EXPECT_THROW(
            {
                while (wx7_word_reader_next_word(r))
                    while (wx7_word_reader_next(r)) {
                    }
            },
            plat::FileException);
        wx7_word_reader_close(r);
    }
}

TEST_F(SlotTest, MergeYieldsUnionInByteOrder) {
    SlotPaths other(home.path("ind_Ba"));
    SlotPaths empty(home.path("ind_Ca"));
    SlotPaths out(home.path("ind_Da"));
    write_slot(slot, {{"apple", {1, 5}}, {"cherry", {3}}, {"\xE9t\xE9", {4}}});
    write_slot(other, {{"apple", {5, 9}}, {"banana", {2}}, {"cherry", {1, 7}}});
    write_slot(empty, {});
    wx7_merge_reader* m = wx7_merge_open({wx7_word_reader_open_path(slot.path[0]), wx7_word_reader_open_path(empty.path[0]),
                                          wx7_word_reader_open_path(other.path[0])});
    wx7_slot_writer* w = wx7_slot_writer_open(out.path, WX7_SAMPLE_BUDGET);
    wx7_merge_copy(m, w);
    ASSERT_EQ(wx7_slot_writer_end(w), 0);
    EXPECT_EQ(wx7_merge_close(m), 0);
    EXPECT_EQ(read_words(out.path[0]), (std::vector<Word>{{"apple", {1, 5, 9}},
                                                          {"banana", {2}},
                                                          {"cherry", {1, 3, 7}},
                                                          {"\xE9t\xE9", {4}}}));
}

TEST(DataRecords, SizesAndSteps) {
    EXPECT_EQ(wx7_record_size(20), 32u);
    EXPECT_EQ(wx7_record_size(4), 16u);
    EXPECT_EQ(wx7_record_size(0), 16u);
    EXPECT_EQ(wx7_record_size(5), 32u);
    struct Case {
        wx7_step step;
        bool fits;
    } cases[] = {
        {{1, 1, 0}, true},      {{16383, 31, 15}, true}, {{16384, 1, 0}, false}, {{5, 32, 0}, false},
        {{5, 1, 16}, false},    {{5, 1, -16}, true},     {{5, 1, -17}, false},   {{0, 1, 0}, false},
    };
    for (const auto& c : cases) {
        std::uint32_t raw = wx7_step_pack(c.step);
        EXPECT_EQ(raw != 0, c.fits) << c.step.location_diff << " " << c.step.units << " " << c.step.date_diff;
        wx7_step back{};
        if (c.fits) {
            ASSERT_TRUE(wx7_step_unpack(raw, &back));
            EXPECT_EQ(back.location_diff, c.step.location_diff);
            EXPECT_EQ(back.units, c.step.units);
            EXPECT_EQ(back.date_diff, c.step.date_diff);
        }
    }
    EXPECT_EQ(wx7_step_pack({3, 2, 1}), 3u | 2u << 14 | 17u << 19);
}

class DataFileTest : public ::testing::Test {
protected:
    testsupport::TempHome home;
    std::string path[3] = {home.path("dat_A"), home.path("dat_A.1"), home.path("dat_A.2")};

    struct Doc {
        std::uint32_t first;
        std::uint16_t date;
        std::string opaque;
    };

    void write(const std::vector<Doc>& docs) {
        wx7_data_writer* w = wx7_data_writer_open(wx7_wstream_ptr(wx7_wopen(path[0])), wx7_wstream_ptr(wx7_wopen(path[1])),
                                                  wx7_wstream_ptr(wx7_wopen(path[2])), {0, 0});
        for (const auto& d : docs)
            wx7_data_writer_append(w, d.first, d.date, reinterpret_cast<const unsigned char*>(d.opaque.data()),
                                   static_cast<std::uint32_t>(d.opaque.size()));
        wx7_data_writer_finish(w);
    }

    std::vector<wx7_checkpoint> checkpoints() {
        Bytes raw = file_bytes(path[2]);
        EXPECT_EQ(raw.size() % WX7_CHECKPOINT_BYTES, 0u);
        std::vector<wx7_checkpoint> out;
        for (std::size_t i = 0; i + WX7_CHECKPOINT_BYTES <= raw.size(); i += WX7_CHECKPOINT_BYTES)
            out.push_back(wx7_checkpoint_decode(raw.data() + i));
        return out;
    }

    std::vector<std::uint32_t> steps() {
        Bytes raw = file_bytes(path[1]);
        EXPECT_EQ(raw.size() % WX7_STEP_BYTES, 0u);
        std::vector<std::uint32_t> out;
        for (std::size_t i = 0; i + 3 <= raw.size(); i += 3) out.push_back(raw[i] | raw[i + 1] << 8 | raw[i + 2] << 16);
        return out;
    }
};

TEST_F(DataFileTest, RecordLayout) {
    write({{7, 300, std::string(20, 'x')}, {9, 301, "abcd"}});
    Bytes records = file_bytes(path[0]);
    ASSERT_EQ(records.size(), 48u);
    const Bytes first_header = {20, 0, 0x2C, 0x01, 7, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Bytes(records.begin(), records.begin() + 12), first_header);
    EXPECT_EQ(records[12], 'x');
    EXPECT_EQ(Bytes(records.begin() + 44, records.end()), (Bytes{'a', 'b', 'c', 'd'}));
    EXPECT_EQ(records[32], 4);
    // Step 0 -> 1: 2 locations, 2 units, date +1; then the batch's closing 0.
    EXPECT_EQ(steps(), (std::vector<std::uint32_t>{2u | 2u << 14 | 17u << 19, 0u}));
    auto cps = checkpoints();
    ASSERT_EQ(cps.size(), 1u);
    EXPECT_EQ(cps[0].offset_units, 0u);
    EXPECT_EQ(cps[0].date, 300);
    EXPECT_EQ(cps[0].step_index, 0u);
    EXPECT_EQ(cps[0].first, 7u);
}

TEST_F(DataFileTest, CheckpointsAfterZeroStepsAndEveryHundredRecords) {
    std::vector<Doc> docs;
    std::uint32_t first = 1;
    for (int i = 0; i < 250; ++i) {
        docs.push_back({first, 100, "d"});
        first += 10;
    }
    // Document 200 is 16384 locations after its predecessor, document 220
    // dated 16 days later: both get a 0 step and a checkpoint.
    for (int i = 200; i < 250; ++i) docs[static_cast<std::size_t>(i)].first += 16384 - 10;
    for (int i = 220; i < 250; ++i) docs[static_cast<std::size_t>(i)].date = 116;
    write(docs);
    std::vector<std::uint32_t> firsts;
    for (const auto& c : checkpoints()) firsts.push_back(c.first);
    EXPECT_EQ(firsts, (std::vector<std::uint32_t>{docs[0].first, docs[100].first, docs[200].first, docs[220].first}));
    auto s = steps();
    ASSERT_EQ(s.size(), 250u);
    EXPECT_EQ(s[199], 0u);
    EXPECT_EQ(s[219], 0u);
    EXPECT_NE(s[99], 0u);
    EXPECT_EQ(s[249], 0u);
    EXPECT_EQ(checkpoints()[2].step_index, 200u);
}

TEST_F(DataFileTest, RecordReaderWalksEveryRecord) {
    write({{3, 1, "first"}, {10, 2, std::string(300, 'q')}, {500, 3, ""}});
    wx7_record_reader* r = wx7_record_reader_open(path[0]);
    std::vector<std::uint32_t> firsts;
    std::vector<std::size_t> lengths;
    while (wx7_record_reader_next(r)) {
        firsts.push_back(r->header.first);
        lengths.push_back(r->header.length);
    }
    wx7_record_reader_close(r);
    EXPECT_EQ(firsts, (std::vector<std::uint32_t>{3, 10, 500}));
    EXPECT_EQ(lengths, (std::vector<std::size_t>{5, 300, 0}));
}

TEST(LocationMap, MapsByTheLastEntryAtOrBelow) {
    testsupport::TempHome home;
    const std::vector<wx7_locmap_entry> map = {{100, 50}, {200, 120}};
    wx7_locmap_save(home.path("locmap"), map);
    EXPECT_EQ(file_bytes(home.path("locmap")).size(), 32u);
    auto loaded = wx7_locmap_load(home.path("locmap"));
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(wx7_locmap_map(loaded, 7), 7u);
    EXPECT_EQ(wx7_locmap_map(loaded, 100), 50u);
    EXPECT_EQ(wx7_locmap_map(loaded, 150), 100u);
    EXPECT_EQ(wx7_locmap_map(loaded, 250), 170u);
    EXPECT_EQ(wx7_locmap_unmap(loaded, 7), 7u);
    EXPECT_EQ(wx7_locmap_unmap(loaded, 100), 150u);
    EXPECT_EQ(wx7_locmap_unmap(loaded, 121), 171u);
    EXPECT_EQ(wx7_locmap_unmap(loaded, 160), 240u);
    testsupport::write_file(home.path("bad"), std::string(17, '\0'));
    EXPECT_THROW(wx7_locmap_load(home.path("bad")), plat::FileException);
}

}  // namespace
