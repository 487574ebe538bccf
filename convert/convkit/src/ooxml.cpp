#include <algorithm>
#include <charconv>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "converters.h"
#include "convkit.h"
#include "text_sink.h"
#include "xml_stream.h"
#include "zip_archive.h"

namespace convkit {

namespace {

constexpr std::string_view markup_compatibility = "http://schemas.openxmlformats.org/markup-compatibility/2006";

// r:id, in the transitional or the strict form of the format.
const char* relationship_id(const char** attributes) {
    const char* id = xml_attribute(attributes, "id", "http://schemas.openxmlformats.org/officeDocument/2006/relationships");
    return id ? id : xml_attribute(attributes, "id", "http://purl.oclc.org/ooxml/officeDocument/relationships");
}

// Skips what an mc:Fallback element holds: a second rendering of the
// mc:Choice before it.
class FallbackFilter {
public:
    bool enter(std::string_view ns, std::string_view local) {
        if (depth_ > 0 || (local == "Fallback" && ns == markup_compatibility)) ++depth_;
        return depth_ > 0;
    }
    bool leave() {
        if (depth_ == 0) return false;
        --depth_;
        return true;
    }
    bool active() const { return depth_ > 0; }

private:
    int depth_ = 0;
};

// Word documents and slides: text runs <t> in paragraphs <p>.
class ParagraphText : public XmlHandler {
public:
    explicit ParagraphText(TextSink& sink) : sink_(sink) {}

    void start(std::string_view ns, std::string_view local, const char**) override {
        if (fallback_.enter(ns, local)) return;
        if (local == "t") in_text_ = true;
        else if (local == "tab") sink_.put(U'\t');
        else if (local == "br" || local == "cr") sink_.line_break();
        else if (local == "noBreakHyphen") sink_.put(U'-');
    }
    void end(std::string_view, std::string_view local) override {
        if (fallback_.leave()) return;
        if (local == "t") in_text_ = false;
        else if (local == "p") sink_.line_break();
    }
    void text(std::string_view utf8) override {
        if (in_text_ && !fallback_.active()) sink_.put_utf8(utf8);
    }
    bool done() const override { return sink_.full(); }

private:
    TextSink& sink_;
    FallbackFilter fallback_;
    bool in_text_ = false;
};

struct Relationship {
    std::string id, type, target;
};

class RelationshipList : public XmlHandler {
public:
    std::vector<Relationship> list;

    void start(std::string_view, std::string_view local, const char** attributes) override {
        if (local != "Relationship" || list.size() >= DA_MAX_ZIP_PARTS) return;
        const char* id = xml_attribute(attributes, "Id");
        const char* type = xml_attribute(attributes, "Type");
        const char* target = xml_attribute(attributes, "Target");
        const char* mode = xml_attribute(attributes, "TargetMode");
        if (id && target && !(mode && std::string_view(mode) == "External"))
            list.push_back({id, type ? type : "", target});
    }
    void end(std::string_view, std::string_view) override {}
    void text(std::string_view) override {}
    bool done() const override { return false; }
};

// The part a relationship of `source` points at.
std::string resolve(const std::string& source, const std::string& target) {
    if (!target.empty() && target[0] == '/') return target.substr(1);
    std::vector<std::string> path;
    std::string base = source.substr(0, source.rfind('/') + 1) + target;
    for (std::size_t start = 0; start <= base.size();) {
        std::size_t slash = std::min(base.find('/', start), base.size());
        std::string segment = base.substr(start, slash - start);
        if (segment == "..") {
            if (!path.empty()) path.pop_back();
        } else if (!segment.empty() && segment != ".") {
            path.push_back(segment);
        }
        start = slash + 1;
    }
    std::string out;
    for (const std::string& segment : path) out += (out.empty() ? "" : "/") + segment;
    return out;
}

std::int32_t relationships(ZipArchive& zip, const std::string& part, std::vector<Relationship>& out) {
    std::size_t slash = part.rfind('/') + 1;
    std::string rels = part.substr(0, slash) + "_rels/" + part.substr(slash) + ".rels";
    RelationshipList handler;
    std::int32_t result = parse_xml_entry(zip, rels, handler);
    out = std::move(handler.list);
    return result;
}

// The r:id references of `element` children in a main part (sheets of a
// workbook, slides of a presentation), in document order, with names.
class PartList : public XmlHandler {
public:
    explicit PartList(std::string_view element) : element_(element) {}
    std::vector<std::pair<std::string, std::string>> ids;  // relationship id, display name

    void start(std::string_view, std::string_view local, const char** attributes) override {
        if (local != element_ || ids.size() >= DA_MAX_ZIP_PARTS) return;
        const char* id = relationship_id(attributes);
        const char* name = xml_attribute(attributes, "name");
        if (id) ids.emplace_back(id, name ? name : "");
    }
    void end(std::string_view, std::string_view) override {}
    void text(std::string_view) override {}
    bool done() const override { return false; }

private:
    std::string_view element_;
};

struct ListedPart {
    std::string part, name;
};

std::int32_t listed_parts(ZipArchive& zip, const std::string& main, std::string_view element,
                          std::vector<ListedPart>& out) {
    PartList list(element);
    std::vector<Relationship> rels;
    std::int32_t result = parse_xml_entry(zip, main, list);
    if (result == DA_OK) result = relationships(zip, main, rels);
    if (result != DA_OK) return result;
    std::unordered_map<std::string_view, std::string_view> targets;
    for (const Relationship& rel : rels) targets.emplace(rel.id, rel.target);
    for (const auto& [id, name] : list.ids) {
        auto target = targets.find(id);
        if (target != targets.end()) out.push_back({resolve(main, std::string(target->second)), name});
    }
    return DA_OK;
}

// The parts a conversion has read. Each part is read once however often it
// is listed: a hostile file that lists one slide and one notes page
// thousands of times would otherwise cost slides x relationships parses.
class PartsRead {
public:
    // True the first time a part is named.
    bool first(const std::string& part) { return read_.insert(part).second; }

private:
    std::unordered_set<std::string> read_;
};

std::int32_t convert_word(ZipArchive& zip, TextSink& sink) {
    const std::string main = "word/document.xml";
    PartsRead parts;
    parts.first(main);
    ParagraphText handler(sink);
    std::int32_t result = parse_xml_entry(zip, main, handler);
    if (result != DA_OK) return result;
    // Then what the body refers to: headers, footers, notes and comments.
    std::vector<Relationship> rels;
    if (relationships(zip, main, rels) != DA_OK) return DA_OK;
    for (std::string_view kind : {"/header", "/footer", "/footnotes", "/endnotes", "/comments"}) {
        for (const Relationship& rel : rels) {
            if (!rel.type.ends_with(kind) || sink.full()) continue;
            std::string part = resolve(main, rel.target);
            if (!zip.contains(part) || !parts.first(part)) continue;
            ParagraphText extra(sink);
            if ((result = parse_xml_entry(zip, part, extra)) != DA_OK) return result;
        }
    }
    return DA_OK;
}

std::int32_t convert_slides(ZipArchive& zip, TextSink& sink) {
    std::vector<ListedPart> slides;
    std::int32_t result = listed_parts(zip, "ppt/presentation.xml", "sldId", slides);
    PartsRead parts;
    for (std::size_t s = 0; result == DA_OK && s < slides.size() && !sink.full(); ++s) {
        if (!parts.first(slides[s].part)) continue;
        ParagraphText slide(sink);
        if ((result = parse_xml_entry(zip, slides[s].part, slide)) != DA_OK) break;
        // The speaker notes follow their slide.
        std::vector<Relationship> rels;
        if (relationships(zip, slides[s].part, rels) != DA_OK) continue;
        for (const Relationship& rel : rels) {
            if (!rel.type.ends_with("/notesSlide")) continue;
            std::string notes = resolve(slides[s].part, rel.target);
            if (!zip.contains(notes) || !parts.first(notes)) continue;
            ParagraphText handler(sink);
            if ((result = parse_xml_entry(zip, notes, handler)) != DA_OK) break;
        }
    }
    return result;
}

// The shared strings of a workbook: one entry per <si>, phonetic runs left
// out. They are kept end to end in one block, at most `max_shared` of them
// and DA_MAX_TEXT bytes in all; cells referring past that stay empty.
class SharedStrings : public XmlHandler {
public:
    static constexpr std::size_t max_shared = 1u << 20;

    std::string_view operator[](std::size_t index) const {
        if (index >= ends_.size()) return {};
        std::size_t begin = index == 0 ? 0 : ends_[index - 1];
        return std::string_view(blob_).substr(begin, ends_[index] - begin);
    }

    void start(std::string_view, std::string_view local, const char**) override {
        if (local == "si") ends_.push_back(blob_.size());
        else if (local == "rPh") ++phonetic_;
        else if (local == "t") in_text_ = true;
    }
    void end(std::string_view, std::string_view local) override {
        if (local == "rPh") --phonetic_;
        else if (local == "t") in_text_ = false;
    }
    void text(std::string_view utf8) override {
        if (!in_text_ || phonetic_ > 0 || ends_.empty() || blob_.size() + utf8.size() > DA_MAX_TEXT) return;
        blob_.append(utf8);
        ends_.back() = blob_.size();
    }
    bool done() const override { return ends_.size() >= max_shared || blob_.size() >= DA_MAX_TEXT; }

private:
    std::string blob_;
    std::vector<std::size_t> ends_;
    int phonetic_ = 0;
    bool in_text_ = false;
};

// A worksheet: cells separated by tabs, a row per line.
class SheetText : public XmlHandler {
public:
    SheetText(TextSink& sink, const SharedStrings& shared) : sink_(sink), shared_(shared) {}

    void start(std::string_view ns, std::string_view local, const char** attributes) override {
        if (fallback_.enter(ns, local)) return;
        if (local == "row") {
            cells_ = 0;
        } else if (local == "c") {
            const char* type = xml_attribute(attributes, "t");
            type_ = type ? type : "n";
            value_.clear();
        } else if (local == "v" || (local == "t" && type_ == "inlineStr")) {
            in_value_ = true;
        } else if (local == "rPh") {
            ++phonetic_;
        }
    }
    void end(std::string_view, std::string_view local) override {
        if (fallback_.leave()) return;
        if (local == "v" || local == "t") in_value_ = false;
        else if (local == "rPh") --phonetic_;
        else if (local == "c") cell();
        else if (local == "row" && cells_ > 0) sink_.line_break();
    }
    void text(std::string_view utf8) override {
        if (in_value_ && phonetic_ == 0 && value_.size() < DA_MAX_TEXT) value_.append(utf8);
    }
    bool done() const override { return sink_.full(); }

private:
    void cell() {
        std::string_view value = value_;
        if (type_ == "s") {
            std::size_t index = 0;
            auto [end, error] = std::from_chars(value_.data(), value_.data() + value_.size(), index);
            value = error == std::errc() ? shared_[index] : std::string_view();
        } else if (type_ == "b") {
            value = value_ == "1" ? "TRUE" : "FALSE";
        }
        if (value.empty()) return;
        if (cells_++ > 0) sink_.put(U'\t');
        sink_.put_utf8(value);
    }

    TextSink& sink_;
    const SharedStrings& shared_;
    FallbackFilter fallback_;
    std::string type_, value_;
    bool in_value_ = false;
    int phonetic_ = 0;
    int cells_ = 0;
};

std::int32_t convert_workbook(ZipArchive& zip, TextSink& sink) {
    std::vector<ListedPart> sheets;
    std::int32_t result = listed_parts(zip, "xl/workbook.xml", "sheet", sheets);
    if (result != DA_OK) return result;
    SharedStrings shared;
    if (zip.contains("xl/sharedStrings.xml") && (result = parse_xml_entry(zip, "xl/sharedStrings.xml", shared)) != DA_OK)
        return result;
    // Each sheet under its name.
    PartsRead parts;
    for (const ListedPart& sheet : sheets) {
        if (sink.full()) break;
        if (!parts.first(sheet.part)) continue;
        sink.put_utf8(sheet.name);
        sink.line_break();
        if (!zip.contains(sheet.part)) continue;  // a chart sheet
        SheetText handler(sink, shared);
        if ((result = parse_xml_entry(zip, sheet.part, handler)) != DA_OK) return result;
    }
    return DA_OK;
}

}  // namespace

std::int32_t convert_ooxml(std::string_view bytes, Format format, TextSink& sink) {
    ZipArchive zip(bytes);
    if (!zip.is_open()) return DA_ERR_DAMAGED;
    switch (format) {
    case Format::docx:
        return convert_word(zip, sink);
    case Format::xlsx:
        return convert_workbook(zip, sink);
    case Format::pptx:
        return convert_slides(zip, sink);
    default:
        return DA_ERR_BAD_ARGUMENT;
    }
}

}  // namespace convkit
