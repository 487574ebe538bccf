// Opening and closing through the Idx layer, and document ingestion: the
// word step, attributes, date and document markers, the document protocol,
// the flush threshold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <ctime>
#include <filesystem>

#include "IDX.h"
#include "datafile.h"
#include "doclist.h"
#include "idx_fixture.h"
#include "platform/exceptions.h"

namespace {

using enginetest::items;

// Locations of a word in the document list being collected.
std::vector<std::uint32_t> pending_postings(const std::string& word) {
    // Reads the document list still being collected in the shared Idx state, so it sees words
    // before any flush; after a flush drops the list it returns nothing.
    std::vector<std::uint32_t> out;
    const wx7_doclist* list = IdxGetState()->doclist;
    if (!list) return out;
    for (const wx7_word_entry* e : wx7_doclist_entries(list)) {
        // Matching is exact, so the case and accent forms of a word are separate entries and are
        // asked for one by one.
        if (wx7_entry_word(e) != word) continue;
        for (std::uint32_t location : wx7_entry_locations(e)) out.push_back(location);
    }
    return out;
}

std::string param(const std::string& dir, const std::string& key) {
    int created = 0;
    auto ds = wx7_dataset_open(dir + "/dataset", &created, 0, 0);
    return ds ? wx7_dataset_get_param(ds.get(), key, "<none>") : "<no file>";
}

class IdxTest : public ::testing::Test {
protected:
    enginetest::Directories dirs;
    // IdxClose is handed the state pointer itself, the only pointer besides the placeholder that
    // it accepts.
    void TearDown() override {
        // Leave no index open for the next test of this process.
        IdxClose(IdxGetState());
    }
};

TEST_F(IdxTest, OpenArgumentsAreChecked) {
    struct Case {
        std::uint32_t type, creation;
    } refused[] = {{3, IDX_CREATE_NEW}, {IDX_TYPE_INDEX, IDX_OPEN_SEARCH}, {IDX_TYPE_SEARCH, IDX_CREATE_NEW},
                   {IDX_TYPE_INDEX, 0}, {0, 0}};
    for (const auto& c : refused) EXPECT_EQ(IdxOpen(c.type, c.creation), nullptr) << c.type << " " << c.creation;
    // A search open with IDX_OPEN_EXISTING yields the placeholder -1 instead of the state; closing
    // it succeeds, while any other pointer or null is refused.
    void* placeholder = IdxOpen(IDX_TYPE_SEARCH, IDX_OPEN_EXISTING);
    EXPECT_EQ(placeholder, reinterpret_cast<void*>(-1));
    EXPECT_EQ(IdxClose(placeholder), 1);
    int local = 0;
    EXPECT_EQ(IdxClose(&local), 0);
    EXPECT_EQ(IdxClose(nullptr), 0);
}

TEST_F(IdxTest, EveryIndexCreationTypeOpensAnEmptyDirectory) {
    for (std::uint32_t creation : {IDX_CREATE_NEW, IDX_CREATE_ALWAYS, IDX_OPEN_EXISTING, IDX_OPEN_ALWAYS}) {
        // Removing the directory each round makes every creation type start from nothing; before
        // any document the location is -1.
        std::filesystem::remove_all(dirs.build);
        void* h = IdxOpen(IDX_TYPE_INDEX, creation);
        ASSERT_EQ(h, IdxGetState()) << creation;
        EXPECT_EQ(IdxGetState()->location, -1);
        EXPECT_TRUE(std::filesystem::exists(dirs.build + "/dataset"));
        EXPECT_EQ(wx7_index_mode(IdxGetState()->index.get(), WX7_MODE_QUERY), WX7_MODE_INCREMENTAL);
        EXPECT_EQ(IdxClose(h), 1);
        EXPECT_EQ(param(dirs.build, "version"), "1");
    }
}

TEST_F(IdxTest, MissingSettingsFailTheOpen) {
    enginetest::set_locations("", "");
    EXPECT_EQ(IdxOpen(IDX_TYPE_INDEX, IDX_CREATE_ALWAYS), nullptr);
    EXPECT_EQ(IdxOpen(IDX_TYPE_SEARCH, IDX_OPEN_SEARCH), nullptr);
    EXPECT_EQ(IdxIndexExists(), 0);
}

TEST_F(IdxTest, UncreatableDirectoryRaisesBadPath) {
    testsupport::write_file(dirs.home.path("plainfile"), "x");
    // The parent of the set path is a regular file, so creating the directory must fail, and the
    // failure is thrown rather than returned as null.
    enginetest::set_locations(dirs.home.path("plainfile") + "/sub", dirs.search);
    try {
        IdxOpen(IDX_TYPE_INDEX, IDX_CREATE_ALWAYS);
        ADD_FAILURE() << "opened";
    } catch (const plat::FileException& e) {
        EXPECT_EQ(e.cause(), plat::FileException::badPath);
    }
}

TEST_F(IdxTest, SearchOpenOfEmptyDatasetReportsNoIndex) {
    EXPECT_EQ(IdxIndexExists(), 0);
    // IdxIndexExists creates the search dataset as a side effect, yet an empty dataset still
    // counts as no index, and the failed open keeps no index in the state.
    EXPECT_TRUE(std::filesystem::exists(dirs.search + "/dataset"));  // left behind by the check
    EXPECT_EQ(IdxOpen(IDX_TYPE_SEARCH, IDX_OPEN_SEARCH), nullptr);
    EXPECT_EQ(IdxGetState()->last_error, IDX_E_NOINDEX);
    EXPECT_FALSE(IdxGetState()->index);
}

TEST_F(IdxTest, CreateNewRefusesCommittedIndexAndCreateAlwaysReplacesIt) {
    void* h = IdxOpen(IDX_TYPE_INDEX, IDX_CREATE_NEW);
    ASSERT_EQ(enginetest::add_document(h, "First", {"alpha", "beta"}), 1);
    ASSERT_EQ(IdxClose(h), 1);
    ASSERT_EQ(param(dirs.build, "version"), "1");
    const auto listing = [&] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dirs.build)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto before = listing();
    // A committed build leaves dataset.old and ind_Ba beside the dataset; CREATE_NEW must see them
    // and leave every name in place.
    ASSERT_TRUE(std::count(before.begin(), before.end(), "dataset.old"));
    ASSERT_TRUE(std::count(before.begin(), before.end(), "ind_Ba"));

    EXPECT_EQ(IdxOpen(IDX_TYPE_INDEX, IDX_CREATE_NEW), nullptr);
    EXPECT_EQ(listing(), before);
    EXPECT_EQ(param(dirs.build, "version"), "1");

    // CREATE_ALWAYS instead removes the committed files and the version parameter and starts from
    // version 0.
    h = IdxOpen(IDX_TYPE_INDEX, IDX_CREATE_ALWAYS);
    ASSERT_EQ(h, IdxGetState());
    EXPECT_EQ(IdxGetState()->version, 0);
    const auto after = listing();
    EXPECT_FALSE(std::count(after.begin(), after.end(), "dataset.old"));
    EXPECT_FALSE(std::count(after.begin(), after.end(), "ind_Ba"));
    EXPECT_FALSE(std::count(after.begin(), after.end(), "dat_A"));
    EXPECT_EQ(param(dirs.build, "version"), "<none>");
    EXPECT_EQ(IdxClose(h), 1);
}

TEST_F(IdxTest, MissingDirectoryIsCreated) {
    // Settings hold Windows-1252 text; the directory's name is UTF-8.
    const struct {
        const char* setting;
        const char* created;
    } cases[] = {{"fresh", "fresh/dataset"}, {"b\xE4r", "b\xC3\xA4r/dataset"}};
    for (const auto& c : cases) {
        enginetest::set_locations(dirs.home.path(c.setting), dirs.search);
        void* h = IdxOpen(IDX_TYPE_INDEX, IDX_CREATE_ALWAYS);
        ASSERT_EQ(h, IdxGetState());
        EXPECT_TRUE(std::filesystem::exists(dirs.home.path(c.created))) << c.created;
        EXPECT_EQ(IdxClose(h), 1);
    }
}

TEST_F(IdxTest, CloseWithoutDocumentsCommitsVersionOneWithTheMode) {
    void* h = IdxOpen(IDX_TYPE_INDEX, IDX_CREATE_ALWAYS);
    ASSERT_EQ(IdxClose(h), 1);
    // Even an empty build commits version 1 with five wanted tiers and mode 1, but writes no
    // maxloc, and the reopened index has a single tier.
    EXPECT_EQ(param(dirs.build, "version"), "1");
    EXPECT_EQ(param(dirs.build, "tierswanted"), "5");
    EXPECT_EQ(param(dirs.build, "mode"), "1");
    EXPECT_EQ(param(dirs.build, "maxloc"), "<none>");
    std::int32_t version = 0;
    auto index = wx7_index_open(dirs.build, false, &version);
    EXPECT_EQ(index->tiers_in_use, 1);
    EXPECT_EQ(IdxGetSequence(), 0);
}

TEST_F(IdxTest, AttributeExample) {
    void* h = IdxOpen(IDX_TYPE_INDEX, IDX_CREATE_ALWAYS);
    auto record = enginetest::opaque("doc");
    ASSERT_EQ(IdxDocumentStart(h, 0, enginetest::as_opaque(record)), 1);
    auto filler = items({"a", "b", "c", "d", "e", "f", "g", "h", "i"});
    ASSERT_EQ(IdxDocumentAddWordStream(h, filler.data(), 9), 1);
    // The nine filler words take locations 1 to 9, so the next free location is 10.
    ASSERT_EQ(IdxGetState()->location, 10);
    auto words = items({"Big", "Cat"});
    ASSERT_EQ(IdxDocumentAddAttribute(h, "Title", words.data(), 2), 1);
    // The attribute name is lowercased in its markers; the open marker takes 10, the two words 11
    // and 12, the close marker 13, leaving 14 next.
    EXPECT_EQ(pending_postings(" [title"), std::vector<std::uint32_t>{10});
    EXPECT_EQ(pending_postings("Big"), std::vector<std::uint32_t>{11});
    EXPECT_EQ(pending_postings("big"), std::vector<std::uint32_t>{11});
    EXPECT_EQ(pending_postings("Cat"), std::vector<std::uint32_t>{12});
    EXPECT_EQ(pending_postings("cat"), std::vector<std::uint32_t>{12});
    EXPECT_EQ(pending_postings(" ]title"), std::vector<std::uint32_t>{13});
    EXPECT_EQ(IdxGetState()->location, 14);
    // The attribute call lowers the callers' items in place, which the word-stream calls in the
    // identity build rely on.
    EXPECT_STREQ(words[0].text, "big");
    EXPECT_STREQ(words[1].text, "cat");
    // Each posting counts: nine filler words, the open marker, two forms of each of the two words,
    // and the close marker.
    EXPECT_EQ(IdxGetState()->pending, 9u + 1 + 4 + 1);
    ASSERT_EQ(IdxDocumentEnd(h), 1);
}

TEST_F(IdxTest, WordStepForms) {
    void* h = IdxOpen(IDX_TYPE_INDEX, IDX_CREATE_ALWAYS);
    auto record = enginetest::opaque("doc");
    ASSERT_EQ(IdxDocumentStart(h, 0, enginetest::as_opaque(record)), 1);
    // "Été" in Windows-1252, a word that begins with punctuation, a plain one.
    auto words = items({"\xC9t\xE9", "-dash", "plain", "na\xEFve"});
    ASSERT_EQ(IdxDocumentAddWordStream(h, words.data(), 4), 1);
    // An accented capitalised word is posted at one location in four forms: as given, without
    // accents, lowercased, and both.
    for (const char* form : {"\xC9t\xE9", "Ete", "\xE9t\xE9", "ete"})
        EXPECT_EQ(pending_postings(form), std::vector<std::uint32_t>{1}) << form;
    // A word that begins with punctuation is not posted, yet it still uses location 2, so "plain"
    // lands on 3.
    EXPECT_TRUE(pending_postings("-dash").empty());
    EXPECT_EQ(pending_postings("plain"), std::vector<std::uint32_t>{3});
    EXPECT_EQ(pending_postings("na\xEFve"), std::vector<std::uint32_t>{4});
    EXPECT_EQ(pending_postings("naive"), std::vector<std::uint32_t>{4});
    // Four forms of the first word, none of the dash word, one for "plain" and two for the last
    // word make seven pending postings.
    EXPECT_EQ(IdxGetState()->pending, 4u + 1 + 2);
    EXPECT_STREQ(words[0].text, "\xE9t\xE9");
    ASSERT_EQ(IdxDocumentEnd(h), 1);
}

TEST_F(IdxTest, DateWordsOfDay16385) {
    void* h = IdxOpen(IDX_TYPE_INDEX, IDX_CREATE_ALWAYS);
    auto record = enginetest::opaque("doc");
    ASSERT_EQ(IdxDocumentStart(h, enginetest::noon_of_day(16385), enginetest::as_opaque(record)), 1);
    // The state's date is the day number derived from the document time, here the noon of day
    // 16385.
    EXPECT_EQ(IdxGetState()->date, 16385);
    auto words = items({"one", "two"});
    ASSERT_EQ(IdxDocumentAddWordStream(h, words.data(), 2), 1);
    ASSERT_EQ(IdxDocumentEnd(h), 1);
    const char* expected[] = {" D4001_0", " D2000_1", " D1000_2", " D800_3", " D400_4", " D200_5", " D100_6", " D80_7",
                              " D40_8",   " D20_9",   " D10_a",   " D8_b",   " D4_c",   " D2_d",   " D1_e",   " D0_f"};
    // After the two words at 1 and 2, IdxDocumentEnd puts all sixteen date words and the end
    // marker at location 3, and the record ends at 4.
    for (const char* word : expected) EXPECT_EQ(pending_postings(word), std::vector<std::uint32_t>{3}) << word;
    EXPECT_EQ(pending_postings(" - ENDDOC - "), std::vector<std::uint32_t>{3});
    EXPECT_EQ(IdxGetState()->doclist->records_first->end, 4u);
    EXPECT_EQ(IdxGetState()->doclist->last_location, 4u);
}

TEST_F(IdxTest, TimeZeroMeansToday) {
    void* h = IdxOpen(IDX_TYPE_INDEX, IDX_CREATE_ALWAYS);
    auto record = enginetest::opaque("doc");
    const std::time_t now = std::time(nullptr);
    ASSERT_EQ(IdxDocumentStart(h, 0, enginetest::as_opaque(record)), 1);
    std::tm local{};
    localtime_r(&now, &local);
    local.tm_hour = 12;
    local.tm_min = local.tm_sec = 0;
    const std::time_t noon = std::mktime(&local);
    std::tm start{};
    start.tm_year = 70;
    start.tm_mday = 1;
    start.tm_hour = 12;
    start.tm_isdst = -1;
    // Today's day number is the rounded count of days from local noon of day 0 to today's local
    // noon, so a daylight-time hour can't change it.
    const long today = std::lround(std::difftime(noon, std::mktime(&start)) / 86400.0);
    EXPECT_EQ(IdxGetState()->date, today);
    ASSERT_EQ(IdxDocumentEnd(h), 1);
}

TEST_F(IdxTest, LargeDocumentMarkers) {
    void* h = IdxOpen(IDX_TYPE_INDEX, IDX_CREATE_ALWAYS);
    std::vector<std::string> many(20000, "w");
    ASSERT_EQ(enginetest::add_document(h, "big", many), 1);
    std::vector<std::string> few(100, "w");
    ASSERT_EQ(enginetest::add_document(h, "small", few), 1);
    // The first document: title at 1-3, words at 4..20003, end at 20004.
    EXPECT_EQ(pending_postings(" - BEGBIG16 - "), std::vector<std::uint32_t>{1});
    EXPECT_EQ(pending_postings(" - BIGEND16 - "), std::vector<std::uint32_t>{20004});
    EXPECT_EQ(pending_postings(" - ENDDOC - "), (std::vector<std::uint32_t>{20004, 20005 + 3 + 100}));
}

TEST_F(IdxTest, DocumentProtocolErrors) {
    void* h = IdxOpen(IDX_TYPE_INDEX, IDX_CREATE_ALWAYS);
    auto record = enginetest::opaque("doc");
    auto words = items({"x"});
    // IdxDocumentEnd without a start fails and leaves the sequence at 0.
    EXPECT_EQ(IdxDocumentEnd(h), 0);  // without start
    EXPECT_EQ(IdxGetSequence(), 0);
    ASSERT_EQ(IdxDocumentStart(h, 0, enginetest::as_opaque(record)), 1);  // resets the counter
    EXPECT_EQ(IdxGetSequence(), 2);
    // A second start is refused, but the first document stays open at location 1 and still takes
    // words and its end.
    EXPECT_EQ(IdxDocumentStart(h, 0, enginetest::as_opaque(record)), 0);  // twice
    EXPECT_EQ(IdxGetState()->location, 1);
    EXPECT_EQ(IdxDocumentAddWordStream(h, words.data(), 1), 1);  // the first is still open
    EXPECT_EQ(IdxDocumentEnd(h), 1);  // with the placeholder record: its copy was dropped
    int other = 0;
    // Calls with a handle other than the state fail, and after the end no word or attribute call
    // is accepted until the next start.
    EXPECT_EQ(IdxDocumentStart(&other, 0, enginetest::as_opaque(record)), 0);
    EXPECT_EQ(IdxDocumentAddWordStream(&other, words.data(), 1), 0);
    EXPECT_EQ(IdxDocumentAddWordStream(h, words.data(), 1), 0);  // no document open
    EXPECT_EQ(IdxDocumentAddAttribute(h, "title", words.data(), 1), 0);
    ASSERT_EQ(IdxClose(h), 1);

    std::int32_t version = 0;
    // Reopening the committed index shows that document 1 was stored with fixed error texts in
    // place of the record given.
    auto index = wx7_index_open(dirs.build, false, &version);
    wx7_doc_info info{};
    unsigned char data[512];
    ASSERT_EQ(wx7_doc_lookup(index.get(), 1, &info, data, sizeof data), 0);
    const auto* stored = reinterpret_cast<const KSDOPAQUEDATA*>(data);
    EXPECT_STREQ(KsdOpaqueTitle(stored), "error!");
    EXPECT_STREQ(KsdOpaqueLocation(stored), "error!");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(KsdOpaqueObjectHandle(stored)), stored->objectHandleLength),
              "c:\\ksd_error.txt");
    EXPECT_STREQ(KsdOpaqueText(stored), "Please contact Orvane Support and give them a copy of the KSD_TAMBER.LOG file.");
}

TEST_F(IdxTest, OversizedDocumentDataIsRefused) {
    void* h = IdxOpen(IDX_TYPE_INDEX, IDX_CREATE_ALWAYS);
    auto big = enginetest::opaque("doc", "loc", 0, "", "", std::string(70000, 't'));
    EXPECT_EQ(IdxDocumentStart(h, 0, enginetest::as_opaque(big)), 0);
    KSDOPAQUEDATA hostile{};
    // Two lengths of 0xFFFFFFFF, whose sum wraps in 32 bits, must be refused like the 70000-byte
    // text, and neither start opens a document.
    hostile.textLength = 0xFFFFFFFFu;
    hostile.titleLength = 0xFFFFFFFFu;
    EXPECT_EQ(IdxDocumentStart(h, 0, &hostile), 0);
    EXPECT_EQ(IdxGetState()->location, -1);
}

TEST_F(IdxTest, FlushAtFourHundredThousandPendingWords) {
    void* h = IdxOpen(IDX_TYPE_INDEX, IDX_CREATE_ALWAYS);
    auto record = enginetest::opaque("doc");
    std::vector<std::string> words(1000);
    // Fifty distinct words, each 20 times in a document, so "w7" ends with 20 postings per
    // document.
    for (std::size_t i = 0; i < words.size(); ++i) words[i] = "w" + std::to_string(i % 50);
    auto body = items(words);
    // 1000 words and 16 date words per document: the 394th reaches 400000.
    for (int doc = 1; doc <= 394; ++doc) {
        ASSERT_EQ(IdxDocumentStart(h, 86400 * 400, enginetest::as_opaque(record)), 1);
        ASSERT_EQ(IdxDocumentAddWordStream(h, body.data(), 1000), 1);
        // Reaching the threshold mid-document flushes nothing: the list, the state's version 0 and
        // the missing version parameter all remain until IdxDocumentEnd.
        if (doc == 394) {
            EXPECT_EQ(IdxGetState()->pending, 393u * 1016 + 1000);
            EXPECT_TRUE(IdxGetState()->doclist);
            EXPECT_EQ(IdxGetState()->version, 0);
            EXPECT_EQ(param(dirs.build, "version"), "<none>");
        }
        ASSERT_EQ(IdxDocumentEnd(h), 1);
    }
    // The end call flushes and commits version 1; maxloc is 394 × 1001 because each document uses
    // its 1000 word locations plus one for its end.
    EXPECT_EQ(IdxGetState()->pending, 0u);
    EXPECT_FALSE(IdxGetState()->doclist);
    EXPECT_EQ(param(dirs.build, "version"), "1");
    EXPECT_EQ(param(dirs.build, "maxloc"), std::to_string(394 * 1001));
    EXPECT_EQ(IdxGetState()->index->maxloc, 394u * 1001);
    EXPECT_EQ(enginetest::postings(IdxGetState()->index.get(), "w7").size(), 394u * 20);
}

}  // namespace
