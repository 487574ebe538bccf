// ksd_query: searches the index from the command line through the bridge.
//
//   ksd_query [--what docs|mail|cache] [--from DATE] [--to DATE]
//             [--first N] [--count N] [--raw] [--open N] QUERY...
//
// Exit codes: 0 results (or the object was opened), 1 no match, 2 error
// (a result number past the last listed result among them).
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "brlink_response.h"
#include "ksd_brlink.h"
#include "ksd_idx.h"
#include "ksd_idxquery.h"
#include "platform/codepage.h"

namespace {

constexpr int kResults = 0;
constexpr int kNoMatch = 1;
constexpr int kError = 2;
constexpr std::size_t kTitleWidth = 40;
// A search lists at most this many results.
constexpr int kMostResults = static_cast<int>(IDX_MAX_RESULTS);

struct Options {
    std::string what;
    std::string from;
    std::string to;
    int first = 1;
    int count = 20;
    int open = 0;
    bool raw = false;
    std::vector<std::string> words;
};

constexpr const char* kUsage =
    "usage: ksd_query [--what docs|mail|cache] [--from DATE] [--to DATE] [--first N] [--count N]\n"
    "                 [--raw] [--open N] QUERY...\n"
    "  QUERY    words; +word required, -word excluded, \"a phrase\", field:value\n"
    "  --first  rank of the first result shown (1 to 200)   --count  results shown (0 to 200)\n"
    "  --raw    print the bridge's response lines            --open   open the N-th result (1 to 200)\n"
    "exit status: 0 results listed or opened, 1 no match, 2 error (no result N among them)\n";

int Fail(const std::string& message) {
    std::fprintf(stderr, "ksd_query: %s\n", message.c_str());
    return kError;
}

bool ReadNumber(std::string_view text, int lowest, int* out) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < lowest) return false;
    *out = value;
    return true;
}

// Reads the command line; an empty text, or the message for a bad one.
std::string ReadOptions(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&](std::string* out) {
            if (i + 1 >= argc) return false;
            *out = argv[++i];
            return true;
        };
        auto number = [&](int lowest, int* out) { return i + 1 < argc && ReadNumber(argv[++i], lowest, out); };
        if (arg == "--raw") {
            options->raw = true;
        } else if (arg == "--what") {
            if (!value(&options->what) ||
                (options->what != "docs" && options->what != "mail" && options->what != "cache"))
                return "--what takes docs, mail or cache";
        } else if (arg == "--from" || arg == "--to") {
            std::string* date = arg == "--from" ? &options->from : &options->to;
            if (!value(date)) return std::string(arg) + " takes a date";
            // '&' would begin another request parameter; no date has one.
            if (date->find('&') != std::string::npos) return std::string(arg) + ": \"" + *date + "\" is not a date";
        } else if (arg == "--first") {
            if (!number(1, &options->first) || options->first > kMostResults)
                return "--first takes a number from 1 to 200";
        } else if (arg == "--count") {
            if (!number(0, &options->count) || options->count > kMostResults)
                return "--count takes a number from 0 to 200";
        } else if (arg == "--open") {
            if (!number(1, &options->open) || options->open > kMostResults)
                return "--open takes a result number from 1 to 200";
        } else if (arg == "--") {
            options->words.insert(options->words.end(), argv + i + 1, argv + argc);
            break;
        } else if (arg.starts_with("--")) {
            return "unknown option " + std::string(arg);
        } else {
            options->words.emplace_back(arg);
        }
    }
    if (options->words.empty()) return "no query given";
    return {};
}

// The bridge request for the options; `first` counts from 0.
std::string Request(const Options& options, int first) {
    std::string query;
    for (const std::string& word : options.words) query += (query.empty() ? "" : " ") + word;
    // In the query syntax '&' separates words like any punctuation; as ','
    // it cannot begin another request parameter.
    query = plat::utf8_to_cp1252(query);
    std::replace(query.begin(), query.end(), '&', ',');
    std::string request = "pg=q&q=" + query + "&stq=" + std::to_string(first);
    if (!options.what.empty()) request += "&what=" + options.what;
    if (!options.from.empty()) request += "&d0=" + plat::utf8_to_cp1252(options.from);
    if (!options.to.empty()) request += "&d1=" + plat::utf8_to_cp1252(options.to);
    return request;
}

struct FreeText {
    void operator()(char* text) const { brlinkFree(text); }
};
using Text = std::unique_ptr<char, FreeText>;

// The message and exit code for an "error=" answer.
int ReportError(std::int32_t code) {
    switch (static_cast<std::uint32_t>(code)) {
        case BRLINK_E_NOMATCH: std::printf("No documents match the query.\n"); return kNoMatch;
        case IDX_E_NOINDEX:
        case BRLINK_E_NOINDEX: return Fail("there is no index to search yet; build one with the indexer (ksd_tamber)");
        case IDX_E_QUERY:
        case IDX_E_TERMLEN:
            return Fail("the query is malformed (note: a wildcard needs three letters before '*', "
                        "a quoted phrase at most 499 characters)");
        case BRLINK_E_DATE0: return Fail("the --from date is not a date");
        case BRLINK_E_DATE1: return Fail("the --to date is not a date");
        case BRLINK_E_CHANGED:
            return Fail("the index cannot be read: a file of it is missing or damaged, or it changed during the "
                        "search; search again, or build it anew with the indexer (ksd_tamber)");
        case BRLINK_E_MEMORY: return Fail("there is not enough memory for the search");
        default: {
            char hex[16];
            std::snprintf(hex, sizeof hex, "%08X", static_cast<std::uint32_t>(code));
            return Fail(std::string("the search failed (error 0x") + hex + ")");
        }
    }
}

std::string ForTerminal(std::string_view text) { return plat::cp1252_to_utf8(text); }

void PrintTable(const BrlinkResponse& response) {
    std::size_t dateWidth = 4;
    std::size_t rankWidth = 4;
    for (const BrlinkResult& result : response.results) {
        dateWidth = std::max(dateWidth, result.date.size());
        rankWidth = std::max(rankWidth, result.rank.size());
    }
    const int numberWidth = static_cast<int>(std::to_string(*response.last).size());
    std::printf("%*s  %*s  %-*s  %-*s  %s\n", numberWidth, "#", static_cast<int>(rankWidth), "Rank",
                static_cast<int>(dateWidth), "Date", static_cast<int>(kTitleWidth), "Title", "Location");
    std::uint32_t number = *response.first;
    for (const BrlinkResult& result : response.results) {
        // Windows-1252 is one byte per character, so cutting and padding
        // happen before the conversion.
        std::string title = result.title.substr(0, kTitleWidth);
        title.resize(kTitleWidth, ' ');
        std::string date = result.date;
        date.resize(dateWidth, ' ');
        std::printf("%*u  %*s  %s  %s  %s\n", numberWidth, number++, static_cast<int>(rankWidth),
                    result.rank.c_str(), ForTerminal(date).c_str(), ForTerminal(title).c_str(),
                    ForTerminal(result.location).c_str());
    }
    std::printf("Results %u-%u of %u.", *response.first, *response.last, *response.total);
    if (!response.terms.empty()) {
        std::printf(" Ranked by:");
        for (const BrlinkTerm& term : response.terms)
            std::printf(" %s (%s%u)", ForTerminal(term.text).c_str(), term.used ? "" : "unused, ", term.frequency);
    }
    std::printf("\n");
}

int ExitCodeOf(const BrlinkResponse& response) {
    if (!response.error) return kResults;
    return static_cast<std::uint32_t>(*response.error) == BRLINK_E_NOMATCH ? kNoMatch : kError;
}

// A response without counts is one "error=" line.
int ReportFailedSearch(const BrlinkResponse& response) {
    return ReportError(response.error.value_or(static_cast<std::int32_t>(BRLINK_E_TRANSLATION)));
}

// Result `number` was asked for, and the response has no result there.
int ReportNoSuchResult(int number, std::uint32_t total) {
    std::string message = "there is no result " + std::to_string(number) + "; the query matched " +
                          std::to_string(total) + (total == 1 ? " document" : " documents");
    // Totals may be estimates, and a search keeps its best 200.
    if (total >= static_cast<std::uint32_t>(number)) message += ", of which only the best ranked are listed";
    return Fail(message);
}

// Results were asked for, and none is there.
bool PastTheLastResult(const Options& options, const BrlinkResponse& response) {
    return options.count > 0 && response.first && response.results.empty() && !response.error;
}

int Search(const Options& options) {
    const Text answer(submitQuery(Request(options, options.first - 1).c_str(), options.count));
    const std::string_view text = answer ? answer.get() : "";
    const BrlinkResponse response = ReadBrlinkResponse(text);
    const bool past = PastTheLastResult(options, response);
    if (options.raw) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        if (!text.ends_with('\n')) std::fputc('\n', stdout);
        return past ? ReportNoSuchResult(options.first, *response.total) : ExitCodeOf(response);
    }
    if (!response.first) return ReportFailedSearch(response);
    if (past) return ReportNoSuchResult(options.first, *response.total);
    PrintTable(response);
    return response.error ? ReportError(*response.error) : kResults;
}

int Open(const Options& options) {
    const Text answer(submitQuery(Request(options, options.open - 1).c_str(), 1));
    const BrlinkResponse response = ReadBrlinkResponse(answer ? answer.get() : "");
    if (!response.first) return ReportFailedSearch(response);
    if (response.error) return ReportError(*response.error);
    if (response.results.empty()) return ReportNoSuchResult(options.open, *response.total);
    const BrlinkResult& result = response.results.front();
    const Text opened(runApp(0, result.objectId.c_str()));
    const BrlinkResponse outcome = ReadBrlinkResponse(opened ? opened.get() : "");
    if (outcome.error.value_or(-1) != 0) return Fail("the object runner (ksd_run) could not be started");
    std::printf("Opening %s\n", ForTerminal(result.title.empty() ? result.location : result.title).c_str());
    return kResults;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (const std::string problem = ReadOptions(argc, argv, &options); !problem.empty()) {
        Fail(problem);
        std::fputs(kUsage, stderr);
        return kError;
    }
    brlinkInit();
    const int code = options.open ? Open(options) : Search(options);
    brlinkDeInit();
    return code;
}
