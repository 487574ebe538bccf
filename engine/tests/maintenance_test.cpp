// Commits, the two ways of the flush writer, data-file rotation, document
// lookup, and propagation with its group choice and consolidation.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "IDX.h"
#include "datafile.h"
#include "doclist.h"
#include "idx_fixture.h"
#include "iswf.h"
#include "platform/exceptions.h"
#include "propagate.h"

namespace {

using WordMap = std::map<std::string, std::vector<std::uint32_t>>;

// Builds an ordered map so comparisons ignore the order in which words arrive. A repeated word
// keeps its first entry, as std::map range construction does.
WordMap as_map(const std::vector<std::pair<std::string, std::vector<std::uint32_t>>>& words) {
    return WordMap(words.begin(), words.end());
}

// Test document: title, body words in location order, and the 16-bit date handed to
// wx7_doclist_end.
struct Doc {
    std::string title;
    std::vector<std::string> words;
    std::uint16_t date = 1000;
};

// Drives the core index directly: each commit writes one document list.
class CoreIndex {
public:
    // Opens the directory with create set to true and switches to incremental mode; the version
    // output is ignored.
    explicit CoreIndex(const std::string& dir) {
        std::int32_t version = 0;
        index = wx7_index_open(dir, true, &version);
        wx7_index_mode(index.get(), WX7_MODE_INCREMENTAL);
    }

    // Commits documents as one list; returns the first location of each.
    std::vector<std::uint32_t> commit(const std::vector<Doc>& docs) { return commit_lists({docs}); }

    // Commits several lists at once; the first locations of all documents.
    std::vector<std::uint32_t> commit_lists(const std::vector<std::vector<Doc>>& lists) {
        std::vector<std::uint32_t> firsts;
        // Locations inside a list are relative, so offset starts at maxloc and advances by each
        // list's last_location. For example, with maxloc 100 and a first list ending at 50, the
        // second list's locations start at 150.
        std::uint32_t offset = index->maxloc;
        for (const auto& docs : lists) {
            wx7_doclist* list = add_list(docs, offset, &firsts);
            offset += list->last_location;
            wx7_index_add_doclist(index.get(), list);
            wx7_doclist_release(list);
        }
        std::int32_t version = 0;
        // Commits and then reloads, so the tiers, maxloc and version read by the tests reflect
        // this commit.
        EXPECT_EQ(wx7_index_commit(index.get(), &version, false), 0);
        EXPECT_EQ(wx7_index_reload(index.get()), 0);
        return firsts;
    }

    // Gives each word of a document consecutive locations from wx7_doclist_begin. The date word
    // follows at the next location. For example, 3 words at 10 take 10, 11 and 12, with the date
    // word at 13. Each location is mirrored into the model as an absolute location.
    wx7_doclist* add_list(const std::vector<Doc>& docs, std::uint32_t offset, std::vector<std::uint32_t>* firsts) {
        wx7_doclist* list = wx7_doclist_new(index.get());
        for (const auto& doc : docs) {
            std::uint32_t loc = wx7_doclist_begin(list);
            firsts->push_back(offset + loc);
            for (const auto& w : doc.words) {
                wx7_doclist_add(list, w, loc);
                model[w].push_back(offset + loc);
                ++loc;
            }
            wx7_doclist_add(list, "zz-date", loc);  // stands for the date words
            model["zz-date"].push_back(offset + loc);
            // The model expects the end-of-document marker at the date word's location, although
            // this list receives no add call for it.
            model[" - ENDDOC - "].push_back(offset + loc);
            auto record = enginetest::opaque(doc.title);
            wx7_doclist_end(list, doc.date, record.data(), static_cast<std::uint32_t>(record.size()));
        }
        return list;
    }

    // Looks a location up into a 1024-byte buffer. It returns the title, or "" when the lookup
    // result is nonzero. The result code and info are passed back even on failure.
    std::string title_at(std::uint32_t location, int* rc = nullptr, wx7_doc_info* out = nullptr) {
        wx7_doc_info info{};
        unsigned char data[1024];
        int result = wx7_doc_lookup(index.get(), location, &info, data, sizeof data);
        if (rc) *rc = result;
        if (out) *out = info;
        if (result != 0) return "";
        return KsdOpaqueTitle(reinterpret_cast<const KSDOPAQUEDATA*>(data));
    }

    std::unique_ptr<wx7_index> index;
    WordMap model;
};

// Builds deterministic word lists. Document d, word w gives "w" + (d*7 + w*13) % 97; for example,
// d=1, w=2 gives "w33".
std::vector<Doc> docs(const std::string& prefix, int count, int words_each) {
    std::vector<Doc> out;
    for (int d = 0; d < count; ++d) {
        Doc doc{prefix + std::to_string(d), {}};
        for (int w = 0; w < words_each; ++w) doc.words.push_back("w" + std::to_string((d * 7 + w * 13) % 97));
        out.push_back(doc);
    }
    return out;
}

TEST(Flush, NewTierWhileRoomThenMergeIntoTheTopTier) {
    testsupport::TempHome home;
    CoreIndex core(home.dir());
    // Five commits are expected to fill tiers 0 to 4, and the sixth tier must stay free.
    ASSERT_EQ(core.index->tierswanted, 5);
    core.commit(docs("a", 3, 20));
    core.commit(docs("b", 3, 20));
    EXPECT_EQ(core.index->tiers_in_use, 3);
    core.commit(docs("c", 3, 20));
    EXPECT_EQ(core.index->tiers_in_use, 4);  // tiers 0 to 2 in use: tier 3 created
    core.commit(docs("d", 3, 20));
    EXPECT_EQ(core.index->tiers_in_use, 5);
    // Remembers the name of the top tier's first bucket. A changed name shows that the fifth
    // commit rewrote tier 4 rather than opening tier 5.
    const std::string top_before = core.index->tiers[4].bucket(0).name;
    core.commit(docs("e", 3, 20));  // tiers 0 to 4 of 6 in use: merged into tier 4
    EXPECT_EQ(core.index->tiers_in_use, 5);
    EXPECT_NE(core.index->tiers[4].bucket(0).name, top_before);
    EXPECT_EQ(core.index->version, 5);
    EXPECT_EQ(as_map(enginetest::all_words(core.index.get())), core.model);
    // Every tier keeps its spare, and tier 5 stays free.
    for (const auto& tier : core.index->tiers) EXPECT_EQ(tier.slots.size(), 4u);
    EXPECT_FALSE(core.index->tiers[5].in_use());
}

TEST(Flush, MarkerWordsLiveInTheLastBucket) {
    testsupport::TempHome home;
    CoreIndex core(home.dir());
    core.commit(docs("a", 2, 5));
    const int last = core.index->buckets - 1;
    for (int b = 0; b < core.index->buckets; ++b) {
        // After one commit the documents sit in tier 1. Each bucket's first word file is scanned
        // for the end-of-document marker.
        wx7_word_reader* r = wx7_word_reader_open_path(core.index->tiers[1].bucket(b).path[0]);
        bool has_end = false;
        while (wx7_word_reader_next_word(r)) has_end |= r->text() == " - ENDDOC - ";
        wx7_word_reader_close(r);
        EXPECT_EQ(has_end, b == last) << b;
    }
}

TEST(Lookup, FindsTheContainingDocument) {
    testsupport::TempHome home;
    CoreIndex core(home.dir());
    std::vector<Doc> first_batch;
    // Gaps of 20000 locations and dates 40 days apart force 0 steps; 250
    // documents pass the 100-record checkpoint interval.
    for (int d = 0; d < 250; ++d) {
        // Documents 7, 57, 107, 157 and 207 get 20000 words each. The date rises by 40 every 60
        // documents, plus d%3; for example, d=125 gives 1000+80+2=1082.
        Doc doc{"doc" + std::to_string(d), std::vector<std::string>(d % 50 == 7 ? 20000 : 1 + d % 5, "x"),
                static_cast<std::uint16_t>(1000 + (d / 60) * 40 + d % 3)};
        first_batch.push_back(doc);
    }
    auto firsts = core.commit(first_batch);
    // The returned firsts are concatenated: two from the "early" list, then three from the "late"
    // list.
    auto both = core.commit_lists({docs("early", 2, 3), docs("late", 3, 4)});
    const std::vector<std::uint32_t> seconds(both.begin() + 2, both.end());
    const std::uint32_t maxloc = core.index->maxloc;
    for (std::size_t d = 0; d < first_batch.size(); ++d) {
        // The last location is first plus word count, the date word's location, so first, middle
        // and end are all checked.
        const std::uint32_t last = firsts[d] + static_cast<std::uint32_t>(first_batch[d].words.size());
        for (std::uint32_t l : {firsts[d], (firsts[d] + last) / 2, last}) {
            wx7_doc_info info{};
            int rc = -9;
            EXPECT_EQ(core.title_at(l, &rc, &info), first_batch[d].title) << l;
            EXPECT_EQ(info.first, firsts[d]);
            EXPECT_EQ(info.position, l - firsts[d]);
            EXPECT_EQ(info.date, first_batch[d].date);
        }
    }
    // Commits continue the location space without a gap; two lists of one
    // commit leave one location between them, which the earlier document answers.
    EXPECT_EQ(both[0], firsts.back() + first_batch.back().words.size() + 1);
    // early1 starts at both[1] and has 3 words, so both[1]+3 is its last location. That equals
    // seconds[0]-2, which leaves seconds[0]-1 as the single gap location.
    EXPECT_EQ(seconds[0] - 2, both[1] + 3);
    EXPECT_EQ(core.title_at(seconds[0] - 1), "early1");
    EXPECT_EQ(core.title_at(seconds[2]), "late2");
    // The highest location, maxloc, belongs to the last document committed.
    EXPECT_EQ(core.title_at(maxloc), "late2");
    int rc = 0;
    // Location 0, one past maxloc, and the largest 32-bit value all return -1.
    for (std::uint32_t l : {0u, maxloc + 1, 0xFFFFFFFFu}) {
        core.title_at(l, &rc);
        EXPECT_EQ(rc, -1) << l;
    }
    wx7_doc_info info{};
    const wx7_date_range range{1000, 1002};
    EXPECT_EQ(wx7_doc_lookup(core.index.get(), firsts[0], &info, nullptr, 0, &range), 0);
    // Document 200 has date 1000+3*40+2=1122, outside 1000 to 1002, so the lookup returns -2.
    // Document 0, dated 1000, is accepted.
    EXPECT_EQ(wx7_doc_lookup(core.index.get(), firsts[200], &info, nullptr, 0, &range), -2);
    // A short buffer gets the beginning; the full length is reported.
    unsigned char small[8];
    // An 8-byte buffer still succeeds, and info.length gives the whole record size.
    ASSERT_EQ(wx7_doc_lookup(core.index.get(), firsts[1], &info, small, sizeof small), 0);
    EXPECT_EQ(info.length, enginetest::opaque("doc1").size());
}

TEST(Lookup, BrokenRecordRaisesFileException) {
    testsupport::TempHome home;
    std::uint32_t first;
    {
        CoreIndex core(home.dir());
        // The inner scope destroys the index before its records file is edited on disk.
        first = core.commit(docs("a", 3, 5))[1];
    }
    // Change the second record's date in the records file.
    std::int32_t version = 0;
    auto index = wx7_index_open(home.dir(), false, &version);
    const std::string name = index->data[0].path[0];
    index.reset();
    std::string records = testsupport::read_file(name);
    ASSERT_GT(records.size(), 32u);
    // The first two bytes, read little-endian, are passed to wx7_record_size to find where the
    // second record begins.
    const std::size_t second = wx7_record_size(static_cast<unsigned char>(records[0]) | static_cast<unsigned char>(records[1]) << 8);
    records[second + 2] ^= 0x55;
    testsupport::write_file(name, records);
    index = wx7_index_open(home.dir(), false, &version);
    wx7_doc_info info{};
    EXPECT_THROW(wx7_doc_lookup(index.get(), first, &info, nullptr, 0), plat::FileException);
}

TEST(DataFiles, LastFileIsRewrittenWhenFewEntriesRemainFree) {
    testsupport::TempHome home;
    // The variable is set only around construction, so only this index is opened with it.
    setenv("WX7_NDATA", "4", 1);
    CoreIndex core(home.dir());
    unsetenv("WX7_NDATA");
    std::vector<std::vector<std::uint32_t>> firsts;
    for (int c = 0; c < 4; ++c) firsts.push_back(core.commit(docs("c" + std::to_string(c) + "-", 3, 4)));
    EXPECT_EQ(core.index->data.size(), 4u);
    // Four commits leave four data files and a data_used of 2. Every title must still resolve
    // afterwards.
    EXPECT_EQ(core.index->data_used, 2);
    for (int c = 0; c < 4; ++c)
        for (int d = 0; d < 3; ++d)
            EXPECT_EQ(core.title_at(firsts[c][d]), "c" + std::to_string(c) + "-" + std::to_string(d));
}

TEST(Propagation, GroupChoice) {
    EXPECT_EQ(wx7_propagate_group({8000, 900, 300, 400}, 5), 2);
    // Only the last size differs from the case above, and it moves the chosen group from 2 to 3.
    EXPECT_EQ(wx7_propagate_group({8000, 900, 300, 100}, 5), 3);
    EXPECT_EQ(wx7_propagate_group({0, 1, 1, 1, 1}, 5), 0);
    EXPECT_EQ(wx7_propagate_group({5000, 1, 1, 1, 1}, 5), 1);
    // At or above tierswanted a tier always joins; right below it the group
    // stops only under the merge size limit.
    EXPECT_EQ(wx7_propagate_group({8000, 900, 1}, 2), 1);
    // These two cases differ only in the second size, 900000 versus 1200000, which changes the
    // result from 1 to 0.
    EXPECT_EQ(wx7_propagate_group({3000000, 900000}, 2), 1);
    EXPECT_EQ(wx7_propagate_group({3000000, 1200000}, 2), 0);
    EXPECT_EQ(wx7_propagate_group({7}, 5), 0);
}

class PropagationTest : public ::testing::Test {
protected:
    // handle is the current IdxOpen result. batch counts add_batch calls and drives both titles
    // and word choice.
    enginetest::Directories dirs;
    void* handle = nullptr;
    int batch = 0;

    // Closes whatever state is current, including one reopened by cycle.
    void TearDown() override { IdxClose(IdxGetState()); }

    void add_batch() {
        for (int d = 0; d < 4; ++d) {
            std::vector<std::string> words;
            // Words are deterministic per batch, document and word; for example, batch 0, d=1, w=2
            // gives (5+22)%211=27, so "t27".
            for (int w = 0; w < 30; ++w) words.push_back("t" + std::to_string((batch * 31 + d * 5 + w * 11) % 211));
            ASSERT_EQ(enginetest::add_document(handle, "b" + std::to_string(batch) + "d" + std::to_string(d), words), 1);
        }
        ++batch;
    }

    // Closes (a commit) and opens the index again.
    void cycle() {
        ASSERT_EQ(IdxClose(handle), 1);
        handle = IdxOpen(IDX_TYPE_INDEX, IDX_OPEN_EXISTING);
        // The reopened handle must be the global state, so index() reads the index just reopened.
        ASSERT_EQ(handle, IdxGetState());
    }

    wx7_index* index() { return IdxGetState()->index.get(); }

    // Five tiers in use: tier 0 (empty) and one per batch.
    void build_five_tiers() {
        handle = IdxOpen(IDX_TYPE_INDEX, IDX_CREATE_ALWAYS);
        for (int c = 0; c < 4; ++c) {
            add_batch();
            cycle();
        }
        ASSERT_EQ(index()->tiers_in_use, 5);
        ASSERT_EQ(index()->version, 4);
    }

    // Every location of the end-of-document marker must resolve to a document. The distinct titles
    // must total batch*4, one for each document added.
    void expect_all_documents_found() {
        for (const auto& [word, locations] : enginetest::all_words(index())) {
            if (word != " - ENDDOC - ") continue;
            std::set<std::string> titles;
            for (std::uint32_t l : locations) {
                wx7_doc_info info{};
                unsigned char data[512];
                ASSERT_EQ(wx7_doc_lookup(index(), l, &info, data, sizeof data), 0);
                titles.insert(KsdOpaqueTitle(reinterpret_cast<const KSDOPAQUEDATA*>(data)));
            }
            EXPECT_EQ(titles.size(), static_cast<std::size_t>(batch * 4));
        }
    }
};

TEST_F(PropagationTest, FullPropagationThenConsolidationThenTheFlush) {
    build_five_tiers();
    const WordMap before = as_map(enginetest::all_words(index()));
    add_batch();
    // Doclist locations are relative to the list, so they are shifted by maxloc to the absolute
    // locations they get at commit.
    const WordMap pending = [&] {
        WordMap m;
        for (const wx7_word_entry* e : wx7_doclist_entries(IdxGetState()->doclist)) {
            auto& list = m[std::string(wx7_entry_word(e))];
            for (std::uint32_t location : wx7_entry_locations(e)) list.push_back(location + index()->maxloc);
        }
        return m;
    }();
    cycle();
    // Three bucket steps, one consolidation, then the documents' commit.
    EXPECT_EQ(index()->version, 4 + 3 + 1 + 1);
    EXPECT_EQ(index()->propagate, 0);
    EXPECT_EQ(index()->proptier, 0);
    EXPECT_EQ(index()->mapped, -1);
    EXPECT_EQ(index()->tiers_in_use, 2);  // all merged into tier 0, the new documents above
    // The expected content is the earlier words with the new batch's locations appended at the end
    // of each list.
    WordMap expected = before;
    for (const auto& [word, locations] : pending) {
        auto& list = expected[word];
        list.insert(list.end(), locations.begin(), locations.end());
    }
    EXPECT_EQ(as_map(enginetest::all_words(index())), expected);
    expect_all_documents_found();
}

TEST_F(PropagationTest, InterruptedPropagationContinuesAtTheNextFlush) {
    build_five_tiers();
    const WordMap before = as_map(enginetest::all_words(index()));
    std::int32_t version = 0;
    // Runs one propagation step directly; the return of 1 and the propagate flag of 1 show that
    // work remains.
    ASSERT_EQ(wx7_index_propagate(index(), &version), 1);
    ASSERT_EQ(wx7_index_reload(index()), 0);
    EXPECT_EQ(index()->propagate, 1);
    // Between the steps every word is listed once: searches stay consistent.
    EXPECT_EQ(as_map(enginetest::all_words(index())), before);
    // A new process would find the same state: close without documents, reopen.
    cycle();
    EXPECT_EQ(index()->propagate, 0);
    EXPECT_EQ(index()->tiers_in_use, 1);
    EXPECT_EQ(as_map(enginetest::all_words(index())), before);
    expect_all_documents_found();
}

}  // namespace
