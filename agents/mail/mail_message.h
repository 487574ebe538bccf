// One message of a local store, parsed by GMime: its class, its fields,
// its body and its attachments. Parts are not loaded into memory: their
// contents are read from the store's file when asked for, so a message of
// any size costs little more than its header.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

typedef struct _GMimeMessage GMimeMessage;
typedef struct _GMimeObject GMimeObject;
typedef struct _GMimeStream GMimeStream;

// Where a message's bytes lie: a whole file (Maildir, MH) or a range of an
// mbox file, from its "From " line.
struct MessageSource {
    std::string path;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;  // 0: to the end of the file
};

// Attachment methods, as the object identity keeps them.
enum AttachMethod : int { ATTACH_BY_VALUE = 1, ATTACH_EMBEDDED_MSG = 5 };

struct MailAttachment {
    std::string key;       // the part's place in the MIME tree ("2", "1.3"), stable within its message
    std::uint32_t number;  // 0, 1, ... in walk order
    int method;            // ATTACH_BY_VALUE or ATTACH_EMBEDDED_MSG
    std::string fileName;  // UTF-8; for an attached message without one, its subject
    GMimeObject* part;     // owned by the message
};

// The text that stands for a message: its first text part that is not an
// attachment, else its first HTML part; UTF-8.
struct MessageBody {
    std::string text;
    bool html = false;
    bool present = false;
};

// The fields of a message as the agent reports and shows them (UTF-8).
// Addresses are written "Name <address>", or the one of them it has.
struct MessageFields {
    std::string subject;
    std::string topic;       // Thread-Topic, else the subject without reply and forward prefixes
    std::string author;      // From (who the message is from), else Sender
    std::string sender;      // Sender (who sent it), else From
    std::vector<std::string> to, cc, bcc;
    std::string replyTo;     // address to answer: Reply-To, else From
    std::string keywords;    // Keywords and X-Mozilla-Keys, blank-separated
    std::string date;        // the Date field as written
};

MessageFields message_fields(GMimeMessage* message);

// Attachments in walk order: leaf parts with a file name or an "attachment"
// disposition (but not the body), and attached messages, which are not
// looked into. The parts are owned by the message.
std::vector<MailAttachment> message_attachments(GMimeMessage* message);

// Texts joined with a separator between them.
std::string joined(const std::vector<std::string>& parts, const char* separator);

class MailMessage {
public:
    ~MailMessage();
    MailMessage(const MailMessage&) = delete;
    MailMessage& operator=(const MailMessage&) = delete;

    // Parses the message; null when its file cannot be read or holds no
    // message. A message whose MIME structure is broken still parses as
    // far as GMime can make sense of it.
    static std::unique_ptr<MailMessage> open(const MessageSource& source);

    GMimeMessage* gmime() const { return message_; }

    // "Content-Class" when it names a class ("IPM." ...), else "IPM.Note".
    std::string message_class() const;

    const std::vector<MailAttachment>& attachments() const { return attachments_; }
    const MailAttachment* attachment(const std::string& key) const;

    MessageFields fields() const { return message_fields(message_); }

    // Seconds since 1970: the time the message was delivered (the first
    // Received field, else the mbox "From " line), else the file's last
    // change for a message in a file of its own, else the Date field; 0
    // when none is known.
    std::int64_t delivery_time() const;

private:
    MailMessage() = default;

    GMimeMessage* message_ = nullptr;
    std::vector<MailAttachment> attachments_;
    std::string fromLine_;
    std::time_t fileTime_ = 0;
};

MessageBody message_body(GMimeMessage* message);

// Reads an attachment's bytes from the start: the decoded contents of a
// part, or an attached message as it stands (RFC 5322).
class AttachmentReader {
public:
    explicit AttachmentReader(const MailAttachment& attachment);
    ~AttachmentReader();
    AttachmentReader(const AttachmentReader&) = delete;
    AttachmentReader& operator=(const AttachmentReader&) = delete;

    // Up to `size` bytes: the count, 0 at the end, negative on failure.
    long read(void* buffer, std::size_t size);

private:
    GMimeStream* stream_ = nullptr;
};

// The first `limit` bytes an AttachmentReader gives.
std::string attachment_bytes(const MailAttachment& attachment, std::size_t limit);

// Writes all of an attachment's bytes to a file descriptor; false when
// reading or writing failed.
bool write_attachment(const MailAttachment& attachment, int fd);

// The extension of an attachment: "msg" for an attached message; for a
// file, the text from the first "." of its name, leading dots removed.
std::string attachment_extension(const MailAttachment& attachment);

// Reads a message header from a file (past a leading "From " line) and
// returns its fingerprint; false when the file cannot be read.
bool file_header_fingerprint(const std::string& path, std::uint64_t* fingerprint);
