// Ranking: one search over the index. The query (a Boolean filter) selects
// documents; the ranking terms, weighted by their rarity, score them from
// the positions of their hits; the 200 best are kept. CIdxRank::Search
// drives the modules rank_terms (the ranking text), rank_pass (the scoring
// pass) and the speed-ups rank_single_term, rank_replay and
// rank_whole_lists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ksd_words.h"

struct wx7_index;

// A ranking term as the hit-word listing reports it.
class CRankedTerm {
public:
    CRankedTerm(std::string text, std::uint32_t frequency, bool exact)
        : m_strText(std::move(text)), m_nFrequency(frequency), m_bExact(exact) {}

    std::string m_strText;
    std::uint32_t m_nFrequency;  // count in the index, or the estimate for phrases and queries
    bool m_bExact;
};

// Owns its terms.
using CRankedTermList = std::vector<CRankedTerm>;

struct idxrank_result {
    std::int32_t score;
    std::uint32_t document;  // the document's end location
};

inline constexpr int IDXRANK_CAPACITY = 200;
inline constexpr int IDXRANK_TERMS_MAX = 101;

class CIdxRank {
public:
    explicit CIdxRank(const CTYPE8_VECTORS& chars) : m_chars(chars) {}

    // Runs the search: 0, ERROR_NO_DATA when nothing is kept, IDX_E_QUERY or
    // IDX_E_TERMLEN. first and count choose the documents kept when no
    // ranking term is usable.
    std::uint32_t Search(wx7_index* index, const char* query, const char* ranking, int sort, std::int32_t first,
                         std::int32_t count);

    idxrank_result m_results[IDXRANK_CAPACITY]{};
    std::int32_t m_nMatchedDocs = 0;
    std::int32_t m_nCursor = -1;  // the result held in the search's buffer
    std::uint32_t m_nTotalMatches = 0;
    std::uint32_t m_nTotalHits = 0;
    wx7_index* m_pIndex = nullptr;
    CRankedTermList m_usedTerms;
    CRankedTermList m_unusedTerms;

private:
    const CTYPE8_VECTORS& m_chars;
};
