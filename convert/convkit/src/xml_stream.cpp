/*
 * Wraps a namespace-aware expat parser so that each element start, element end and text run
 * reaches an XmlHandler, with the name split into namespace and local part. After every callback
 * the handler's done() is checked. Once it returns true, the parser is stopped, and stopped_ makes
 * later feeds return false and finish report success. feed passes slices on as they arrive and
 * finish closes the document. parse_xml_entry connects both to the streamed bytes of a zip entry.
 */
#include "xml_stream.h"

#include <expat.h>

#include <new>

#include "convkit.h"
#include "zip_archive.h"

namespace convkit {

namespace {

constexpr char separator = '|';

// The split is at the last separator. A name without one, such as an attribute without prefix,
// gets an empty namespace, while "uri|p" gives "uri" and "p".
void split(const char* name, std::string_view& ns, std::string_view& local) {
    std::string_view full(name);
    std::size_t bar = full.rfind(separator);
    ns = bar == std::string_view::npos ? std::string_view() : full.substr(0, bar);
    local = bar == std::string_view::npos ? full : full.substr(bar + 1);
}

}  // namespace

const char* xml_attribute(const char** attributes, std::string_view local, std::string_view ns) {
    for (; attributes && attributes[0]; attributes += 2) {
        std::string_view space, name;
        split(attributes[0], space, name);
        if (name == local && space == ns) return attributes[1];
    }
    return nullptr;
}

XmlStream::XmlStream(XmlHandler& handler) : parser_(XML_ParserCreateNS(nullptr, separator)), handler_(handler) {
    if (!parser_) throw std::bad_alloc();
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, on_start, on_end);
    XML_SetCharacterDataHandler(parser_, on_text);
}

XmlStream::~XmlStream() { XML_ParserFree(parser_); }

void XmlStream::check_done() {
    if (!stopped_ && handler_.done()) {
        stopped_ = true;
        XML_StopParser(parser_, XML_FALSE);
    }
}

void XmlStream::on_start(void* self, const char* name, const char** attributes) {
    auto* stream = static_cast<XmlStream*>(self);
    std::string_view ns, local;
    split(name, ns, local);
    stream->handler_.start(ns, local, attributes);
    stream->check_done();
}

void XmlStream::on_end(void* self, const char* name) {
    auto* stream = static_cast<XmlStream*>(self);
    std::string_view ns, local;
    split(name, ns, local);
    stream->handler_.end(ns, local);
    stream->check_done();
}

void XmlStream::on_text(void* self, const char* text, int length) {
    auto* stream = static_cast<XmlStream*>(self);
    stream->handler_.text(std::string_view(text, static_cast<std::size_t>(length)));
    stream->check_done();
}

bool XmlStream::feed(std::string_view slice) {
    if (failed_ || stopped_) return false;
    // A parse stopped by check_done also makes expat return an error status, so failed_ is set
    // only when the handler did not ask to stop.
    if (XML_Parse(parser_, slice.data(), static_cast<int>(slice.size()), XML_FALSE) == XML_STATUS_ERROR) {
        if (!stopped_) failed_ = true;
        return false;
    }
    return !stopped_;
}

std::int32_t XmlStream::finish() {
    if (failed_) return DA_ERR_DAMAGED;
    if (stopped_) return DA_OK;
    // Stopping can also happen during this final call, when the handler becomes done at the
    // document's end; that still counts as success.
    if (XML_Parse(parser_, "", 0, XML_TRUE) == XML_STATUS_ERROR) return stopped_ ? DA_OK : DA_ERR_DAMAGED;
    return DA_OK;
}

std::int32_t parse_xml_entry(ZipArchive& zip, const std::string& name, XmlHandler& handler) {
    XmlStream stream(handler);
    std::int32_t read = zip.read(name, [&](std::string_view slice) { return stream.feed(slice); });
    std::int32_t parsed = stream.finish();
    // The archive's error takes precedence over the parse result. A read cut short because feed
    // returned false still ends in finish, which tells a stopped parse apart from a broken one.
    return read != DA_OK ? read : parsed;
}

}  // namespace convkit
