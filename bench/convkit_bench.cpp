// Conversion throughput of the kit, in megabytes of document per second,
// through the same DA*/TA* sequence the conversion worker uses.
#include <benchmark/benchmark.h>

#include <string>

#include "convkit.h"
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
    DADeInit();
}

void BM_PlainText(benchmark::State& state) { convert(state, plain_text(8u << 20)); }
void BM_Html(benchmark::State& state) { convert(state, html(8u << 20)); }
void BM_Rtf(benchmark::State& state) { convert(state, rtf(1u << 20)); }
void BM_Pdf(benchmark::State& state) { convert(state, pdf(2u << 20)); }

BENCHMARK(BM_PlainText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Html)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rtf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pdf)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
