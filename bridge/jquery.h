// Reading a bridge request: the Boolean query and ranking text it asks for,
// with its source and date restrictions, and the results wanted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct SearchRequest {
    std::string query;    // Boolean query in the engine's language
    std::string ranking;  // ranking terms
    int first = 0;        // index of the first result wanted
    int count = 0;        // number of results wanted
    std::string date0;    // range, "dd/mm/yyyy" or empty
    std::string date1;
    bool countsOnly = false;
};

// 0, or the code of the failure that ends the request.
std::uint32_t ReadRequest(std::string_view request, int count, SearchRequest* out);

// The simple query syntax of a request's "&q=" (or "&r="): the Boolean query
// of its required and excluded terms and the ranking text. 0 or the code of
// a malformed field term.
std::uint32_t TranslateSimple(std::string_view text, std::string* query, std::string* ranking);

// A ranking text's terms joined by OR, with the parentheses and the word of
// the bridge's string table: the selection that a source or date
// restriction is joined to when a query has no required term.
std::string JoinRankingByOr(const std::string& ranking);
