/*
 * Parses a line-based key=value answer into a BrlinkResponse. The "docs", "term" and "error" lines
 * fill the response itself, while the other known keys fill the current result, which a blank line
 * closes and appends. Numbers that do not parse are left as empty optionals instead of failing.
 */
#include "brlink_response.h"

#include <charconv>

namespace {

// Accepts only text that is wholly a number: "12" gives 12, while "12a", "" or an out-of-range
// value gives nullopt.
template <typename Number>
std::optional<Number> NumberOf(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Splits at the first blank: the word before it and the rest.
std::pair<std::string_view, std::string_view> FirstWord(std::string_view text) {
    const std::size_t blank = text.find(' ');
    // With no blank, the whole text is the word and the rest is empty, so a short "docs" line
    // leaves its later numbers unset.
    if (blank == std::string_view::npos) return {text, {}};
    return {text.substr(0, blank), text.substr(blank + 1)};
}

}  // namespace

BrlinkResponse ReadBrlinkResponse(std::string_view text) {
    BrlinkResponse response;
    BrlinkResult current;
    bool inResult = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);

        if (line.empty()) {
            // A blank line with no result field before it adds nothing, so repeated blank lines
            // make no empty results.
            if (inResult) response.results.push_back(std::move(current));
            current = BrlinkResult{};
            inResult = false;
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);

        if (key == "docs") {
            // For example, "docs=1 10 250" gives first 1, last 10 and total 250.
            const auto [first, rest] = FirstWord(value);
            const auto [last, total] = FirstWord(rest);
            response.first = NumberOf<std::uint32_t>(first);
            response.last = NumberOf<std::uint32_t>(last);
            response.total = NumberOf<std::uint32_t>(total);
        } else if (key == "term") {
            const auto [flag, rest] = FirstWord(value);
            const auto [frequency, term] = FirstWord(rest);
            // "term=y 17 two words" gives a flagged term with frequency 17 and the text "two
            // words". Anything other than "y" is unflagged, and a bad frequency counts as 0.
            response.terms.push_back({flag == "y", NumberOf<std::uint32_t>(frequency).value_or(0), std::string(term)});
        } else if (key == "error") {
            response.error = NumberOf<std::int32_t>(value);
        } else {
            std::string BrlinkResult::*field = nullptr;
            if (key == "title") field = &BrlinkResult::title;
            else if (key == "text") field = &BrlinkResult::text;
            else if (key == "author") field = &BrlinkResult::author;
            else if (key == "subject") field = &BrlinkResult::subject;
            else if (key == "location") field = &BrlinkResult::location;
            else if (key == "rank") field = &BrlinkResult::rank;
            else if (key == "date") field = &BrlinkResult::date;
            else if (key == "objectid") field = &BrlinkResult::objectId;
            if (!field) continue;
            current.*field = value;
            inResult = true;
        }
    }
    // A result still open at the end, with no blank line after it, is not added.
    return response;
}
