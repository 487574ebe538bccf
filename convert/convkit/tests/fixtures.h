// Documents for the tests, built in memory: zip archives with libzip and
// the office formats on top of them.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace fixtures {

using Entries = std::vector<std::pair<std::string, std::string>>;

// A zip archive of the entries, in order; the first is stored uncompressed
// when `store_first` (as OpenDocument's "mimetype" must be).
std::string zip_of(const Entries& entries, bool store_first = false);

// A Word document whose body is `body` (w: elements); `extra` parts are
// added, with relationships `rels` (Relationship elements) of the body.
std::string docx(const std::string& body, const Entries& extra = {}, const std::string& rels = "");

// A workbook: sheets by name with their <sheetData> content, and the shared
// strings.
std::string xlsx(const std::vector<std::pair<std::string, std::string>>& sheets,
                 const std::vector<std::string>& shared);

// A presentation: the <p:spTree> content of each slide, listed in
// `order` (indexes into `slides`), with speaker notes text per slide ("" for none).
std::string pptx(const std::vector<std::string>& slides, const std::vector<int>& order,
                 const std::vector<std::string>& notes);

// Paragraphs of a slide's shape tree.
std::string shape(const std::vector<std::string>& paragraphs);

// An OpenDocument file of `kind` ("text", "spreadsheet", "presentation")
// whose <office:body> holds `body`.
std::string odf(const std::string& kind, const std::string& body, const Entries& extra = {});

// Deterministic bytes that look like nothing in particular.
std::string junk(std::size_t size, unsigned seed);

}  // namespace fixtures
