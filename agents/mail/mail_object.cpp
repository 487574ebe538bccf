/*
 * Turns a mail item's identity into an open object whose whole contents are computed once and then
 * served from memory. `find_item` decodes the entry id, asks the profile's logon where the message
 * lies, parses it and, for an attachment, looks up its part by key. `mail_open` then fills
 * `MailObject::bytes` through `item_bytes`, capped at `kMaxItemBytes`, and `mail_read`,
 * `mail_seek` and `mail_tell` only move `position` over that string. `mail_attributes` builds
 * Windows-1252 name and value pairs from the parsed fields, which needs the `FoundItem` kept alive
 * so its attachment pointer stays valid.
 */
#include "mail_object.h"

#include <gmime/gmime.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "CustIStr.h"
#include "convkit.h"
#include "entry_id.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "summary_info.h"

namespace {

// The conversion kit reads no more of an object than this.
constexpr std::size_t kMaxItemBytes = DA_MAX_INPUT;
// Put in front of every non-empty body by `body_bytes`, after the cut to `kMaxItemBytes`, so a
// body result can be the mark's length longer than the cap.
constexpr const char* kUtf8Mark = "\xEF\xBB\xBF";

// The summary information of an attachment that is a compound document,
// read from a memory file of its bytes.
bool document_summary(const std::string& bytes, SummaryInfo* summary) {
    // Only the first 8 bytes are compared; bytes that do not start with this signature are never
    // written out or read.
    static const char kSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    // `compare` clamps the length to the string's size, so bytes shorter than 8 compare unequal
    // and return false.
    if (bytes.compare(0, 8, kSignature, 8) != 0) return false;
    // `read_summary_info` reads from a file descriptor, so the bytes are first written to an
    // anonymous memory file.
    const int fd = memfd_create("attachment", MFD_CLOEXEC);
    if (fd < 0) return false;
    std::size_t written = 0;
    // `write` may write less than asked, so the loop continues from where the last call stopped.
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        // An error or a zero write stops the loop with `written` short, and the check below then
        // gives false without reading.
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    const bool read = written == bytes.size() && read_summary_info(fd, summary);
    close(fd);
    return read;
}

// Gives an empty string when the message has no body or an empty one, so such items read as zero
// bytes and carry no mark.
std::string body_bytes(GMimeMessage* message) {
    MessageBody body = message_body(message);
    if (!body.present || body.text.empty()) return {};
    if (body.text.size() > kMaxItemBytes) body.text.resize(kMaxItemBytes);
    return kUtf8Mark + body.text;
}

// Always pushes exactly two entries, the name as given and the value turned from UTF-8 into
// Windows-1252, which keeps names and values paired even for an empty value.
void add(std::vector<std::string>& texts, const std::string& name, const std::string& utf8) {
    texts.push_back(name);
    texts.push_back(plat::utf8_to_cp1252(utf8));
}

// The text a custom converter makes of an attachment, through the
// attachment stream; false when no converter handles the extension or the
// stream could not be redirected.
bool converted_bytes(MailState& state, const MailAttachment& attachment, const std::string& extension,
                     std::string* bytes) {
    // An empty extension is never offered to a converter.
    if (extension.empty() || !state.converters().IsHandled(extension)) return false;
    CCustomExtIStream stream(state.converters(), state.log());
    AttachmentReader reader(attachment);
    // The converter pulls the attachment's decoded bytes through this lambda, which forwards each
    // request to the local `reader`.
    if (!stream.Redirect(extension, [&](void* buffer, std::size_t size) { return reader.read(buffer, size); })) {
        state.log().entry(__FILE__, __LINE__, "CFindObjectHandle::InitCustomExtensionStream redirect failed");
        return false;
    }
    // Reads in 64 KiB pieces, and each request asks only for the room left, so `bytes` never grows
    // past `kMaxItemBytes`.
    std::vector<char> piece(65536);
    bytes->clear();
    while (bytes->size() < kMaxItemBytes) {
        const std::size_t got = stream.Read(piece.data(), std::min(piece.size(), kMaxItemBytes - bytes->size()));
        if (got == 0) break;
        bytes->append(piece.data(), got);
    }
    // True even when the converter gave no bytes, so `item_bytes` then returns the empty text and
    // does not fall back to the raw contents.
    return true;
}

}  // namespace

// Any failure returns file-not-found, with `item` filled up to the step that failed.
std::uint32_t find_item(MailState& state, const MailIdentity& identity, FoundItem* item) {
    item->identity = identity;
    if (!decode_entry_id(identity.entryId, &item->entry)) return plat::ERROR_FILE_NOT_FOUND;
    // The logon may be null when the profile is gone, which the next check turns into
    // file-not-found.
    item->logon = state.logon(identity.profile);
    MessageSource source;
    if (!item->logon || !item->logon->locate(item->entry, &source)) return plat::ERROR_FILE_NOT_FOUND;
    item->message = MailMessage::open(source);
    if (!item->message) return plat::ERROR_FILE_NOT_FOUND;
    // An attachment key is looked up only for attachment items; a message item keeps a null
    // `attachment`.
    if (identity.kind == ITEM_ATTACHMENT) {
        item->attachment = item->message->attachment(identity.attachmentKey);
        if (!item->attachment) return plat::ERROR_FILE_NOT_FOUND;
    }
    return 0;
}

// A message item reads as its marked body. Worked example: "report.final.docx" gives "docx",
// "README" gives "", and an attached message always gives "msg". This last-dot rule differs from
// `attachment_extension`, which takes the text from the first dot.
std::string item_bytes(MailState& state, const FoundItem& item) {
    if (!item.attachment) return body_bytes(item.message->gmime());
    const MailAttachment& attachment = *item.attachment;
    // Converters are chosen by the text after the name's last ".", as for files.
    const std::size_t dot = attachment.fileName.rfind('.');
    const std::string extension = attachment.method == ATTACH_EMBEDDED_MSG ? "msg"
                                  : dot == std::string::npos            ? ""
                                                                        : attachment.fileName.substr(dot + 1);
    std::string bytes;
    if (converted_bytes(state, attachment, extension, &bytes)) return bytes;
    // An attached message with no converter reads as its own body, marked like a message body.
    if (attachment.method == ATTACH_EMBEDDED_MSG)
        return body_bytes(g_mime_message_part_get_message(GMIME_MESSAGE_PART(attachment.part)));
    // A file attachment with no converter reads as its raw decoded bytes, cut to the cap and
    // without the mark.
    return attachment_bytes(attachment, kMaxItemBytes);
}

// Computes all the item's bytes here, once. `out` is set only on success, so a failed open leaves
// it untouched.
std::int32_t mail_open(MailState& state, const OBJECT_HANDLE* handle, std::unique_ptr<MailObject>* out) {
    auto object = std::make_unique<MailObject>();
    MailIdentity identity;
    if (!read_identity(handle, &identity)) return plat::ERROR_FILE_NOT_FOUND;
    // A nonzero result from `find_item` is passed on unchanged.
    if (const std::uint32_t result = find_item(state, identity, &object->item)) return static_cast<std::int32_t>(result);
    object->bytes = item_bytes(state, object->item);
    *out = std::move(object);
    return 0;
}

// Every call is counted and timed, even one that reads nothing. Worked example: with 10 bytes,
// position 8 and size 5, `n` is 2 and position becomes 10; the next call gives `AGENT_END_OF_DATA`
// with a count of 0.
std::int32_t mail_read(MailObject& object, unsigned char* buffer, std::uint32_t size, std::uint32_t* count) {
    object.lastRead = std::chrono::steady_clock::now();
    if (object.reads++ == 0) object.firstRead = object.lastRead;
    *count = 0;
    // A zero size succeeds with a count of 0 before the end check, even at the end.
    if (size == 0) return 0;
    if (object.position >= object.bytes.size()) return AGENT_END_OF_DATA;
    const std::size_t n = std::min<std::uint64_t>(size, object.bytes.size() - object.position);
    std::memcpy(buffer, object.bytes.data() + object.position, n);
    object.position += n;
    *count = static_cast<std::uint32_t>(n);
    return 0;
}

std::int32_t mail_seek(MailObject& object, std::uint16_t origin, std::int32_t offset) {
    std::int64_t base = 0;
    switch (origin) {
        case 0: base = 0; break;
        case 1: base = static_cast<std::int64_t>(object.position); break;
        case 2: base = static_cast<std::int64_t>(object.bytes.size()); break;
        default: return AGENT_BAD_HANDLE;
    }
    const std::int64_t position = base + offset;
    // A position past the end is kept, and reads then report end of data. A negative one is
    // ignored but still returns 0: for example, position 5 with origin 1 and offset -10 gives -5,
    // and the position stays 5.
    if (position >= 0) object.position = static_cast<std::uint64_t>(position);
    return 0;
}

std::int32_t mail_tell(const MailObject& object, std::uint32_t* position) {
    *position = static_cast<std::uint32_t>(object.position);
    return 0;
}

std::int64_t mail_date(const MailObject& object) { return object.item.message->delivery_time(); }

std::vector<std::string> mail_attributes(const MailObject& object, const MailStrings& strings) {
    const FoundItem& item = object.item;
    const MessageFields fields = item.message->fields();
    std::vector<std::string> texts;
    // For an attachment, the subject and sender come from the message that holds it, and these
    // three pairs are added even when empty.
    if (item.attachment) {
        add(texts, strings.get(STR_DOC_SUBJECT), fields.subject);
        add(texts, strings.get(STR_DOC_AUTHOR), fields.sender);
        add(texts, strings.get(STR_DOC_TITLE), item.attachment->fileName);
        SummaryInfo summary;
        // Looks at `object.bytes`, which is a converter's text when a converter handled the
        // extension. A title from the summary is added next to the file-name title, so that name
        // can appear twice.
        if (item.attachment->method == ATTACH_BY_VALUE && document_summary(object.bytes, &summary)) {
            const std::pair<unsigned, const std::string*> properties[] = {
                {STR_DOC_TITLE, &summary.title},       {STR_DOC_SUBJECT, &summary.subject},
                {STR_DOC_AUTHOR, &summary.author},     {STR_DOC_KEYWORDS, &summary.keywords},
                {STR_DOC_COMMENTS, &summary.comments}, {STR_DOC_TEMPLATE, &summary.templateName}};
            // Already Windows-1252.
            for (const auto& [id, value] : properties) {
                if (value->empty()) continue;
                texts.push_back(strings.get(id));
                texts.push_back(*value);
            }
        }
    } else {
        // In a message, each field is skipped when empty, and some are reported under two names
        // each.
        if (!fields.subject.empty()) {
            add(texts, strings.get(STR_SUBJECT), fields.subject);
            add(texts, strings.get(STR_TITLE), fields.subject);
        }
        if (!fields.topic.empty()) {
            add(texts, strings.get(STR_TOPIC), fields.topic);
            add(texts, strings.get(STR_CONVERSATION), fields.topic);
        }
        // The copy recipients are joined with "; " here but with a blank in the combined recipient
        // list below.
        if (!fields.cc.empty()) add(texts, strings.get(STR_CC), joined(fields.cc, "; "));
        if (!fields.keywords.empty()) {
            // The case-insensitive class test picks the name that keywords are reported under.
            const bool post = !g_ascii_strcasecmp(item.message->message_class().c_str(), "IPM.Post");
            add(texts, strings.get(post ? STR_DOC_KEYWORDS : STR_CUSTOM), fields.keywords);
        }
        if (!fields.author.empty()) {
            add(texts, strings.get(STR_AUTHOR), fields.author);
            add(texts, strings.get(STR_FROM), fields.author);
        }
        std::vector<std::string> recipients = fields.to;
        recipients.insert(recipients.end(), fields.cc.begin(), fields.cc.end());
        recipients.insert(recipients.end(), fields.bcc.begin(), fields.bcc.end());
        if (!recipients.empty()) {
            const std::string all = joined(recipients, " ");
            add(texts, strings.get(STR_RECIPIENT), all);
            add(texts, strings.get(STR_TO), all);
        }
    }
    // The location pair is added last for both kinds of item and is never skipped.
    add(texts, strings.get(item.attachment ? STR_DOC_LOCATION : STR_LOCATION), item.logon->location(item.entry.folder));
    return texts;
}

// The 11 names of the message branch only; the `STR_DOC_` names that attachments use are not among
// them.
std::vector<std::string> attribute_names(const MailStrings& strings) {
    std::vector<std::string> names;
    for (unsigned id : {STR_SUBJECT, STR_AUTHOR, STR_LOCATION, STR_RECIPIENT, STR_TOPIC, STR_CONVERSATION, STR_CC,
                        STR_CUSTOM, STR_FROM, STR_TO, STR_TITLE})
        names.push_back(strings.get(id));
    return names;
}
