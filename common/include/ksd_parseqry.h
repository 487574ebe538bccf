// Translation of the user's query forms into the two texts a search takes:
// the selection query (engine query language: which documents match) and
// the ranking text (whose words order the matches).
//
// The simple form is one line of words with '+' (required) and '-'
// (excluded) marks, quoted phrases and field restrictions ("title:report");
// the advanced form is a Boolean expression, ranking words and a date
// range. A word followed by ':' is a field restriction only when the field
// is known, that is when one of the loaded agents reports that attribute
// name. All texts are Windows-1252.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ksd_agntload.h"

// Result codes of the translation besides 0.
inline constexpr std::uint32_t KSD_E_DATEFROM = 0xE0040214u;  // the from-date is not a valid date
inline constexpr std::uint32_t KSD_E_DATETO = 0xE0040215u;    // the to-date is not a valid date

// One known field name and its value.
struct CField {
    std::string name;
    std::int32_t value;
};

// Known field names, looked up by exact, case-sensitive comparison.
class CFieldList {
public:
    void AddField(std::string name, std::int32_t value);
    // The value of the first field of that name; 0 when there is none.
    std::int32_t Find(std::string_view name) const;

private:
    std::vector<CField> fields_;
};

class CParseQuery : public CFieldList {
public:
    // An empty field list; field restrictions are then never recognised
    // until fields are added (Create, or AddField for a fixed set).
    CParseQuery();
    explicit CParseQuery(CAgent* agents);

    // Adds, lower-cased and without duplicates, the attribute names every
    // enabled agent reports. 1; 0 when agents is null.
    int Create(CAgent* agents);

    // The simple form. A source restriction is added unless agentType is
    // AGENT_TYPE_ALL or a failed agent's type. 0 or an error code.
    std::uint32_t ParseSimple(const std::string& query, std::string* selection, std::string* ranking,
                              std::uint32_t agentType);

    // The advanced form: a Boolean expression in the engine's language,
    // ranking words in the simple form, and an optional date range (dates in
    // the user's locale; empty for an open side). 0, KSD_E_DATEFROM or
    // KSD_E_DATETO.
    std::uint32_t ParseComplex(const std::string& expression, const std::string& rankingWords,
                               std::string* selection, std::string* ranking, const std::string& dateFrom,
                               const std::string& dateTo, std::uint32_t agentType);

    // Accepts an empty date unchanged; otherwise parses it as a date of the
    // user's locale and rewrites it as "dd/mm/yyyy". False when it is no date.
    static bool CheckDate(std::string& date);

private:
    struct Token;
    struct Scan;

    void Parse(std::string_view text, std::string& selection, std::string& ranking) const;
    void ParseExpression(std::string_view text, std::string& expression) const;
    bool ReadToken(Scan& scan, Token& token) const;
    bool FindField(Scan& scan, Token& token) const;
    std::string AddAnd(std::string_view text) const;
    void SearchOnlyOneSource(std::string& selection, const std::string& ranking, std::uint32_t agentType) const;
    void AddDateToQuery(std::string& selection) const;

    std::string joiner_ = " & ";
    std::string dateFrom_;
    std::string dateTo_;
    const unsigned char* ctype_;
    const unsigned char* toLower_;
};

// Rewrites a ranking text as one combined term: `open`, the terms joined by
// `joiner`, `close`. A term is a run of non-blank bytes or a double-quoted
// phrase with its quotes (a quote right after a word starts a new term). An
// empty or all-blank text comes back unchanged.
std::string JoinQueryTerms(std::string_view text, std::string_view open, std::string_view joiner,
                           std::string_view close);
