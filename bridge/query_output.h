// What ksd_query prints of a response: the table for people, JSON lines and
// paths for scripts. All of it UTF-8.
#pragma once

#include <string>

#include "brlink_response.h"

// The table of the results, then "Results a-b of n." and the ranking terms.
std::string TableText(const BrlinkResponse& response);

// One JSON object a line per result: title, location, date, rank, author,
// subject, summary, objectid.
std::string JsonLines(const BrlinkResponse& response);

// The results' locations, each followed by `end` ('\n', or '\0' for -0).
std::string PathLines(const BrlinkResponse& response, char end);

// Where the result's object is: for a file object the path its handle
// holds, byte for byte; otherwise the stored location in UTF-8.
std::string ResultPath(const BrlinkResult& result);
