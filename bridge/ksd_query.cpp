// ksd_query: searches the index from the command line through the bridge.
// The options are in query_command.h (ksd_query --help); what it prints in
// query_output.h.
//
// Exit codes: 0 results (or the object was opened), 1 no match (a result
// number past the last listed result among them), 2 error.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "brlink_response.h"
#include "brlink_state.h"
#include "ksd_brlink.h"
#include "ksd_cmn.h"
#include "ksd_idx.h"
#include "ksd_idxquery.h"
#include "query_command.h"
#include "platform/codepage.h"
#include "query_output.h"

namespace {

constexpr int kResults = 0;
constexpr int kNoMatch = 1;
constexpr int kError = 2;

// Prints the message under the program's name and returns kError, so a caller can end with `return
// Fail(...)`.
int Fail(const std::string& message) {
    std::fprintf(stderr, "ksd_query: %s\n", message.c_str());
    return kError;
}

// fwrite with an explicit size also writes the NUL bytes that PathLines puts in for -0; fputs
// would stop at the first one.
void Print(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

// Holds a reference to the options, so the QueryOptions must outlive it, as it does in main.
// Search and Open each send one request and return the exit code.
class Query {
public:
    explicit Query(const QueryOptions& options) : options_(options) {}

    int Search() const;
    int Open() const;

private:
    // For JSON and path output, standard output is read by a script, so notes go to standard error
    // instead.
    bool ForScripts() const {
        return options_.output == QueryOptions::Output::json || options_.output == QueryOptions::Output::paths;
    }
    // The message and exit code for an "error=" answer.
    int ReportError(std::int32_t code) const;
    // A response without counts is one "error=" line.
    int ReportFailedSearch(const BrlinkResponse& response) const {
        // With no error code in the response, BRLINK_E_TRANSLATION is reported; it has no case of
        // its own and ends in the default branch.
        return ReportError(response.error.value_or(static_cast<std::int32_t>(BRLINK_E_TRANSLATION)));
    }
    int ReportNoSuchResult(int number, std::uint32_t total) const;

    const QueryOptions& options_;
};

int Query::ReportError(std::int32_t code) const {
    // The response carries a signed code and the constants are unsigned, so the cast compares the
    // same bit pattern.
    switch (static_cast<std::uint32_t>(code)) {
        case BRLINK_E_NOMATCH:
            // Scripts read standard output: the note goes beside it.
            std::fputs("No documents match the query.\n", ForScripts() ? stderr : stdout);
            return kNoMatch;
        case IDX_E_NOINDEX:
        case BRLINK_E_NOINDEX:
            return Fail("there is no index to search yet; build one with the indexer (ksd_tamber -safull)");
        case IDX_E_QUERY:
            return Fail(options_.advanced ? "the expression is malformed: its operators (AND, OR, NOT, NEAR, <, >, "
                                            "field:, [dates]) are not combined as the query language allows"
                                          : "the query is malformed");
        case IDX_E_TERMLEN: return Fail("a quoted phrase is longer than 499 characters");
        case BRLINK_E_DATE0: return Fail("the --from date is not a date");
        case BRLINK_E_DATE1: return Fail("the --to date is not a date");
        case BRLINK_E_CHANGED:
            return Fail("the index cannot be read: a file of it is missing or damaged, or it changed during the "
                        "search; search again, or build it anew with the indexer (ksd_tamber)");
        case BRLINK_E_MEMORY: return Fail("there is not enough memory for the search");
        // Any other code is printed as eight hex digits; 0x12 gives "error 0x00000012".
        default: {
            char hex[16];
            std::snprintf(hex, sizeof hex, "%08X", static_cast<std::uint32_t>(code));
            return Fail(std::string("the search failed (error 0x") + hex + ")");
        }
    }
}

// Result `number` was asked for, and the response has no result there:
// rows that do not exist match nothing.
int Query::ReportNoSuchResult(int number, std::uint32_t total) const {
    // Asking for result 5 when the total is 3 gives "there is no result 5; the query matched 3
    // documents", and the exit code is 1.
    std::string message = "there is no result " + std::to_string(number) + "; the query matched " +
                          std::to_string(total) + (total == 1 ? " document" : " documents");
    // Totals may be estimates, and a search keeps its best 200.
    if (total >= static_cast<std::uint32_t>(number)) message += ", of which only the best ranked are listed";
    std::fprintf(stderr, "ksd_query: %s\n", message.c_str());
    return kNoMatch;
}

int Query::Search() const {
    // The option counts from 1 and the request from 0, so --first 1 asks for result 0.
    const QueryRequest request = MakeQueryRequest(options_, options_.first - 1);
    if (!request.problem.empty()) return Fail(request.problem);
    // A null answer is read as empty text, which gives a response without counts and so a failed
    // search.
    const BrlinkText answer(submitQuery(request.text.c_str(), options_.count));
    const std::string_view text = answer ? answer.get() : "";
    const BrlinkResponse response = ReadBrlinkResponse(text);
    // Results were asked for, and none is there.
    const bool past = options_.count > 0 && response.first && response.results.empty() && !response.error;
    // Raw output is printed as received, with a line end added if it lacks one; the exit code
    // still comes from the parsed response.
    if (options_.output == QueryOptions::Output::raw) {
        Print(std::string(text));
        if (!text.ends_with('\n')) std::fputc('\n', stdout);
        if (past) return ReportNoSuchResult(options_.first, *response.total);
        if (!response.error) return kResults;
        // The error line has already been printed, so only the code is chosen: 1 for no match, 2
        // for anything else.
        return static_cast<std::uint32_t>(*response.error) == BRLINK_E_NOMATCH ? kNoMatch : kError;
    }
    if (!response.first) return ReportFailedSearch(response);
    if (past) return ReportNoSuchResult(options_.first, *response.total);
    switch (options_.output) {
        case QueryOptions::Output::json: Print(JsonLines(response)); break;
        case QueryOptions::Output::paths: Print(PathLines(response, options_.nul ? '\0' : '\n')); break;
        default: Print(TableText(response)); break;
    }
    // The rows are printed first; an error that came along with counts still decides the exit code
    // and its message.
    return response.error ? ReportError(*response.error) : kResults;
}

int Query::Open() const {
    // Exactly one result is asked for, starting at the wanted number, so it is the front of the
    // results if it exists.
    const QueryRequest request = MakeQueryRequest(options_, options_.open - 1);
    if (!request.problem.empty()) return Fail(request.problem);
    const BrlinkText answer(submitQuery(request.text.c_str(), 1));
    const BrlinkResponse response = ReadBrlinkResponse(answer ? answer.get() : "");
    if (!response.first) return ReportFailedSearch(response);
    if (response.error) return ReportError(*response.error);
    if (response.results.empty()) return ReportNoSuchResult(options_.open, *response.total);
    const BrlinkResult& result = response.results.front();
    // The runner's answer is parsed like a search response. Only an explicit error value of 0
    // counts as started; a missing value becomes -1 and fails.
    const BrlinkText opened(runApp(0, result.objectId.c_str()));
    const BrlinkResponse outcome = ReadBrlinkResponse(opened ? opened.get() : "");
    if (outcome.error.value_or(-1) != 0) return Fail("the object runner (ksd_run) could not be started");
    // The title is shown when there is one, else the location, converted to UTF-8.
    std::printf("Opening %s\n", plat::cp1252_to_utf8(result.title.empty() ? result.location : result.title).c_str());
    return kResults;
}

}  // namespace

int main(int argc, char** argv) {
    QueryOptions options;
    if (const std::string problem = ReadQueryOptions(argc, argv, &options); !problem.empty()) {
        Fail(problem);
        std::fputs(kQueryUsage, stderr);
        return kError;
    }
    if (options.help) {
        std::fputs(kQueryUsage, stdout);
        return kResults;
    }
    // The message comes from the common string table. This check happens before brlinkInit, so
    // nothing has to be shut down.
    if (!SettingsInstalled()) return Fail(LoadCommonString(22));
    // Must come before the Query runs, because MakeQueryRequest needs the bridge's texts. Search
    // and Open return instead of exiting, so brlinkDeInit runs on every path.
    brlinkInit();
    // JSON output asks the bridge for ISO dates, which JsonLines copies as they are.
    Bridge().isoDates = options.output == QueryOptions::Output::json;
    const Query query(options);
    const int code = options.open ? query.Open() : query.Search();
    brlinkDeInit();
    return code;
}
