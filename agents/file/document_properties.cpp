#include "document_properties.h"

#include <sys/stat.h>
#include <unistd.h>

#include <libwpd/libwpd.h>
#include <librevenge-generators/librevenge-generators.h>
#include <librevenge-stream/librevenge-stream.h>

#include <vector>

#include "platform/codepage.h"

namespace {

// Documents are parsed whole for their properties: larger ones are
// described by the plain form rather than cost the attribute read seconds.
constexpr off_t kDocumentLimit = 16 * 1024 * 1024;

// The text generator, keeping the document's properties as librevenge names
// them: the summary's descriptive name, author and subject.
class PropertyReader : public librevenge::RVNGTextTextGenerator {
public:
    PropertyReader(librevenge::RVNGString& text, SummaryInfo* info) : RVNGTextTextGenerator(text), info_(info) {}

    void setDocumentMetaData(const librevenge::RVNGPropertyList& properties) override {
        take(properties, {"dc:title", "librevenge:descriptive-name"}, &info_->title);
        take(properties, {"dc:creator", "meta:initial-creator"}, &info_->author);
        take(properties, {"dc:subject"}, &info_->subject);
        take(properties, {"meta:keyword"}, &info_->keywords);
        found_ = !info_->title.empty() || !info_->author.empty() || !info_->subject.empty() ||
                 !info_->keywords.empty();
    }

    bool found() const { return found_; }

private:
    // The first of `names` that has a value, converted to Windows-1252.
    static void take(const librevenge::RVNGPropertyList& properties, std::initializer_list<const char*> names,
                     std::string* out) {
        for (const char* name : names) {
            const librevenge::RVNGProperty* value = properties[name];
            if (!value) continue;
            const librevenge::RVNGString text = value->getStr();
            *out = plat::utf8_to_cp1252(std::string(text.cstr(), text.size()));
            if (!out->empty()) return;
        }
    }

    SummaryInfo* info_;
    bool found_ = false;
};

}  // namespace

bool read_document_properties(int fd, SummaryInfo* info) {
    unsigned char head[4];
    struct stat st {};
    if (pread(fd, head, sizeof head, 0) != sizeof head || head[0] != 0xFF || head[1] != 'W' || head[2] != 'P' ||
        head[3] != 'C' || fstat(fd, &st) != 0 || st.st_size > kDocumentLimit)
        return false;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    librevenge::RVNGStringStream input(bytes.data(), static_cast<unsigned>(bytes.size()));
    librevenge::RVNGString text;
    PropertyReader reader(text, info);
    if (libwpd::WPDocument::isFileFormatSupported(&input) != libwpd::WPD_CONFIDENCE_EXCELLENT ||
        libwpd::WPDocument::parse(&input, &reader, nullptr) != libwpd::WPD_OK)
        return false;
    return reader.found();
}
