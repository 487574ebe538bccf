// Stored values written into line-based formats: the bridge's "key=value"
// response lines and the rows of the search window's result list. A value
// comes from a file name or a document and may hold any byte; a line feed in
// it would begin a line of its own (in a bridge response, a forged result
// with an object string of its own).
#pragma once

#include <string>
#include <string_view>

// `text` with every control character (bytes 0x00-0x1F and 0x7F) replaced by
// a blank. All other bytes stay as they are, so the length does not change
// and a text without control characters comes back unchanged.
std::string LineText(std::string_view text);
