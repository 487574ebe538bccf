#include "query_command.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "jquery.h"
#include "ksd_idx.h"
#include "ksd_idxquery.h"
#include "platform/codepage.h"

namespace {

// A search lists at most this many results.
constexpr int kMostResults = static_cast<int>(IDX_MAX_RESULTS);
// The engine expands a wildcard only after this many bytes.
constexpr std::size_t kWildcardPrefix = 3;

bool ReadNumber(std::string_view text, int lowest, int* out) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < lowest) return false;
    *out = value;
    return true;
}

std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

// A byte of a word of the query language (Windows-1252 letters and digits).
bool WordByte(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}

// The runs of word bytes (and '*' when `stars`) of `text`, those inside
// double quotes left out when `unquoted`.
std::vector<std::string_view> Words(std::string_view text, bool stars, bool unquoted) {
    std::vector<std::string_view> words;
    auto inWord = [&](char c) { return WordByte(static_cast<unsigned char>(c)) || (stars && c == '*'); };
    bool quoted = false;
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] == '"') quoted = !quoted;
        if (!inWord(text[at]) || (quoted && unquoted)) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && inWord(text[end])) ++end;
        words.push_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

// The operator words of the query language, in any case.
bool IsOperator(std::string_view word) {
    std::string lower(word);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower == "and" || lower == "or" || lower == "not" || lower == "near" || lower == "within";
}

// The first word of `text` with a wildcard the engine cannot expand: fewer
// than three bytes before its first '*' ("" when there is none).
std::string ShortWildcard(std::string_view text) {
    for (std::string_view word : Words(text, true, false)) {
        const std::size_t star = word.find('*');
        if (star != std::string_view::npos && star < kWildcardPrefix && word.find_first_not_of('*') != word.npos)
            return std::string(word);
    }
    return {};
}

// The simple syntax as the request carries it. '&' separates words like any
// punctuation there; as ',' it cannot begin another request parameter.
std::string ForSimple(const std::string& utf8) {
    std::string text = plat::utf8_to_cp1252(utf8);
    std::replace(text.begin(), text.end(), '&', ',');
    return text;
}

// A Boolean expression as the request carries it: a blank after every '&'
// (AND, or a separator inside quotes, either way) keeps it from reading as
// the start of another request parameter.
std::string ForExpression(const std::string& utf8) {
    std::string text;
    for (char c : plat::utf8_to_cp1252(utf8)) {
        text += c;
        if (c == '&') text += ' ';
    }
    return text;
}

std::string WildcardProblem(std::string_view text) {
    const std::string word = ShortWildcard(text);
    return word.empty() ? std::string()
                        : "the wildcard " + plat::cp1252_to_utf8(word) +
                              " needs at least three letters before '*' (the index cannot expand a shorter one)";
}

}  // namespace

const char* const kQueryUsage =
    "usage: ksd_query [OPTIONS] WORDS...\n"
    "       ksd_query [OPTIONS] --advanced EXPRESSION [--rank WORDS]\n"
    "  WORDS                  ranked words; +word required, -word excluded, \"a phrase\", field:value\n"
    "                         (title, author, subject, location, extension, ...), prefix* (three letters at least)\n"
    "  --advanced EXPRESSION  the search window's Advanced form: a Boolean expression with AND, OR, NOT,\n"
    "                         NEAR, a < b (a before b), field:word, prefix*, [date-date]; words after it join it\n"
    "  --rank WORDS           the words that rank the results of --advanced\n"
    "  --what docs|mail|cache results of one source only\n"
    "  --from DATE, --to DATE results dated in the range (YYYY-MM-DD or the locale's short date)\n"
    "  --first N              rank of the first result shown (1 to 200)\n"
    "  --count N              results shown (0 to 200, default 20)\n"
    "  --json                 one JSON object a line per result (UTF-8; dates in ISO 8601)\n"
    "  --paths                locations only, one a line; -0 ends each with a NUL byte instead\n"
    "  --raw                  the bridge's response lines as they are\n"
    "  --open N               open the N-th result (1 to 200)\n"
    "  -h, --help             this text\n"
    "exit status: 0 results listed or opened, 1 no match (or no result N), 2 error\n";

std::string ReadQueryOptions(int argc, char** argv, QueryOptions* options) {
    bool rankGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&](std::string* out) {
            if (i + 1 >= argc) return false;
            *out = argv[++i];
            return true;
        };
        auto number = [&](int lowest, int* out) { return i + 1 < argc && ReadNumber(argv[++i], lowest, out); };
        if (arg == "-h" || arg == "--help") {
            options->help = true;
            return {};
        } else if (arg == "--raw" || arg == "--json" || arg == "--paths") {
            options->output = arg == "--raw"    ? QueryOptions::Output::raw
                              : arg == "--json" ? QueryOptions::Output::json
                                                : QueryOptions::Output::paths;
        } else if (arg == "-0") {
            options->nul = true;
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
        } else if (arg == "--advanced") {
            if (!value(&options->expression)) return "--advanced takes an expression";
            options->advanced = true;
        } else if (arg == "--rank") {
            if (!value(&options->rank)) return "--rank takes words";
            rankGiven = true;
        } else if (arg == "--") {
            options->words.insert(options->words.end(), argv + i + 1, argv + argc);
            break;
        } else if (arg.starts_with("--")) {
            return "unknown option " + std::string(arg);
        } else {
            options->words.emplace_back(arg);
        }
    }
    if (options->nul && options->output == QueryOptions::Output::table) options->output = QueryOptions::Output::paths;
    if (options->nul && options->output != QueryOptions::Output::paths) return "-0 goes with --paths";
    if (rankGiven && !options->advanced) return "--rank goes with --advanced";
    if (options->advanced) {
        // `ksd_query --advanced lake NEAR boat` needs no quotes.
        if (!options->words.empty()) options->expression += " " + Joined(options->words);
        options->words.clear();
        if (options->expression.find_first_not_of(" \t") == std::string::npos) return "--advanced takes an expression";
    } else if (options->words.empty()) {
        return "no query given";
    }
    return {};
}

QueryRequest MakeQueryRequest(const QueryOptions& options, int first) {
    QueryRequest request;
    const bool dates = !options.from.empty() || !options.to.empty();
    if (options.advanced) {
        const std::string expression = ForExpression(options.expression);
        const std::string ranking = ForSimple(options.rank);
        request.problem = WildcardProblem(expression + " " + ranking);
        request.text = "pg=a&q=" + expression + "&r=" + ranking;
    } else {
        const std::string words = ForSimple(Joined(options.words));
        std::string query, ranking;
        if (TranslateSimple(words, &query, &ranking) != 0 || (query.empty() && ranking.empty())) {
            request.problem = "the query has no words to search for";
            return request;
        }
        request.problem = WildcardProblem(words);
        // Quoted, an operator word is a word to find.
        const std::vector<std::string_view> all = Words(words, true, false);
        const bool onlyOperators =
            Words(words, true, true).size() == all.size() && std::all_of(all.begin(), all.end(), IsOperator);
        // The Boolean query is read by the engine, where these are operators.
        std::string selecting;
        for (std::string_view word : Words(query, false, true))
            if (selecting.empty() && IsOperator(word)) selecting = word;
        if (request.problem.empty() && onlyOperators)
            request.problem = "the query has only operators of the query language (AND, OR, NOT, NEAR, WITHIN): "
                              "to find such a word, put it in quotes (\"" + plat::cp1252_to_utf8(all.front()) +
                              "\"); for a Boolean expression use --advanced";
        else if (request.problem.empty() && !selecting.empty())
            request.problem = plat::cp1252_to_utf8(selecting) +
                              " is an operator of the query language, not a word to find; to find the word, put it "
                              "in quotes (\"" + plat::cp1252_to_utf8(selecting) + "\")";
        // A date range is joined to the selection; words that only rank
        // must then select too, or the range alone would be the selection
        // and every document of those dates would match.
        if (dates)
            request.text = "pg=a&q=" + (query.empty() ? JoinRankingByOr(ranking) : query) + "&r=" + words;
        else
            request.text = "pg=q&q=" + words;
    }
    request.text += "&stq=" + std::to_string(first);
    if (!options.what.empty()) request.text += "&what=" + options.what;
    if (!options.from.empty()) request.text += "&d0=" + plat::utf8_to_cp1252(options.from);
    if (!options.to.empty()) request.text += "&d1=" + plat::utf8_to_cp1252(options.to);
    return request;
}
