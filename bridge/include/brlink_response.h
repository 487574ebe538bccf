// Reading the bridge's response lines back into records, for programs that
// present them (ksd_query) and for tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct BrlinkTerm {
    bool used;  // "term=y": the term took part in ranking
    std::uint32_t frequency;
    std::string text;
};

struct BrlinkResult {
    std::string title, text, author, subject, location, rank, date, objectId;
};

struct BrlinkResponse {
    // "docs=": first and last result (from 1) and the number of matches.
    std::optional<std::uint32_t> first, last, total;
    std::vector<BrlinkTerm> terms;
    std::vector<BrlinkResult> results;
    std::optional<std::int32_t> error;  // "error=" code, as written
};

// Lines it does not know are skipped; a result is complete at its empty line.
BrlinkResponse ReadBrlinkResponse(std::string_view text);
