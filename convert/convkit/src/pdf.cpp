#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <memory>

#include "converters.h"
#include "convkit.h"
#include "text_sink.h"

namespace convkit {

namespace {

// Malformed files are the kit's daily bread; their complaints are no news.
void quiet(const std::string&, void*) {}

// poppler keeps every page it has made, with its resources, as long as the
// document is loaded: some 10 KB a page, 25 MB more at the end of a
// 2400-page manual. The document is loaded afresh after this many pages;
// reading its fonts again costs too little to measure on such a file.
constexpr int kPagesPerLoad = 500;

std::unique_ptr<poppler::document> load(std::string_view bytes) {
    return std::unique_ptr<poppler::document>(
        poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size())));
}

}  // namespace

void start_pdf() { poppler::set_debug_error_function(quiet, nullptr); }

// Pages in reading order, each ended by a line break; at most
// DA_MAX_PDF_PAGES of them.
std::int32_t convert_pdf(std::string_view bytes, TextSink& sink) {
    std::unique_ptr<poppler::document> document = load(bytes);
    if (!document) return DA_ERR_DAMAGED;
    if (document->is_locked()) return DA_ERR_PROTECTED;
    int pages = std::min(document->pages(), DA_MAX_PDF_PAGES);
    for (int p = 0; p < pages && !sink.full(); ++p) {
        if (p > 0 && p % kPagesPerLoad == 0) {
            document.reset();
            if (!(document = load(bytes))) break;
        }
        std::unique_ptr<poppler::page> page(document->create_page(p));
        if (!page) continue;
        poppler::ustring text = page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout);
        for (std::size_t i = 0; i < text.size(); ++i) {
            char32_t c = text[i];
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
                c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
            sink.put(c);
        }
        sink.end_line();
    }
    return DA_OK;
}

}  // namespace convkit
