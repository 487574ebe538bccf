#include <gmime/gmime.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "converters.h"
#include "convkit.h"
#include "text_decode.h"
#include "text_sink.h"

namespace convkit {

namespace {

// Releases a GLib object or string at scope end.
struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using GRef = std::unique_ptr<T, Unref>;
struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};
using GString8 = std::unique_ptr<char, GFree>;

// The bytes of a leaf part with its transfer encoding undone.
std::string content(GMimePart* part) {
    GMimeDataWrapper* wrapper = g_mime_part_get_content(part);
    if (!wrapper) return {};
    GRef<GMimeStream> stream(g_mime_stream_mem_new());
    if (g_mime_data_wrapper_write_to_stream(wrapper, stream.get()) < 0) return {};
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get()));
    return bytes ? std::string(reinterpret_cast<const char*>(bytes->data), bytes->len) : std::string();
}

class MailText {
public:
    explicit MailText(TextSink& sink) : sink_(sink) {}

    void message(GMimeMessage* message, int depth);

private:
    void header(const char* name, const char* utf8);
    void addresses(const char* name, InternetAddressList* list);
    void object(GMimeObject* object, int depth);
    void leaf(GMimePart* part);

    TextSink& sink_;
};

void MailText::header(const char* name, const char* utf8) {
    if (!utf8 || !*utf8) return;
    sink_.put_utf8(name);
    sink_.put_utf8(": ");
    sink_.put_utf8(utf8);
    sink_.line_break();
}

void MailText::addresses(const char* name, InternetAddressList* list) {
    if (!list || internet_address_list_length(list) == 0) return;
    GString8 text(internet_address_list_to_string(list, nullptr, FALSE));
    header(name, text.get());
}

// The header fields a reader sees, then the text of the body.
void MailText::message(GMimeMessage* message, int depth) {
    addresses("From", g_mime_message_get_from(message));
    addresses("To", g_mime_message_get_to(message));
    addresses("Cc", g_mime_message_get_cc(message));
    header("Date", g_mime_object_get_header(GMIME_OBJECT(message), "Date"));
    header("Subject", g_mime_message_get_subject(message));
    sink_.line_break();
    if (GMimeObject* body = g_mime_message_get_mime_part(message)) object(body, depth + 1);
    sink_.end_line();
}

// Text parts are kept, other leaves skipped; of alternatives only one is
// read: the plain text when there is one, else the last (richest).
void MailText::object(GMimeObject* object, int depth) {
    if (depth > DA_MAX_NESTING || sink_.full()) return;
    if (GMIME_IS_MESSAGE_PART(object)) {
        if (GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object))) message(inner, depth);
    } else if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart* multipart = GMIME_MULTIPART(object);
        int count = g_mime_multipart_get_count(multipart);
        if (count > 0 && g_mime_content_type_is_type(g_mime_object_get_content_type(object), "multipart", "alternative")) {
            GMimeObject* chosen = g_mime_multipart_get_part(multipart, count - 1);
            for (int i = 0; i < count; ++i) {
                GMimeObject* part = g_mime_multipart_get_part(multipart, i);
                if (g_mime_content_type_is_type(g_mime_object_get_content_type(part), "text", "plain")) {
                    chosen = part;
                    break;
                }
            }
            this->object(chosen, depth + 1);
        } else {
            for (int i = 0; i < count; ++i) this->object(g_mime_multipart_get_part(multipart, i), depth + 1);
        }
    } else if (GMIME_IS_PART(object)) {
        leaf(GMIME_PART(object));
    }
}

void MailText::leaf(GMimePart* part) {
    GMimeContentType* type = g_mime_object_get_content_type(GMIME_OBJECT(part));
    if (!g_mime_content_type_is_type(type, "text", "*")) return;
    std::string bytes = content(part);
    const char* label = g_mime_content_type_get_parameter(type, "charset");
    std::optional<Encoding> declared = label ? encoding_named(label) : std::nullopt;
    if (g_mime_content_type_is_type(type, "text", "html")) {
        if (declared) convert_html_utf8(to_utf8(bytes, *declared), sink_);
        else convert_html(bytes, sink_);
    } else if (declared) {
        decode(bytes, *declared, sink_);
    } else {
        convert_plain_text(bytes, sink_);
    }
    sink_.end_line();
}

}  // namespace

// GMime cannot be set up again after g_mime_shutdown, so it is set up once
// and stays until the process ends.
void start_email() {
    static std::once_flag once;
    std::call_once(once, g_mime_init);
}

std::int32_t convert_email(std::string_view bytes, bool mbox, TextSink& sink) {
    GRef<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
    GRef<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    g_mime_parser_set_format(parser.get(), mbox ? GMIME_FORMAT_MBOX : GMIME_FORMAT_MESSAGE);
    std::unique_ptr<GMimeParserOptions, void (*)(GMimeParserOptions*)> options(g_mime_parser_options_new(),
                                                                                 g_mime_parser_options_free);
    // Raw 8-bit header text is UTF-8 or else Windows-1252.
    const char* fallback[] = {"UTF-8", "windows-1252", nullptr};
    g_mime_parser_options_set_fallback_charsets(options.get(), fallback);
    MailText text(sink);
    int messages = 0;
    while (!sink.full() && !g_mime_parser_eos(parser.get())) {
        GRef<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), options.get()));
        if (!message) break;
        text.message(message.get(), 0);
        ++messages;
        if (!mbox) break;
    }
    return messages > 0 ? DA_OK : DA_ERR_DAMAGED;
}

}  // namespace convkit
