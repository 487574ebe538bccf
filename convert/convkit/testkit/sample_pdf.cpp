/*
 * Writes a PDF by numbering its objects, recording each object's byte offset as it is appended,
 * and then emitting the cross-reference table and trailer from those offsets.
 */
#include "sample_pdf.h"

#include <cstdio>

namespace convkit_testkit {

namespace {

// Makes a PDF literal string, escaping parentheses and backslashes so that text such as a(b)
// cannot end it early.
std::string literal(const std::string& text) {
    std::string out = "(";
    for (char c : text) {
        if (c == '(' || c == ')' || c == '\\') out += '\\';
        out += c;
    }
    return out + ")";
}

}  // namespace

std::string make_pdf(const std::vector<std::vector<std::string>>& pages) {
    // Objects: 1 catalog, 2 page tree, 3 font, then a page and its content
    // stream for every page.
    std::vector<std::string> objects(3);
    std::string kids;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        // Page p is object 4 + 2p and its content stream is the next one, so the second page (p =
        // 1) is object 6 with contents 7.
        std::size_t page = 4 + 2 * p;
        kids += std::to_string(page) + " 0 R ";
        std::string content = "BT /F1 12 Tf 72 750 Td 14 TL\n";
        for (const std::string& line : pages[p]) content += literal(line) + " Tj T*\n";
        content += "ET\n";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                          "/Contents " + std::to_string(page + 1) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
    }
    objects[0] = "<< /Type /Catalog /Pages 2 0 R >>";
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
    objects[2] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

    std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char entry[24];
        // Each cross-reference entry is a ten-digit zero-padded offset, a generation and n, 20
        // bytes with its line end; /Size also counts free entry 0, hence objects + 1.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

}  // namespace convkit_testkit
