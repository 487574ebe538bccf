// Conversion throughput of the kit, in megabytes of document per second
// and megabytes of text delivered per second ("text_rate"), through the same
// DA*/TA* sequence the conversion worker uses.
#include <benchmark/benchmark.h>

#include <string>

#include "convkit.h"
#include "legacy_documents.h"
#include "memory_io.h"
#include "sample_pdf.h"

namespace {

const char* const words[] = {"search", "index", "document", "Caf\xC3\xA9", "conversion", "quick",
                             "brown",  "fox",   "jumps",    "over",       "the",        "lazy dog"};

std::string sentence(std::size_t i) {
    std::string line;
    for (std::size_t k = 0; k < 12; ++k) line += std::string(words[(i * 7 + k * 5) % 12]) + " ";
    return line;
}

std::string plain_text(std::size_t size) {
    std::string text;
    for (std::size_t i = 0; text.size() < size; ++i) text += sentence(i) + "\n";
    return text;
}

std::string html(std::size_t size) {
    std::string page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Benchmark</title>"
                       "<style>p { margin: 0 }</style></head><body>\n";
    for (std::size_t i = 0; page.size() < size; ++i)
        page += "<p class=\"x\">" + sentence(i) + "&amp; <b>bold</b> &eacute;</p>\n";
    return page + "</body></html>\n";
}

// RTF whose groups switch code pages, as text pasted together from several
// sources does: each switch used to load and unload an iconv module.
std::string rtf(std::size_t size) {
    std::string document = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0 Arial;}}\n";
    for (std::size_t i = 0; document.size() < size; ++i)
        document += "{\\mac \\'8e}" + sentence(i) + "{\\pc \\'82}{\\pca \\'82}\\'cf\\'f0\\par\n";
    return document + "}";
}

std::string pdf(std::size_t size) {
    std::vector<std::vector<std::string>> pages;
    std::size_t total = 0;
    for (std::size_t i = 0; total < size; ++i) {
        if (i % 50 == 0) pages.emplace_back();
        std::string line = sentence(i);
        line[3] = 'e';  // ASCII only: the sample writer sets plain Helvetica
        total += line.size() + 8;
        pages.back().push_back(line);
    }
    return convkit_testkit::make_pdf(pages);
}

std::u16string utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Word: the paragraphs in pieces of 64, alternately 8-bit and UTF-16 (the
// piece table of a file fast-saved many times).
std::string word(std::size_t size) {
    std::vector<convkit_testkit::WordPiece> pieces;
    std::size_t total = 0;
    for (std::size_t i = 0; total < size; ++i) {
        if (i % 64 == 0) pieces.push_back({u"", pieces.size() % 2 == 0});
        pieces.back().text += utf16(sentence(i)) + u"\r";
        total += (pieces.back().eight_bit ? 1 : 2) * (sentence(i).size() + 1);
    }
    return convkit_testkit::word_document(pieces);
}

// Excel: rows of a shared string, a label, a number and a compressed number.
std::string excel(std::size_t size) {
    std::vector<std::u16string> shared;
    std::vector<std::string> cells;
    std::size_t total = 0;
    for (std::uint16_t row = 0; total < size && row < 65535; ++row) {
        shared.push_back(utf16(sentence(row)));
        cells.push_back(convkit_testkit::label_sst(row, 0, row));
        cells.push_back(convkit_testkit::label_cell(row, 1, utf16(sentence(row + 1))));
        cells.push_back(convkit_testkit::number_cell(row, 2, row * 1.5));
        cells.push_back(convkit_testkit::rk_cell(row, 3, (static_cast<std::uint32_t>(row) << 2) | 2));
        total += 2 * sentence(row).size() + 40;
    }
    return convkit_testkit::excel_workbook({{"Sheet1", cells}}, shared);
}

// PowerPoint: slides of a title, a box of ten lines and notes.
std::string powerpoint(std::size_t size) {
    std::vector<convkit_testkit::Slide> slides;
    std::size_t total = 0;
    for (std::size_t i = 0; total < size; ++i) {
        std::u16string box;
        for (std::size_t k = 0; k < 10; ++k) box += utf16(sentence(i * 10 + k)) + u"\r";
        slides.push_back({{utf16(sentence(i))}, {box}, {utf16(sentence(i + 3))}});
        total += 2 * box.size() + 300;
    }
    return convkit_testkit::powerpoint(slides);
}

std::string wordperfect(std::size_t size) {
    std::string text;
    for (std::size_t i = 0; text.size() < size; ++i) {
        std::string line = sentence(i);
        line[3] = 'e';  // ASCII: WordPerfect 5 stores other characters as codes of its own
        text += line + "\n";
    }
    return convkit_testkit::wordperfect(text);
}

// Spreadsheets: a column of labels, one per row.
std::vector<std::pair<int, std::string>> labels(std::size_t size) {
    std::vector<std::pair<int, std::string>> labels;
    std::size_t total = 0;
    for (int row = 0; total < size && row < 8191; ++row) {
        std::string line = sentence(static_cast<std::size_t>(row));
        line[3] = 'e';
        total += line.size() + 8;
        labels.push_back({row, line});
    }
    return labels;
}

std::string write(std::size_t size) {
    std::string text;
    for (std::size_t i = 0; text.size() < size; ++i) {
        std::string line = sentence(i);
        line[3] = 'e';
        text += line + "\r\n";
    }
    return convkit_testkit::write_document(text);
}

void convert(benchmark::State& state, const std::string& document) {
    DAInit();
    std::size_t text = 0;
    for (auto _ : state) {
        auto converted = convkit_testkit::convert_memory(document);
        if (converted.result != DA_OK) state.SkipWithError("conversion failed");
        text = converted.text.size();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
    state.counters["text_bytes"] = static_cast<double>(text);
    state.counters["text_rate"] = benchmark::Counter(static_cast<double>(state.iterations() * text),
                                                     benchmark::Counter::kIsRate, benchmark::Counter::kIs1024);
    DADeInit();
}

void BM_PlainText(benchmark::State& state) { convert(state, plain_text(8u << 20)); }
void BM_Html(benchmark::State& state) { convert(state, html(8u << 20)); }
void BM_Rtf(benchmark::State& state) { convert(state, rtf(1u << 20)); }
void BM_Pdf(benchmark::State& state) { convert(state, pdf(2u << 20)); }

void BM_Word(benchmark::State& state) { convert(state, word(4u << 20)); }
void BM_Excel(benchmark::State& state) { convert(state, excel(2u << 20)); }
void BM_PowerPoint(benchmark::State& state) { convert(state, powerpoint(2u << 20)); }
void BM_WordPerfect(benchmark::State& state) { convert(state, wordperfect(1u << 20)); }
void BM_Lotus(benchmark::State& state) { convert(state, convkit_testkit::worksheet(0x0406, labels(512u << 10), 1)); }
void BM_LotusWk3(benchmark::State& state) {
    convert(state, convkit_testkit::lotus_workbook(0x1000, {{labels(512u << 10), 1}}));
}
void BM_QuattroWb1(benchmark::State& state) {
    convert(state, convkit_testkit::quattro_notebook(0x1001, {{labels(512u << 10), 1}}));
}
void BM_Write(benchmark::State& state) { convert(state, write(1u << 20)); }

BENCHMARK(BM_PlainText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Html)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rtf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Word)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Excel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PowerPoint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WordPerfect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lotus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LotusWk3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuattroWb1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
