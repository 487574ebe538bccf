/*
 * Builds the inputs the Idx calls take and reads back what they write. items and opaque turn
 * strings into word items and a KSDOPAQUEDATA record, and as_opaque only reinterprets that
 * record's bytes. set_locations and location write and read the settings under one key;
 * Directories creates the build and search directories and points the settings at them, so it must
 * exist before IdxOpen runs. add_document chains the four document calls, and postings and
 * all_words open word readers on the bucket files of every tier in use.
 */
#include "idx_fixture.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "iswf.h"
#include "ksd_cmn.h"
#include "merge.h"
#include "wordhash.h"

namespace enginetest {

std::vector<IDXWORDITEMSTRUCT> items(const std::vector<std::string>& words) {
    std::vector<IDXWORDITEMSTRUCT> out(words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        // The memset supplies the terminating 0, because strncpy copies at most sizeof text - 1
        // bytes; a longer word is cut there, and length is measured after the cut so it matches
        // the stored text.
        std::memset(&out[i], 0, sizeof out[i]);
        std::strncpy(out[i].text, words[i].c_str(), sizeof out[i].text - 1);
        out[i].length = static_cast<std::uint32_t>(std::strlen(out[i].text));
    }
    return out;
}

std::vector<unsigned char> opaque(const std::string& title, const std::string& location, std::uint32_t agent,
                                  const std::string& subject, const std::string& author, const std::string& text,
                                  const std::string& handle) {
    KSDOPAQUEDATA header{};
    header.agentType = agent;
    // The five text areas count their terminating 0, so a title "doc" gives titleLength 4; the
    // handle is stored raw and its length counts no 0.
    header.titleLength = static_cast<std::uint32_t>(title.size() + 1);
    header.subjectLength = static_cast<std::uint32_t>(subject.size() + 1);
    header.authorLength = static_cast<std::uint32_t>(author.size() + 1);
    header.locationLength = static_cast<std::uint32_t>(location.size() + 1);
    header.textLength = static_cast<std::uint32_t>(text.size() + 1);
    header.objectHandleLength = static_cast<std::uint32_t>(handle.size());
    std::vector<unsigned char> record(reinterpret_cast<unsigned char*>(&header),
                                      reinterpret_cast<unsigned char*>(&header) + sizeof header);
    record.insert(record.end(), handle.begin(), handle.end());
    // Areas follow the handle in the order title, subject, author, location, text, which is not
    // the order of the parameters.
    for (const std::string* area : {&title, &subject, &author, &location, &text}) {
        record.insert(record.end(), area->begin(), area->end());
        record.push_back(0);
    }
    return record;
}

const KSDOPAQUEDATA* as_opaque(const std::vector<unsigned char>& record) {
    // The pointer is valid only while the vector lives unchanged, so callers keep the record alive
    // across the call that reads it.
    return reinterpret_cast<const KSDOPAQUEDATA*>(record.data());
}

std::int32_t noon_of_day(int day) {
    std::tm t{};
    t.tm_year = 70;
    // A day number past the month's end is left to mktime, which carries it into later months and
    // years; tm_isdst -1 lets mktime pick daylight time itself, and noon keeps a one-hour shift
    // from moving the date.
    t.tm_mday = 1 + day;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    return static_cast<std::int32_t>(std::mktime(&t));
}

static std::string idx_key() { return std::string(KSD_ROOT_KEY) + "\\" + IDX_REG_SUBKEY; }

void set_locations(const std::string& index_dir, const std::string& search_dir) {
    SetRegValue(idx_key().c_str(), IDX_REG_INDEX_LOCATION, index_dir);
    SetRegValue(idx_key().c_str(), IDX_REG_SEARCH_LOCATION, search_dir);
}

std::string location(const char* name) {
    std::string value;
    // The result of GetRegValue is not looked at; the string starts empty.
    GetRegValue(idx_key().c_str(), name, value);
    return value;
}

int add_document(void* handle, const std::string& title, const std::vector<std::string>& words, std::int32_t time) {
    // Each step returns 0 at the first failure, so a 0 says only that some call failed; the title
    // attribute is always named "title".
    auto record = opaque(title);
    if (!IdxDocumentStart(handle, time, as_opaque(record))) return 0;
    auto title_items = items({title});
    if (!IdxDocumentAddAttribute(handle, "title", title_items.data(), 1)) return 0;
    auto body = items(words);
    if (!IdxDocumentAddWordStream(handle, body.data(), static_cast<std::uint32_t>(body.size()))) return 0;
    return IdxDocumentEnd(handle);
}

std::vector<std::uint32_t> postings(const wx7_index* index, const std::string& word) {
    std::vector<std::uint32_t> out;
    // Only the bucket the word hashes to under the index's bucket count can hold it, so one file
    // per tier is read.
    const int bucket = wx7_word_bucket(word, index->buckets);
    for (int t = 0; t < index->tiers_in_use; ++t) {
        wx7_word_reader* r = wx7_word_reader_open_path(index->tiers[static_cast<std::size_t>(t)].bucket(bucket).path[0]);
        // A reader stops at each word with its first location already in value; on a match, next()
        // then yields the remaining locations of that word.
        while (wx7_word_reader_next_word(r)) {
            if (r->text() != word) continue;
            out.push_back(r->value);
            while (wx7_word_reader_next(r)) out.push_back(r->value);
        }
        wx7_word_reader_close(r);
    }
    // Tiers are read in index order, so the sort yields one ascending list across them.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::pair<std::string, std::vector<std::uint32_t>>> all_words(const wx7_index* index) {
    std::vector<wx7_word_reader*> readers;
    // One reader is opened per tier and bucket, tiers_in_use times buckets in all, and the merge
    // reader interleaves them by word; only wx7_merge_close is called afterwards.
    for (int t = 0; t < index->tiers_in_use; ++t)
        for (int b = 0; b < index->buckets; ++b)
            readers.push_back(wx7_word_reader_open_path(index->tiers[static_cast<std::size_t>(t)].bucket(b).path[0]));
    wx7_merge_reader* m = wx7_merge_open(readers);
    std::vector<std::pair<std::string, std::vector<std::uint32_t>>> out;
    while (wx7_merge_next_word(m)) {
        out.push_back({std::string(wx7_merge_word(m)), {wx7_merge_location(m)}});
        while (wx7_merge_next(m)) out.back().second.push_back(wx7_merge_location(m));
    }
    wx7_merge_close(m);
    return out;
}

Directories::Directories() {
    // build and search are already set from home here, since home is declared before them.
    std::filesystem::create_directories(build);
    std::filesystem::create_directories(search);
    set_locations(build, search);
}

}  // namespace enginetest
