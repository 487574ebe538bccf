// ksd_query's command line: its options and usage, the checks a query gets
// before it is sent, and the bridge request made of it.
#pragma once

#include <string>
#include <vector>

struct QueryOptions {
    enum class Output { table, json, paths, raw };

    std::string what;  // --what: docs, mail or cache
    std::string from;  // --from / --to: the date range, as typed
    std::string to;
    int first = 1;  // --first, from 1
    int count = 20;
    int open = 0;   // --open N; 0: list the results
    Output output = Output::table;
    bool nul = false;   // -0: paths end with a NUL byte instead of a line end
    bool help = false;  // -h, --help
    // --advanced: `expression` is a Boolean expression of the engine's query
    // language, ranked by `rank` (--rank, simple syntax).
    bool advanced = false;
    std::string expression;
    std::string rank;
    std::vector<std::string> words;  // the query in the simple syntax (UTF-8)
};

extern const char* const kQueryUsage;

// Reads the command line into *out: "" or the message for a bad one.
std::string ReadQueryOptions(int argc, char** argv, QueryOptions* out);

// The request for the options, its result `first` counting from 0, or the
// message for a query that cannot find anything as typed (no words, a
// wildcard too short, an operator where a word was meant). Needs the
// bridge's texts (brlinkInit).
struct QueryRequest {
    std::string text;
    std::string problem;
};
QueryRequest MakeQueryRequest(const QueryOptions& options, int first);
