/*
 * Builds test inputs in memory: zip_of packs named entries into a ZIP archive with libzip, and the
 * docx, xlsx, pptx and odf builders assemble the minimal XML parts and relationships of each
 * package before handing them to it. shape supplies the text shapes for slides and notes, and junk
 * makes repeatable non-document bytes. Callers pass XML fragments that are inserted verbatim.
 */
#include "fixtures.h"

#include <zip.h>

#include <stdexcept>

namespace fixtures {

std::string zip_of(const Entries& entries, bool store_first) {
    zip_error_t error;
    zip_error_init(&error);
    // The archive is written into a growable memory source; zip_source_keep adds a reference so
    // that the source survives zip_close and its finished bytes can be read back afterwards.
    zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(memory, ZIP_TRUNCATE, &error);
    if (!archive) throw std::runtime_error("zip_open_from_source");
    zip_source_keep(memory);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& [name, data] = entries[i];
        // The buffer source points at each entry's bytes without taking ownership, so the entries
        // must stay alive until zip_close, when the archive is actually written.
        zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
        zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) throw std::runtime_error("zip_file_add");
        // With store_first the first entry is stored uncompressed, as ODF expects of its leading
        // mimetype entry.
        if (i == 0 && store_first) zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    if (zip_close(archive) != 0) throw std::runtime_error("zip_close");
    zip_stat_t st;
    // Reopening the kept source reads from its start, and its stat size is the full archive
    // length.
    zip_source_open(memory);
    zip_source_stat(memory, &st);
    std::string out(st.size, '\0');
    zip_source_read(memory, out.data(), out.size());
    zip_source_close(memory);
    zip_source_free(memory);
    zip_error_fini(&error);
    return out;
}

namespace {

const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const std::string rel_ns = "http://schemas.openxmlformats.org/package/2006/relationships";
const std::string r_ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// A single default content type for .xml covers every part the builders add.
const std::string types = xml + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                                "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";

std::string relationships(const std::string& body) {
    return xml + "<Relationships xmlns=\"" + rel_ns + "\">" + body + "</Relationships>";
}

std::string relationship(const std::string& id, const std::string& type, const std::string& target) {
    return "<Relationship Id=\"" + id + "\" Type=\"" + r_ns + "/" + type + "\" Target=\"" + target + "\"/>";
}

}  // namespace

// Extra entries follow the four fixed parts, and rels becomes the body of the document's
// relationships, so a test can add a part and link it in one call.
std::string docx(const std::string& body, const Entries& extra, const std::string& rels) {
    Entries entries = {
        {"[Content_Types].xml", types},
        {"_rels/.rels", relationships(relationship("rId1", "officeDocument", "word/document.xml"))},
        {"word/document.xml",
         xml + "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
               "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"><w:body>" +
             body + "</w:body></w:document>"},
        {"word/_rels/document.xml.rels", relationships(rels)},
    };
    entries.insert(entries.end(), extra.begin(), extra.end());
    return zip_of(entries);
}

std::string xlsx(const std::vector<std::pair<std::string, std::string>>& sheets,
                 const std::vector<std::string>& shared) {
    const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    std::string list, rels;
    Entries parts;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        std::string n = std::to_string(i + 1);
        // Sheet i gets sheetId, relationship id and part number i + 1, e.g. the first sheet is
        // rId1 at xl/worksheets/sheet1.xml; names and cell XML go in unescaped.
        list += "<sheet name=\"" + sheets[i].first + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        rels += relationship("rId" + n, "worksheet", "worksheets/sheet" + n + ".xml");
        parts.push_back({"xl/worksheets/sheet" + n + ".xml",
                         xml + "<worksheet xmlns=\"" + main + "\"><sheetData>" + sheets[i].second +
                             "</sheetData></worksheet>"});
    }
    std::string strings;
    // Shared strings are written unescaped and in order, so shared index 0 refers to the first.
    for (const std::string& s : shared) strings += "<si><t>" + s + "</t></si>";
    Entries entries = {
        {"[Content_Types].xml", types},
        {"_rels/.rels", relationships(relationship("rId1", "officeDocument", "xl/workbook.xml"))},
        {"xl/workbook.xml",
         xml + "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + r_ns + "\"><sheets>" + list + "</sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels", relationships(rels)},
        {"xl/sharedStrings.xml", xml + "<sst xmlns=\"" + main + "\">" + strings + "</sst>"},
    };
    entries.insert(entries.end(), parts.begin(), parts.end());
    return zip_of(entries);
}

std::string shape(const std::vector<std::string>& paragraphs) {
    std::string body;
    // Each paragraph becomes a single run, and every shape carries the same id and name.
    for (const std::string& p : paragraphs) body += "<a:p><a:r><a:t>" + p + "</a:t></a:r></a:p>";
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"Title 1\"/></p:nvSpPr><p:txBody>" + body +
           "</p:txBody></p:sp>";
}

std::string pptx(const std::vector<std::string>& slides, const std::vector<int>& order,
                 const std::vector<std::string>& notes) {
    const std::string ns = "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
                           "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" xmlns:r=\"" + r_ns + "\"";
    std::string list, rels;
    Entries parts;
    for (std::size_t i = 0; i < slides.size(); ++i) {
        std::string n = std::to_string(i + 1);
        rels += relationship("rId" + n, "slide", "slides/slide" + n + ".xml");
        parts.push_back({"ppt/slides/slide" + n + ".xml",
                         xml + "<p:sld " + ns + "><p:cSld><p:spTree>" + slides[i] + "</p:spTree></p:cSld></p:sld>"});
        // A notes part and the slide's relationship to it are written only where notes[i] exists
        // and is non-empty.
        if (i < notes.size() && !notes[i].empty()) {
            parts.push_back({"ppt/slides/_rels/slide" + n + ".xml.rels",
                             relationships(relationship("rId1", "notesSlide", "../notesSlides/notesSlide" + n + ".xml"))});
            parts.push_back({"ppt/notesSlides/notesSlide" + n + ".xml",
                             xml + "<p:notes " + ns + "><p:cSld><p:spTree>" + shape({notes[i]}) +
                                 "</p:spTree></p:cSld></p:notes>"});
        }
    }
    // order lists zero-based slide indices as they are to appear: {1, 0} shows slide2.xml first
    // (id 257, rId2); slides left out of order remain as parts but are not in the slide list.
    for (int index : order)
        list += "<p:sldId id=\"" + std::to_string(256 + index) + "\" r:id=\"rId" + std::to_string(index + 1) + "\"/>";
    Entries entries = {
        {"[Content_Types].xml", types},
        {"_rels/.rels", relationships(relationship("rId1", "officeDocument", "ppt/presentation.xml"))},
        {"ppt/presentation.xml", xml + "<p:presentation " + ns + "><p:sldIdLst>" + list + "</p:sldIdLst></p:presentation>"},
        {"ppt/_rels/presentation.xml.rels", relationships(rels)},
    };
    entries.insert(entries.end(), parts.begin(), parts.end());
    return zip_of(entries);
}

std::string odf(const std::string& kind, const std::string& body, const Entries& extra) {
    const std::string ns =
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
        "xmlns:presentation=\"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0\"";
    // mimetype comes first so that store_first leaves it stored, then content.xml, then any extra
    // entries.
    Entries entries = {
        {"mimetype", "application/vnd.oasis.opendocument." + kind},
        {"content.xml", xml + "<office:document-content " + ns + "><office:body>" + body +
                            "</office:body></office:document-content>"},
    };
    entries.insert(entries.end(), extra.begin(), extra.end());
    return zip_of(entries, true);
}

// Returns repeatable pseudo-random bytes: the seed is scrambled into a state, each step multiplies
// and adds, and each byte is the state's top 8 bits, so equal size and seed give equal output.
std::string junk(std::size_t size, unsigned seed) {
    std::string out(size, '\0');
    std::uint32_t state = seed * 2654435761u + 1;
    for (char& c : out) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    return out;
}

}  // namespace fixtures
