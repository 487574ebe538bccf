/*
 * Walks the bridge response one line at a time. It drops length lines, swaps each object string
 * for a number from ResultIds, and converts every other line from Windows-1252.
 */
#include "page_answer.h"

#include "platform/codepage.h"

namespace {

constexpr std::string_view kObjectLength = "objectidlen=";
constexpr std::string_view kObject = "objectid=";

}  // namespace

std::string PageAnswer(std::string_view bridgeResponse, ResultIds& ids) {
    std::string answer;
    // An eighth extra is reserved for bytes that grow when converted to UTF-8.
    answer.reserve(bridgeResponse.size() + bridgeResponse.size() / 8);
    while (!bridgeResponse.empty()) {
        const std::size_t end = bridgeResponse.find('\n');
        const bool lineEnd = end != std::string_view::npos;
        const std::string_view line = bridgeResponse.substr(0, end);
        // A final line with no line feed gets none added, so the answer ends as the response did;
        // a trailing line feed adds no empty line because the loop stops once the view is empty.
        bridgeResponse = lineEnd ? bridgeResponse.substr(end + 1) : std::string_view{};
        if (line.starts_with(kObjectLength)) continue;
        if (line.starts_with(kObject))
            answer += "id=" + std::to_string(ids.Remember(std::string(line.substr(kObject.size()))));
        else
            answer += plat::cp1252_to_utf8(line);
        if (lineEnd) answer += '\n';
    }
    return answer;
}
