// Ranking: one search over the index. The query (a Boolean filter) selects
// documents; the ranking terms, weighted by their rarity, score them from
// the positions of their hits; the 200 best are kept.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "isr.h"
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

// The log scale: 16 x log2(x) with the fraction read linearly from the four
// bits below the top bit. L(1) = 0, L(2) = 16, L(3) = 24, L(1024) = 160.
std::int32_t idxrank_log_scale(std::uint32_t x);

// The weight of a used ranking term: L(maxloc) - L(frequency), at least 1.
// A term nearly as frequent as the index is large lands on the same step of
// the scale as maxloc; weighed 0, its hits would score nothing and the
// documents found only by it would be passed over.
std::int32_t idxrank_weight(std::uint32_t maxloc, std::uint32_t frequency);

// One term of the scoring pass.
struct idxrank_term {
    std::string text;
    wx7_isr* reader;
    std::int32_t weight;
};

struct idxrank_counts {
    std::int32_t kept = 0;
    std::uint32_t total_matches = 0;
    std::uint32_t total_hits = 0;
};

enum : int { IDXRANK_TERMS_DRIVE = 0, IDXRANK_QUERY_DRIVES = 2 };

// The scoring pass. mode IDXRANK_QUERY_DRIVES: `documents` yields the end
// locations of the query's documents; IDXRANK_TERMS_DRIVE: the terms find
// the candidates and `documents` is unused. `ends` is the document-end
// reader; `deleted` (terms mode) the deletion marker's reader. Results are
// left unsorted in results[0, kept).
idxrank_counts idxrank_one_pass(wx7_isr* documents, wx7_isr* deleted, wx7_isr* ends, std::vector<idxrank_term> terms,
                                std::uint32_t maxloc, idxrank_result* results, int mode);

// Frequency estimate of a term from a walk of at most 2000 steps over its
// reader (consumed). Sets *exact when the walk covered the whole index.
// `walked`, when given, receives every location the walk stood on: with an
// exact estimate, all of the term's locations from where the reader stood.
std::uint32_t idxrank_estimate(wx7_isr& reader, std::uint32_t maxloc, bool* exact,
                               std::vector<std::uint32_t>* walked = nullptr);
