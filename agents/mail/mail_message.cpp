/*
 * Parses one stored message with GMime and derives what the agent shows of it: its class, header
 * fields, delivery time, body text and attachments. `MailMessage::open` limits a file stream to
 * the message's byte range, which may lie inside an mbox file. It strips an mbox "From " line,
 * parses the rest, and lists the attachments once. Each `MailAttachment` points at a part inside
 * `message_` without holding a reference, so it is only usable while its `MailMessage` lives.
 * `AttachmentReader` yields a part's decoded contents, or an attached message written out whole.
 * `attachment_bytes` and `write_attachment` read through it.
 */
#include "mail_message.h"

#include <fcntl.h>
#include <gmime/gmime.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

#include "entry_id.h"
#include "mbox_file.h"

namespace {

// Deleter that lets `GRef` drop a GObject reference when it leaves scope.
struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using GRef = std::unique_ptr<T, Unref>;

// GMime is set up once per process and never shut down: the conversion kit
// in the same process uses it too, and it cannot be set up again.
void start_gmime() {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

// Built on first use and shared by every parse in the process; it is never freed.
GMimeParserOptions* parser_options() {
    static GMimeParserOptions* options = [] {
        GMimeParserOptions* made = g_mime_parser_options_new();
        // Raw 8-bit header text is UTF-8 or else Windows-1252.
        static const char* fallback[] = {"UTF-8", "windows-1252", nullptr};
        g_mime_parser_options_set_fallback_charsets(made, fallback);
        return made;
    }();
    return options;
}

// True only for a Content-Disposition of "attachment", compared without regard to case. Inline
// parts and parts without a disposition are not attachments here.
bool is_attachment_disposition(GMimeObject* object) {
    const char* disposition = g_mime_object_get_disposition(object);
    return disposition && !g_ascii_strcasecmp(disposition, GMIME_DISPOSITION_ATTACHMENT);
}

// The first text part of `subtype` that is not an attachment, looking into
// multiparts but not into attached messages.
GMimeObject* find_text(GMimeObject* object, const char* subtype, int depth) {
    // The depth cap of 64 bounds recursion on deeply nested multiparts.
    if (!object || depth > 64) return nullptr;
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart* multipart = GMIME_MULTIPART(object);
        for (int i = 0, n = g_mime_multipart_get_count(multipart); i < n; ++i)
            if (GMimeObject* found = find_text(g_mime_multipart_get_part(multipart, i), subtype, depth + 1))
                return found;
        return nullptr;
    }
    // A text part marked as an attachment is skipped, so an attached .txt file is never taken for
    // the body.
    if (!GMIME_IS_TEXT_PART(object) || is_attachment_disposition(object)) return nullptr;
    return g_mime_content_type_is_type(g_mime_object_get_content_type(object), "text", subtype) ? object : nullptr;
}

// text/plain anywhere in the tree wins over text/html: a multipart/alternative listing html first,
// then plain, gives the plain part.
GMimeObject* body_part(GMimeMessage* message) {
    GMimeObject* root = g_mime_message_get_mime_part(message);
    GMimeObject* plain = find_text(root, "plain", 0);
    return plain ? plain : find_text(root, "html", 0);
}

// Text that is already valid UTF-8 is kept as it is; any other text is read as Windows-1252. Empty
// when the conversion fails.
std::string utf8_or_cp1252(const char* text, std::size_t size) {
    if (g_utf8_validate(text, static_cast<gssize>(size), nullptr)) return std::string(text, size);
    gsize written = 0;
    gchar* converted = g_convert(text, static_cast<gssize>(size), "UTF-8", "windows-1252", nullptr, &written, nullptr);
    std::string result = converted ? std::string(converted, written) : std::string();
    g_free(converted);
    return result;
}

// The file name of a part: the disposition's "filename", else the type's "name".
const char* part_name(GMimeObject* object) {
    const char* name = g_mime_object_get_content_disposition_parameter(object, "filename");
    return name ? name : g_mime_object_get_content_type_parameter(object, "name");
}

// Walks the MIME tree and lists the attachments. Parts directly below the root multipart are keyed
// "1", "2" and so on, and deeper parts "2.1" and the like. A non-multipart root keeps the key "1".
// Attached messages are listed but not entered, and the body part is never listed.
struct AttachmentWalk {
    GMimeObject* body;
    std::vector<MailAttachment>* out;

    // The number is the attachment's position in the list, counted from 0.
    void add(GMimeObject* part, const std::string& key, int method, std::string name) {
        out->push_back({key, static_cast<std::uint32_t>(out->size()), method, std::move(name), part});
    }

    void walk(GMimeObject* object, const std::string& key, int depth) {
        if (!object || depth > 64) return;
        if (GMIME_IS_MULTIPART(object)) {
            GMimeMultipart* multipart = GMIME_MULTIPART(object);
            for (int i = 0, n = g_mime_multipart_get_count(multipart); i < n; ++i) {
                const std::string child = (depth == 0 ? std::string() : key + ".") + std::to_string(i + 1);
                walk(g_mime_multipart_get_part(multipart, i), child, depth + 1);
            }
        } else if (GMIME_IS_MESSAGE_PART(object)) {
            GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
            const char* name = part_name(object);
            const char* subject = inner ? g_mime_message_get_subject(inner) : nullptr;
            // An attached message is named by its file name, else by its subject, else "".
            add(object, key, ATTACH_EMBEDDED_MSG, name ? name : subject ? subject : "");
        } else if (GMIME_IS_PART(object) && object != body) {
            const char* name = part_name(object);
            // A leaf part counts only when it has a file name or an "attachment" disposition; an
            // inline image without a name is left out.
            if (name || is_attachment_disposition(object))
                add(object, key, ATTACH_BY_VALUE, name ? name : "");
        }
    }
};

// Groups are flattened into their members, with nesting capped at 8. Each address becomes "Name
// <mailbox>", or just the name or just the mailbox; an address with neither is dropped.
void add_addresses(InternetAddressList* list, std::vector<std::string>* out, int depth = 0) {
    if (!list || depth > 8) return;
    for (int i = 0, n = internet_address_list_length(list); i < n; ++i) {
        InternetAddress* address = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_GROUP(address)) {
            add_addresses(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)), out, depth + 1);
            continue;
        }
        const char* name = internet_address_get_name(address);
        const char* mailbox = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address));
        std::string text = name && *name ? name : "";
        if (mailbox && *mailbox) text += text.empty() ? std::string(mailbox) : " <" + std::string(mailbox) + ">";
        if (!text.empty()) out->push_back(std::move(text));
    }
}

std::string first_address(InternetAddressList* list) {
    std::vector<std::string> all;
    add_addresses(list, &all);
    return all.empty() ? std::string() : all.front();
}

// The subject without the prefixes that replies and forwards put before it.
std::string normalized_subject(std::string subject) {
    static const char* const kPrefixes[] = {"re", "fw", "fwd", "aw", "wg", "sv", "vs", "antw", "tr", "rif", "r"};
    for (bool changed = true; changed;) {
        changed = false;
        const std::size_t start = subject.find_first_not_of(" \t");
        if (start == std::string::npos) return {};
        const std::size_t colon = subject.find(':', start);
        if (colon == std::string::npos || colon - start > 4) break;
        const std::string word = subject.substr(start, colon - start);
        for (const char* prefix : kPrefixes) {
            if (!g_ascii_strcasecmp(word.c_str(), prefix)) {
                subject.erase(0, colon + 1);
                changed = true;
                break;
            }
        }
    }
    const std::size_t start = subject.find_first_not_of(" \t");
    return start == std::string::npos ? std::string() : subject.substr(start);
}

// Takes over the reference it is given and releases it; a null date gives 0.
std::int64_t unix_time(GDateTime* date) {
    if (!date) return 0;
    const std::int64_t seconds = g_date_time_to_unix(date);
    g_date_time_unref(date);
    return seconds;
}

// The date of an mbox "From " line: "From sender Www Mmm dd hh:mm:ss
// [zone] yyyy", in the local time of the machine that wrote it.
std::int64_t from_line_time(std::string_view line) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at < line.size();) {
        const std::size_t start = line.find_first_not_of(' ', at);
        if (start == std::string_view::npos) break;
        const std::size_t end = std::min(line.find(' ', start), line.size());
        words.push_back(line.substr(start, end - start));
        at = end;
    }
    for (std::size_t i = 2; i + 3 < words.size(); ++i) {
        const auto month = std::find_if(std::begin(kMonths), std::end(kMonths),
                                        [&](const char* m) { return words[i] == m; });
        if (month == std::end(kMonths)) continue;
        std::tm local{};
        local.tm_mon = static_cast<int>(month - std::begin(kMonths));
        local.tm_mday = std::atoi(std::string(words[i + 1]).c_str());
        if (std::sscanf(std::string(words[i + 2]).c_str(), "%d:%d:%d", &local.tm_hour, &local.tm_min,
                        &local.tm_sec) < 2)
            return 0;
        const std::string_view year = i + 4 < words.size() && words[i + 3].size() != 4 ? words[i + 4] : words[i + 3];
        local.tm_year = std::atoi(std::string(year).c_str()) - 1900;
        local.tm_isdst = -1;
        if (local.tm_year < 70 || local.tm_mday < 1) return 0;
        const std::time_t time = std::mktime(&local);
        return time == -1 ? 0 : time;
    }
    return 0;
}

}  // namespace

// The only reference to the parsed message is released here.
MailMessage::~MailMessage() {
    if (message_) g_object_unref(message_);
}

// The offset is clamped to the file size. A length of 0 means the rest of the file, and only such
// whole-file messages record the file time. Example: size 1000, offset 200, length 300 gives the
// range 200 to 500.
std::unique_ptr<MailMessage> MailMessage::open(const MessageSource& source) {
    start_gmime();
    const int fd = ::open(source.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    std::unique_ptr<MailMessage> mail(new MailMessage);
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    std::uint64_t start = std::min(source.offset, size);
    const std::uint64_t end = source.length ? std::min(size, source.offset + source.length) : size;
    if (!source.length) mail->fileTime_ = st.st_mtime;

    // A leading "From " line is the mbox separator, not a header.
    char first[1024];
    const ssize_t got = read_at(fd, first, sizeof first, start);
    const std::string_view head(first, got > 0 ? static_cast<std::size_t>(got) : 0);
    const std::size_t eol = head.find('\n');
    if (head.starts_with("From ") && eol != std::string_view::npos) {
        mail->fromLine_ = head.substr(0, eol);
        start += eol + 1;
    }

    // The bounds keep GMime inside this message's bytes, so the next message of an mbox file is
    // never parsed into it.
    GRef<GMimeStream> stream(g_mime_stream_fs_new_with_bounds(fd, static_cast<gint64>(start),
                                                               static_cast<gint64>(end)));
    GRef<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    g_mime_parser_set_format(parser.get(), GMIME_FORMAT_MESSAGE);
    // With the stream persisted, parts keep referring to the stream rather than copying their
    // contents, which is why the stream must outlive the parse.
    g_mime_parser_set_persist_stream(parser.get(), TRUE);
    mail->message_ = g_mime_parser_construct_message(parser.get(), parser_options());
    // On a parse failure, the partly built `MailMessage` and the GRef-held parser and stream are
    // released on return.
    if (!mail->message_) return nullptr;
    mail->attachments_ = message_attachments(mail->message_);
    return mail;
}

// The value is trimmed; only values beginning "IPM." in any case are kept. A missing value or any
// other, such as "urn:content-classes:message", gives "IPM.Note".
std::string MailMessage::message_class() const {
    // GMime keeps "Content-" fields with the message's top part.
    const char* value = g_mime_object_get_header(GMIME_OBJECT(message_), "Content-Class");
    if (GMimeObject* top = value ? nullptr : g_mime_message_get_mime_part(message_))
        value = g_mime_object_get_header(top, "Content-Class");
    std::string text = value ? value : "";
    const std::size_t start = text.find_first_not_of(" \t");
    text = start == std::string::npos ? "" : text.substr(start);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return g_ascii_strncasecmp(text.c_str(), "IPM.", 4) == 0 ? text : "IPM.Note";
}

// Linear search; the first attachment with the key wins, and the result is null when none has it.
const MailAttachment* MailMessage::attachment(const std::string& key) const {
    for (const MailAttachment& attachment : attachments_)
        if (attachment.key == key) return &attachment;
    return nullptr;
}

// The body is found first so that the walk can leave it out of the list.
std::vector<MailAttachment> message_attachments(GMimeMessage* message) {
    std::vector<MailAttachment> attachments;
    AttachmentWalk walk{body_part(message), &attachments};
    walk.walk(g_mime_message_get_mime_part(message), "1", 0);
    return attachments;
}

// The separator goes only after text already gathered: {"a","b"} with ", " gives "a, b", and
// leading empty parts add no separator.
std::string joined(const std::vector<std::string>& parts, const char* separator) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : separator) + part;
    return text;
}

// Thread-Topic is used when present, else the subject without reply prefixes. Author prefers From
// over Sender; sender prefers Sender over From. The reply address is the first mailbox of
// Reply-To, or of From when Reply-To is absent or empty.
MessageFields message_fields(GMimeMessage* message) {
    MessageFields fields;
    GMimeObject* object = GMIME_OBJECT(message);
    const char* subject = g_mime_message_get_subject(message);
    fields.subject = subject ? subject : "";
    const char* topic = g_mime_object_get_header(object, "Thread-Topic");
    fields.topic = topic ? topic : normalized_subject(fields.subject);
    const std::string from = first_address(g_mime_message_get_from(message));
    const std::string sender = first_address(g_mime_message_get_sender(message));
    fields.author = from.empty() ? sender : from;
    fields.sender = sender.empty() ? from : sender;
    add_addresses(g_mime_message_get_to(message), &fields.to);
    add_addresses(g_mime_message_get_cc(message), &fields.cc);
    add_addresses(g_mime_message_get_bcc(message), &fields.bcc);
    InternetAddressList* answer = g_mime_message_get_reply_to(message);
    if (!answer || internet_address_list_length(answer) == 0) answer = g_mime_message_get_from(message);
    for (int i = 0, n = answer ? internet_address_list_length(answer) : 0; i < n && fields.replyTo.empty(); ++i) {
        InternetAddress* address = internet_address_list_get_address(answer, i);
        if (INTERNET_ADDRESS_IS_MAILBOX(address))
            fields.replyTo = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address));
    }
    // Both headers are merged into one list separated by single spaces. "a, b" and "c" give "a b
    // c"; duplicates stay.
    for (const char* name : {"Keywords", "X-Mozilla-Keys"}) {
        const char* value = g_mime_object_get_header(object, name);
        if (!value) continue;
        for (const char* c = value; *c; ++c) {
            const bool separator = *c == ',' || *c == ' ' || *c == '\t' || *c == '\r' || *c == '\n';
            if (separator) {
                if (!fields.keywords.empty() && fields.keywords.back() != ' ') fields.keywords += ' ';
            } else {
                fields.keywords += *c;
            }
        }
        if (!fields.keywords.empty() && fields.keywords.back() != ' ') fields.keywords += ' ';
    }
    while (!fields.keywords.empty() && fields.keywords.back() == ' ') fields.keywords.pop_back();
    const char* date = g_mime_object_get_header(object, "Date");
    fields.date = date ? date : "";
    return fields;
}

// The delivery time comes from the first of these that gives one: the first Received header's date
// after its last ";"; then the mbox "From " line; then the file time (whole-file messages only);
// then the Date header; else 0.
std::int64_t MailMessage::delivery_time() const {
    GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(message_));
    for (int i = 0, n = g_mime_header_list_get_count(headers); i < n; ++i) {
        GMimeHeader* header = g_mime_header_list_get_header_at(headers, i);
        if (g_ascii_strcasecmp(g_mime_header_get_name(header), "Received")) continue;
        const char* value = g_mime_header_get_value(header);
        const char* semicolon = value ? std::strrchr(value, ';') : nullptr;
        if (const std::int64_t time = semicolon ? unix_time(g_mime_utils_header_decode_date(semicolon + 1)) : 0)
            return time;
        // Only the first, topmost Received header is tried; when its date cannot be read, the
        // later sources are used instead of older hops.
        break;
    }
    if (const std::int64_t time = from_line_time(fromLine_)) return time;
    if (fileTime_) return fileTime_;
    GDateTime* date = g_mime_message_get_date(message_);
    return date ? g_date_time_to_unix(date) : 0;
}

// `present` stays false when the message has no plain or HTML text part; the text is always
// returned as UTF-8.
MessageBody message_body(GMimeMessage* message) {
    MessageBody body;
    GMimeObject* part = message ? body_part(message) : nullptr;
    if (!part) return body;
    body.present = true;
    body.html = g_mime_content_type_is_type(g_mime_object_get_content_type(part), "text", "html");
    char* text = g_mime_text_part_get_text(GMIME_TEXT_PART(part));
    if (text) body.text = utf8_or_cp1252(text, std::strlen(text));
    g_free(text);
    return body;
}

// An attached message is written out whole to a memory stream; if that fails, `stream_` stays null
// and the reader reads as empty. Any other part is read through a filter stream over its raw
// contents, with a decoder for its transfer encoding (base64, quoted-printable) unless the
// encoding is the default.
AttachmentReader::AttachmentReader(const MailAttachment& attachment) {
    if (GMIME_IS_MESSAGE_PART(attachment.part)) {
        // The attached message written out as it stands.
        GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(attachment.part));
        stream_ = g_mime_stream_mem_new();
        if (!inner || g_mime_object_write_to_stream(GMIME_OBJECT(inner), nullptr, stream_) < 0) {
            g_object_unref(stream_);
            stream_ = nullptr;
            return;
        }
        g_mime_stream_reset(stream_);
        return;
    }
    GMimeDataWrapper* content = GMIME_IS_PART(attachment.part) ? g_mime_part_get_content(GMIME_PART(attachment.part))
                                                                : nullptr;
    GMimeStream* raw = content ? g_mime_data_wrapper_get_stream(content) : nullptr;
    if (!raw) return;  // a part without contents reads as empty
    // The content stream belongs to the part and may have been read before, so it is rewound
    // first; each new reader then starts at its beginning.
    g_mime_stream_reset(raw);
    stream_ = g_mime_stream_filter_new(raw);
    const GMimeContentEncoding encoding = g_mime_data_wrapper_get_encoding(content);
    if (encoding != GMIME_CONTENT_ENCODING_DEFAULT) {
        GRef<GMimeFilter> filter(g_mime_filter_basic_new(encoding, FALSE));
        g_mime_stream_filter_add(GMIME_STREAM_FILTER(stream_), filter.get());
    }
}

AttachmentReader::~AttachmentReader() {
    if (stream_) g_object_unref(stream_);
}

// Returns 0 at the end or without a stream, and -1 on a stream error.
long AttachmentReader::read(void* buffer, std::size_t size) {
    if (!stream_ || size == 0) return 0;
    const ssize_t got = g_mime_stream_read(stream_, static_cast<char*>(buffer), size);
    return got < 0 ? -1 : static_cast<long>(got);
}

// Stops at `limit` bytes. A shorter result means the end of the contents or a read error; the two
// are not told apart.
std::string attachment_bytes(const MailAttachment& attachment, std::size_t limit) {
    std::string bytes;
    AttachmentReader reader(attachment);
    std::vector<char> chunk(65536);
    while (bytes.size() < limit) {
        const long got = reader.read(chunk.data(), std::min(chunk.size(), limit - bytes.size()));
        if (got <= 0) break;
        bytes.append(chunk.data(), static_cast<std::size_t>(got));
    }
    return bytes;
}

// Partial writes are continued and EINTR retried. True only when the reader reaches its end
// cleanly; false on a read error or a failed write.
bool write_attachment(const MailAttachment& attachment, int fd) {
    AttachmentReader reader(attachment);
    std::vector<char> chunk(65536);
    for (;;) {
        const long got = reader.read(chunk.data(), chunk.size());
        if (got <= 0) return got == 0;
        for (long done = 0; done < got;) {
            const ssize_t wrote = write(fd, chunk.data() + done, static_cast<std::size_t>(got - done));
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) return false;
            done += wrote;
        }
    }
}

// The extension starts after the first dot and any dots that follow it: "report.tar.gz" gives
// "tar.gz", and "name." gives "". An attached message always gives "msg".
std::string attachment_extension(const MailAttachment& attachment) {
    if (attachment.method == ATTACH_EMBEDDED_MSG) return "msg";
    const std::size_t dot = attachment.fileName.find('.');
    if (dot == std::string::npos) return {};
    const std::size_t start = attachment.fileName.find_first_not_of('.', dot);
    return start == std::string::npos ? std::string() : attachment.fileName.substr(start);
}

// The fingerprint of the header at the start of the file; `*fingerprint` is left untouched when
// the file or its header cannot be read.
bool file_header_fingerprint(const std::string& path, std::uint64_t* fingerprint) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    std::string header;
    const bool read = read_header(fd, 0, &header);
    close(fd);
    if (read) *fingerprint = header_fingerprint(header);
    return read;
}
