#include "http_response.h"

#include <cctype>

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The next line of the head, without its end.
std::string_view next_line(std::string_view& head) {
    std::size_t end = 0;
    while (end < head.size() && head[end] != '\n' && head[end] != '\0') ++end;
    std::string_view line = head.substr(0, end);
    head.remove_prefix(end < head.size() ? end + 1 : end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// "text/html; charset=UTF-8": the type and the charset parameter.
void read_content_type(std::string_view value, HttpResponse* out) {
    const std::size_t semicolon = value.find(';');
    out->mimeType = lower(trim(value.substr(0, semicolon)));
    std::string_view parameters = semicolon == std::string_view::npos ? std::string_view() : value.substr(semicolon);
    while (!parameters.empty()) {
        parameters.remove_prefix(1);
        const std::size_t next = parameters.find(';');
        const std::string_view parameter = trim(parameters.substr(0, next));
        parameters = next == std::string_view::npos ? std::string_view() : parameters.substr(next);
        const std::size_t equals = parameter.find('=');
        if (equals == std::string_view::npos || lower(trim(parameter.substr(0, equals))) != "charset") continue;
        std::string_view charset = trim(parameter.substr(equals + 1));
        if (charset.size() >= 2 && charset.front() == '"' && charset.back() == '"')
            charset = charset.substr(1, charset.size() - 2);
        out->charset = lower(charset);
    }
}

}  // namespace

bool parse_response_head(std::string_view head, HttpResponse* out) {
    *out = HttpResponse();
    const std::string_view status = next_line(head);
    if (status.substr(0, 5) != "HTTP/") return false;
    const std::size_t blank = status.find(' ');
    if (blank == std::string_view::npos) return false;
    int code = 0;
    std::size_t digits = 0;
    for (std::size_t i = blank + 1; i < status.size() && digits < 3 && std::isdigit(static_cast<unsigned char>(status[i]));
         ++i, ++digits)
        code = code * 10 + (status[i] - '0');
    if (digits != 3) return false;
    out->status = code;

    while (!head.empty()) {
        const std::string_view line = next_line(head);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string name = lower(trim(line.substr(0, colon)));
        const std::string_view value = trim(line.substr(colon + 1));
        if (name == "content-type") {
            read_content_type(value, out);
        } else if (name == "content-encoding") {
            out->encoding.clear();
            for (char c : lower(value))
                if (c != ' ' && c != '\t') out->encoding += c;
        }
    }
    return true;
}
