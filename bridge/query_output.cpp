/*
 * Turns a parsed bridge response into the text ksd_query prints. The response's strings are
 * Windows-1252, and each passes through Utf8 on its way out. TableText sets them in columns sized
 * to the widest date and rank. JsonLines builds one object per result with its own string
 * escaping. PathLines writes one location per result. Both JsonLines and PathLines take that
 * location from ResultPath, which decodes the object id and, for a file object, returns the path
 * its handle holds byte for byte, or otherwise the converted stored location.
 */
#include "query_output.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "ksd_agent.h"
#include "platform/codepage.h"

namespace {

// Titles are cut or padded to this many bytes, so the Location column starts at the same character
// on every row.
constexpr std::size_t kTitleWidth = 40;
// The file agent's type: its object handle is the file's path.
constexpr std::uint32_t kFileAgentType = 0;

std::string Utf8(std::string_view cp1252) { return plat::cp1252_to_utf8(cp1252); }

// The lead byte gives the sequence length: below 0x80 one byte, 0xC2-0xDF two, 0xE0-0xEF three,
// 0xF0-0xF4 four; 0x80-0xC1 and 0xF5 up are rejected. Every following byte must match 10xxxxxx.
// For example, C3 A9 passes, but a lone E9 at the end fails because it needs three bytes.
bool ValidUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                                   : lead >= 0xF0 && lead < 0xF5                 ? 4
                                                                                 : 0;
        if (length == 0 || at + length > text.size()) return false;
        for (std::size_t i = 1; i < length; ++i)
            if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return false;
        at += length;
    }
    return true;
}

void AppendJsonString(std::string& out, std::string_view utf8) {
    out += '"';
    for (char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
}

// Reads out.back(), so out must be non-empty: either ending in the '{' just opened, which gets no
// comma, or in a previous field.
void AppendJsonField(std::string& out, const char* name, std::string_view utf8) {
    out += out.back() == '{' ? "\"" : ",\"";
    out += name;
    out += "\":";
    AppendJsonString(out, utf8);
}

}  // namespace

// Only a handle of the file agent type, longer than one byte and starting with '/', counts as a
// path. strnlen stops at a NUL inside the handle's length. The decoded handle is released with
// std::free when the block ends.
std::string ResultPath(const BrlinkResult& result) {
    std::uint32_t type = 0;
    OBJECT_HANDLE* handle = nullptr;
    if (ObjectStringToObject(result.objectId.c_str(), &type, &handle)) {
        const std::unique_ptr<OBJECT_HANDLE, decltype(&std::free)> owned(handle, &std::free);
        const auto* data = reinterpret_cast<const char*>(handle->data);
        if (type == kFileAgentType && handle->length > 1 && data[0] == '/')
            return std::string(data, strnlen(data, handle->length));
    }
    return Utf8(result.location);
}

std::string TableText(const BrlinkResponse& response) {
    // Both widths start at 4, the length of the "Rank" and "Date" headers, so a column is never
    // narrower than its heading.
    std::size_t dateWidth = 4;
    std::size_t rankWidth = 4;
    for (const BrlinkResult& result : response.results) {
        dateWidth = std::max(dateWidth, result.date.size());
        rankWidth = std::max(rankWidth, result.rank.size());
    }
    // The "#" column is as wide as the digits of the last number; a last of 120 gives width 3.
    const int numberWidth = static_cast<int>(std::to_string(*response.last).size());
    std::string out;
    char line[256];
    std::snprintf(line, sizeof line, "%*s  %*s  %-*s  %-*s  %s\n", numberWidth, "#", static_cast<int>(rankWidth),
                  "Rank", static_cast<int>(dateWidth), "Date", static_cast<int>(kTitleWidth), "Title", "Location");
    out += line;
    // Rows are numbered one after another starting from response.first.
    std::uint32_t number = *response.first;
    for (const BrlinkResult& result : response.results) {
        // Windows-1252 is one byte per character, so cutting and padding
        // happen before the conversion.
        std::string title = result.title.substr(0, kTitleWidth);
        title.resize(kTitleWidth, ' ');
        std::string date = result.date;
        date.resize(dateWidth, ' ');
        std::snprintf(line, sizeof line, "%*u  %*s  ", numberWidth, number++, static_cast<int>(rankWidth),
                      result.rank.c_str());
        out += line + Utf8(date) + "  " + Utf8(title) + "  " + Utf8(result.location) + "\n";
    }
    // The footer reads, for example, "Results 1-20 of 57." Each term is followed by its frequency
    // in parentheses, with "unused, " before it for a term that was not used, as in "boat (unused,
    // 0)".
    out += "Results " + std::to_string(*response.first) + "-" + std::to_string(*response.last) + " of " +
           std::to_string(*response.total) + ".";
    if (!response.terms.empty()) {
        out += " Ranked by:";
        for (const BrlinkTerm& term : response.terms)
            out += " " + Utf8(term.text) + " (" + (term.used ? "" : "unused, ") + std::to_string(term.frequency) + ")";
    }
    return out + "\n";
}

std::string JsonLines(const BrlinkResponse& response) {
    std::string out;
    for (const BrlinkResult& result : response.results) {
        const std::string path = ResultPath(result);
        out += '{';
        AppendJsonField(out, "title", Utf8(result.title));
        // File paths are raw bytes and may not be UTF-8; in that case the converted stored
        // location is used, so every line stays UTF-8.
        AppendJsonField(out, "location", ValidUtf8(path) ? path : Utf8(result.location));
        // The date is copied without conversion. With isoDates set by main it is ISO text; an
        // empty date becomes JSON null.
        if (result.date.empty())
            out += ",\"date\":null";
        else
            AppendJsonField(out, "date", result.date);
        // atoi turns "87" into 87, and any non-numeric rank into 0, so the field is always a JSON
        // number.
        out += ",\"rank\":" + std::to_string(std::atoi(result.rank.c_str()));
        AppendJsonField(out, "author", Utf8(result.author));
        AppendJsonField(out, "subject", Utf8(result.subject));
        AppendJsonField(out, "summary", Utf8(result.text));
        AppendJsonField(out, "objectid", result.objectId);
        out += "}\n";
    }
    return out;
}

std::string PathLines(const BrlinkResponse& response, char end) {
    std::string out;
    // Each path keeps its raw bytes, and `end` follows every entry, the last one too.
    for (const BrlinkResult& result : response.results) out += ResultPath(result) + end;
    return out;
}
