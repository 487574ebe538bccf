// Streaming XML parsing (expat) with namespace-split element names, for the
// parts of office documents.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct XML_ParserStruct;

namespace convkit {

class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    // `attributes` is expat's list of name/value pairs, names "uri|local".
    virtual void start(std::string_view ns, std::string_view local, const char** attributes) = 0;
    virtual void end(std::string_view ns, std::string_view local) = 0;
    virtual void text(std::string_view utf8) = 0;
    // Checked after every callback; true ends the parse early (not an error).
    virtual bool done() const = 0;
};

// The value of the attribute `ns`|`local` in an expat list (`ns` empty for
// an attribute without prefix), or null.
const char* xml_attribute(const char** attributes, std::string_view local, std::string_view ns = {});

class XmlStream {
public:
    explicit XmlStream(XmlHandler& handler);
    ~XmlStream();
    XmlStream(const XmlStream&) = delete;
    XmlStream& operator=(const XmlStream&) = delete;

    // Feeds the next slice of the document; false once the parse failed or
    // the handler is done.
    bool feed(std::string_view slice);

    // Ends the document: DA_OK, or DA_ERR_DAMAGED when it is not well-formed.
    std::int32_t finish();

private:
    XML_ParserStruct* parser_;
    XmlHandler& handler_;
    bool failed_ = false;
    bool stopped_ = false;

    static void on_start(void* self, const char* name, const char** attributes);
    static void on_end(void* self, const char* name);
    static void on_text(void* self, const char* text, int length);
    void check_done();
};

class ZipArchive;

// Parses the archive entry `name` as XML into `handler`: DA_OK, the archive's
// error, or DA_ERR_DAMAGED when the entry is not well-formed.
std::int32_t parse_xml_entry(ZipArchive& zip, const std::string& name, XmlHandler& handler);

}  // namespace convkit
