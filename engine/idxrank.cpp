#include "idxrank.h"

#include <algorithm>
#include <limits>

#include "IDX.h"
#include "QTREE.h"
#include "QTREE_EX.h"
#include "isrpf.h"
#include "ksd_idxquery.h"
#include "platform/errors.h"
#include "rank_pass.h"
#include "rank_single_term.h"
#include "rank_terms.h"
#include "rank_whole_lists.h"
#include "wordhash.h"

namespace {

// The query's phrases of two or more index words.
void collect_phrases(const qtree_node* n, std::vector<std::vector<std::string>>& out) {
    for (; n; n = n->next) {
        if (n->kind == QT_PHRASE) {
            const std::vector<std::string_view> words = qtree_phrase_words(n);
            if (!words.empty()) out.emplace_back(words.begin(), words.end());
        }
        collect_phrases(n->child, out);
    }
}

bool blank(const char* text) {
    for (; *text; ++text)
        if (*text != ' ' && (*text < '\t' || *text > '\r')) return false;
    return true;
}

}  // namespace

std::uint32_t CIdxRank::Search(wx7_index* index, const char* query, const char* ranking, int sort, std::int32_t first,
                               std::int32_t count) {
    m_pIndex = index;
    m_nMatchedDocs = 0;
    m_nTotalMatches = m_nTotalHits = 0;
    m_usedTerms.clear();
    m_unusedTerms.clear();
    const std::uint32_t maxloc = std::max<std::uint32_t>(index->maxloc, 1);
    auto open_word = [index](std::string_view w) { return isrpf_word(index, w); };

    qtree_ptr tree;
    if (query && !blank(query)) {
        char error[IDXRANK_ERROR_BUFFER];
        tree = qtree_parse([index](const char* prefix) { return isrpf_wordlist(index, prefix); }, m_chars, query,
                           error, IDXRANK_ERROR_BUFFER, nullptr);
        if (!tree) return IDX_E_QUERY;
    }

    std::vector<std::vector<std::string>> phrases;
    if (tree) collect_phrases(tree->root, phrases);
    // Declared before the readers that read its lists.
    idxrank_whole_lists whole(index, std::move(phrases));
    std::vector<idxrank_term_entry> terms;
    if (const std::uint32_t rc = idxrank_read_terms(index, m_chars, maxloc, whole, ranking ? ranking : "", terms)) {
        for (idxrank_term_entry& t : terms) isr_close_checked(std::move(t.reader));
        return rc;
    }

    std::stable_sort(terms.begin(), terms.end(), [](const idxrank_term_entry& a, const idxrank_term_entry& b) {
        if (a.used != b.used) return a.used;
        return a.frequency < b.frequency;
    });
    std::vector<idxrank_term> scored;
    for (idxrank_term_entry& t : terms) {
        (t.used ? m_usedTerms : m_unusedTerms).emplace_back(t.text, t.frequency, t.exact);
        if (t.used)
            scored.push_back({t.text, t.reader.get(), idxrank_weight(maxloc, t.frequency)});
    }

    if (!scored.empty()) {
        idxrank_counts counts;
        if (tree) {
            wx7_isr* ends = nullptr;
            const qtree_phrase_opener open_phrase = [&](const std::vector<std::string_view>& words) {
                return whole.query_phrase_readers(words);
            };
            isr_ptr documents =
                qtree_evaluate(open_word, m_chars, tree->root, &ends, QT_MODE_DOCUMENT, &open_phrase);
            counts = idxrank_one_pass(documents.get(), nullptr, ends, std::move(scored), maxloc, m_results,
                                      IDXRANK_QUERY_DRIVES);
            isr_close_checked(std::move(documents));
        } else {
            isr_ptr ends = isrpf_word(index, WX7_ENDDOC);
            isr_ptr deleted = isrpf_word(index, WX7_DELETED);
            counts = scored.size() == 1
                         ? idxrank_single_term(std::move(scored.front()), deleted.get(), ends.get(), m_results)
                         : idxrank_one_pass(nullptr, deleted.get(), ends.get(), std::move(scored), maxloc, m_results,
                                            IDXRANK_TERMS_DRIVE);
            isr_close_checked(std::move(ends));
            isr_close_checked(std::move(deleted));
        }
        m_nMatchedDocs = counts.kept;
        m_nTotalMatches = counts.total_matches;
        m_nTotalHits = counts.total_hits;
    } else if (tree) {
        // No usable term: the query's documents in index order, unranked.
        const std::int64_t from = std::max(first, 0);
        const std::int64_t to = count < 0 || from + count > std::numeric_limits<std::int32_t>::max()
                                    ? std::numeric_limits<std::int64_t>::max()
                                    : from + count;
        isr_ptr all = qtree_evaluate(open_word, m_chars, tree->root, nullptr, QT_MODE_DOCUMENT);
        for (; !all->at_end(); all->next()) ++m_nTotalMatches;
        isr_close_checked(std::move(all));
        isr_ptr documents = qtree_evaluate(open_word, m_chars, tree->root, nullptr, QT_MODE_DOCUMENT);
        for (std::int64_t ordinal = 0; !documents->at_end() && m_nMatchedDocs < IDXRANK_CAPACITY && ordinal < to;
             documents->next(), ++ordinal) {
            if (ordinal >= from) m_results[m_nMatchedDocs++] = {0, documents->loc};
        }
        isr_close_checked(std::move(documents));
    }
    for (idxrank_term_entry& t : terms) isr_close_checked(std::move(t.reader));

    if (sort == 1) {
        std::sort(m_results, m_results + m_nMatchedDocs, [](const idxrank_result& a, const idxrank_result& b) {
            return a.score != b.score ? a.score > b.score : a.document > b.document;
        });
    }
    IDX_LOG("idxrank", "IdxRank::Search(): m_nMatchedDocs = %d, m_nTotalMatches = %u, m_nTotalHits = %u\r\n",
            m_nMatchedDocs, m_nTotalMatches, m_nTotalHits);
    return m_nMatchedDocs == 0 ? static_cast<std::uint32_t>(plat::ERROR_NO_DATA) : 0;
}
