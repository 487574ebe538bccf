#include <algorithm>
#include <charconv>
#include <string>

#include "converters.h"
#include "convkit.h"
#include "text_sink.h"
#include "xml_stream.h"
#include "zip_archive.h"

namespace convkit {

namespace {

constexpr std::string_view text_ns = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr std::string_view table_ns = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";

// Runs of blanks a single <text:s> may stand for.
constexpr long max_spaces = 1000;

// The body of content.xml: paragraphs and headings each on a line; in
// tables, cells separated by tabs and a row per line. Text that tracked
// changes removed is left out.
class OdfText : public XmlHandler {
public:
    explicit OdfText(TextSink& sink) : sink_(sink) {}

    void start(std::string_view ns, std::string_view local, const char** attributes) override {
        if (skip_ > 0 || (ns == text_ns && local == "tracked-changes")) {
            ++skip_;
            return;
        }
        if (ns == table_ns && (local == "table-cell" || local == "covered-table-cell")) {
            ++cells_;
            if (cell_count_++ > 0) sink_.put(U'\t');
            cell_text_ = false;
        } else if (ns == table_ns && local == "table-row") {
            cell_count_ = 0;
        } else if (ns == text_ns) {
            if (local == "p" || local == "h") {
                if (cells_ > 0 && cell_text_) sink_.put(U' ');
                ++paragraphs_;
            } else if (local == "s") {
                const char* count = xml_attribute(attributes, "c", text_ns);
                long n = 1;
                if (count) std::from_chars(count, count + std::char_traits<char>::length(count), n);
                for (long k = std::clamp(n, 0L, max_spaces); k > 0; --k) sink_.put(U' ');
            } else if (local == "tab") {
                sink_.put(U'\t');
            } else if (local == "line-break") {
                sink_.line_break();
            }
        }
    }
    void end(std::string_view ns, std::string_view local) override {
        if (skip_ > 0) {
            --skip_;
            return;
        }
        if (ns == table_ns && (local == "table-cell" || local == "covered-table-cell")) {
            --cells_;
        } else if (ns == table_ns && local == "table-row") {
            sink_.line_break();
        } else if (ns == text_ns && (local == "p" || local == "h")) {
            --paragraphs_;
            if (cells_ > 0) cell_text_ = true;
            else sink_.line_break();
        }
    }
    void text(std::string_view utf8) override {
        if (skip_ == 0 && paragraphs_ > 0) sink_.put_utf8(utf8);
    }
    bool done() const override { return sink_.full(); }

private:
    TextSink& sink_;
    int skip_ = 0;
    int paragraphs_ = 0;
    int cells_ = 0;
    int cell_count_ = 0;
    bool cell_text_ = false;
};

}  // namespace

std::int32_t convert_odf(std::string_view bytes, TextSink& sink) {
    ZipArchive zip(bytes);
    if (!zip.is_open()) return DA_ERR_DAMAGED;
    // Encrypted parts are named in the manifest.
    std::string manifest;
    if (zip.contains("META-INF/manifest.xml") && zip.read_all("META-INF/manifest.xml", manifest, 1u << 20) == DA_OK &&
        manifest.find("encryption-data") != std::string::npos)
        return DA_ERR_PROTECTED;
    OdfText handler(sink);
    return parse_xml_entry(zip, "content.xml", handler);
}

}  // namespace convkit
