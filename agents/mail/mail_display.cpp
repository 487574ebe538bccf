/*
 * Shows mail items to the user on a run request, and picks their icons. `run_item` finds the item
 * behind an object handle and passes it to `ItemDisplay`. A message goes to the window module's
 * message view, or is printed to standard output when there is no display or module. Any other
 * attachment is written to a fresh private temporary file and opened with its application. Reply
 * and forward start a mail composer with the quoted text read back through the agent's read
 * entries. Each lookup is bracketed by `state.start()` and `state.release()`.
 */
#include "mail_display.h"

#include <fcntl.h>
#include <gmime/gmime.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "convkit.h"
#include "mail_object.h"
#include "mail_window_api.h"
#include "open_with.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/icons.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "window_module.h"

namespace {

// xdg-email may run the mail client itself and end only with it; a
// composer still running after this long has started it.
constexpr std::uint32_t kComposerWaitMs = 5000;

bool has_display() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // True when either the X11 or the Wayland variable is set and not empty.
    return (x11 && *x11) || (wayland && *wayland);
}

// Replaces only the first "%s": "%s wrote:" with "x" gives "x wrote:". Text without "%s" comes
// back unchanged.
std::string with_insert(std::string text, const std::string& insert) {
    const std::size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, insert);
    return text;
}

int icon_of_name(const std::string& fileName) { return plat::icon_index(plat::mime_icon_name(fileName)); }

// An object handle of an identity.
std::vector<unsigned char> handle_of(const MailIdentity& identity) {
    // The handle's header is followed by the identity's bytes, and its `length` field counts those
    // bytes only.
    std::vector<unsigned char> handle(sizeof(OBJECT_HANDLE) + identity_length(identity));
    auto* object = reinterpret_cast<OBJECT_HANDLE*>(handle.data());
    object->length = identity_length(identity);
    write_identity(identity, object);
    return handle;
}

// The text of an item as the conversion kit reads it (UTF-8, "\n" line
// ends): what a quick view shows.
std::string item_text(const OBJECT_HANDLE* object, const READ_VECTORS* vectors) {
    std::string text;
    // If the kit cannot start, the text is empty.
    if (DAInit() != DA_OK) return text;
    const std::intptr_t io = rIoConnect(object, vectors);
    DAHANDLE document = DA_INVALID_HANDLE;
    // When the connection was made but the document did not open, the connection is closed here.
    // The document then stays invalid and the steps below are skipped.
    if (io != AGENT_INVALID_HANDLE &&
        DAOpenDocument(&document, DA_SPEC_REDIRECT, reinterpret_cast<void*>(io), 0) != DA_OK) {
        rIoCloseObject(reinterpret_cast<void*>(io));
        document = DA_INVALID_HANDLE;
    }
    TAHANDLE converted = DA_INVALID_HANDLE;
    if (document != DA_INVALID_HANDLE && TAOpenText(document, &converted) == DA_OK) {
        // Reads in 64 KiB pieces. Each piece is appended before the result is tested, so the final
        // partial piece is kept.
        std::vector<unsigned char> piece(65536);
        std::uint32_t count = 0;
        for (std::int32_t result = TAReadFirst(converted, piece.data(), piece.size(), &count);;
             result = TAReadNext(converted, piece.data(), piece.size(), &count)) {
            text.append(reinterpret_cast<const char*>(piece.data()), count);
            if (result != DA_OK || count == 0) break;
        }
        TACloseText(converted);
    }
    if (document != DA_INVALID_HANDLE) DACloseDocument(document);
    DADeInit();
    // Carriage returns are removed before the code-page conversion, so the text has "\n" line ends
    // only.
    std::erase(text, '\r');
    return plat::cp1252_to_utf8(text);
}

class ItemDisplay {
public:
    ItemDisplay(MailState& state, const READ_VECTORS* vectors) : state_(state), vectors_(vectors) {}

    // Shows a message whose item (the message, or the attachment that is
    // the message) is `identity`.
    void show_message(GMimeMessage* message, const MailIdentity& identity);

    // Writes an attachment stored by value to a private temporary file and
    // opens that.
    void open_file(const MailAttachment& attachment);

private:
    std::string text(unsigned id) const { return plat::cp1252_to_utf8(state_.strings().get(id)); }
    void print(const MailView& view, const std::string& body) const;
    void compose(const MessageFields& fields, const std::string& body, bool reply) const;

    MailState& state_;
    const READ_VECTORS* vectors_;
};

void ItemDisplay::show_message(GMimeMessage* message, const MailIdentity& identity) {
    const std::vector<unsigned char> handle = handle_of(identity);
    const auto* object = reinterpret_cast<const OBJECT_HANDLE*>(handle.data());
    const MessageFields fields = message_fields(message);
    const std::vector<MailAttachment> attachments = message_attachments(message);
    const MessageBody body = message_body(message);
    MailView view;
    // A message without a subject takes the generic caption.
    view.caption = fields.subject.empty() ? text(STR_DISPLAY_MESSAGE) : fields.subject;
    view.from = fields.author;
    view.to = joined(fields.to, ", ");
    view.cc = joined(fields.cc, ", ");
    view.date = fields.date;
    view.subject = fields.subject;
    view.body = body.text;
    view.html = body.html;
    for (const MailAttachment& attachment : attachments) view.attachments.push_back(attachment.fileName);

    const plat::Library* module = has_display() ? window_module() : nullptr;
    const auto showWindow = module ? module->function<ShowMessageFn>(kShowMessageExport) : nullptr;
    // With no display, no window module, or no export in it, the message is printed instead.
    if (!showWindow) {
        print(view, item_text(object, vectors_));
        return;
    }
    const MailViewTexts texts{text(STR_VIEW_FROM),    text(STR_VIEW_TO),          text(STR_VIEW_CC),
                              text(STR_VIEW_DATE),    text(STR_VIEW_SUBJECT),     text(STR_VIEW_ATTACHMENTS),
                              text(STR_VIEW_REPLY),   text(STR_VIEW_FORWARD),     text(STR_VIEW_CLOSE)};
    MailViewActions actions;
    // An index outside the attachment list is ignored. Any attachment that is not a message goes
    // to `open_file`.
    actions.openAttachment = [&](std::size_t index) {
        if (index >= attachments.size()) return;
        const MailAttachment& attachment = attachments[index];
        if (attachment.method != ATTACH_EMBEDDED_MSG) {
            open_file(attachment);
            return;
        }
        // Only an attachment of the item's own message has an item of its own.
        MailIdentity inner = identity;
        inner.kind = ITEM_ATTACHMENT;
        inner.attachmentKey = attachment.key;
        inner.extension = "msg";
        // The nested view opens only from a message item, so an attachment inside an attached
        // message does not open.
        if (identity.kind == ITEM_MESSAGE)
            show_message(g_mime_message_part_get_message(GMIME_MESSAGE_PART(attachment.part)), inner);
    };
    // Reply and forward read the item's text again through the object handle each time they are
    // chosen.
    actions.reply = [&] { compose(fields, item_text(object, vectors_), true); };
    actions.forward = [&] { compose(fields, item_text(object, vectors_), false); };
    showWindow(view, texts, actions);
}

void ItemDisplay::print(const MailView& view, const std::string& body) const {
    std::string out;
    const std::pair<unsigned, const std::string*> lines[] = {{STR_VIEW_FROM, &view.from},
                                                             {STR_VIEW_TO, &view.to},
                                                             {STR_VIEW_CC, &view.cc},
                                                             {STR_VIEW_DATE, &view.date},
                                                             {STR_VIEW_SUBJECT, &view.subject}};
    for (const auto& [label, value] : lines)
        if (!value->empty()) out += text(label) + " " + *value + "\n";
    if (!view.attachments.empty()) out += text(STR_VIEW_ATTACHMENTS) + " " + joined(view.attachments, ", ") + "\n";
    out += "\n" + body;
    if (!out.ends_with('\n')) out += '\n';
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
}

void ItemDisplay::compose(const MessageFields& fields, const std::string& body, bool reply) const {
    std::string quoted;
    std::vector<std::string> args = {"--utf8", "--subject"};
    if (reply) {
        // A subject already starting with "Re:" in any case is kept: "re: x" stays, while "x"
        // becomes "Re: x". Forward always adds "Fwd: ".
        const bool again = g_ascii_strncasecmp(fields.subject.c_str(), "Re:", 3) == 0;
        args.push_back(again ? fields.subject : "Re: " + fields.subject);
        quoted = "\n\n" + with_insert(text(STR_VIEW_WROTE), fields.author) + "\n";
        for (std::size_t start = 0; start < body.size();) {
            // The last line without a newline still ends at the body's size, so it is quoted too.
            const std::size_t end = std::min(body.find('\n', start), body.size());
            quoted += "> " + body.substr(start, end - start) + "\n";
            start = end + 1;
        }
    } else {
        args.push_back("Fwd: " + fields.subject);
        quoted = "\n\n" + text(STR_VIEW_FORWARDED) + "\n";
        const std::pair<unsigned, std::string> lines[] = {{STR_VIEW_SUBJECT, fields.subject},
                                                          {STR_VIEW_DATE, fields.date},
                                                          {STR_VIEW_FROM, fields.author},
                                                          {STR_VIEW_TO, joined(fields.to, ", ")}};
        for (const auto& [label, value] : lines)
            if (!value.empty()) quoted += text(label) + " " + value + "\n";
        quoted += "\n" + body;
    }
    args.push_back("--body");
    args.push_back(quoted);
    // An address, never anything an option could be read from.
    if (reply && !fields.replyTo.empty() && fields.replyTo[0] != '-') args.push_back(fields.replyTo);

    // A non-empty environment override names the composer program in place of xdg-email.
    const char* override = std::getenv("ORVANE_MAILER");
    std::uint32_t error = 0;
    std::unique_ptr<plat::Process> composer =
        plat::spawn_program(override && *override ? override : "xdg-email", args, &error);
    int status = 0;
    // The warning appears when the program could not start, or when it ended within the wait with
    // a non-zero status. A composer still running after the wait is taken as started.
    if (!composer || (composer->wait(kComposerWaitMs, &status) && status != 0))
        plat::message_box(state_.strings().get(STR_CANNOT_REPLY), state_.strings().get(STR_FORWARD_REPLY),
                          plat::MB_OK | plat::MB_ICONEXCLAMATION);
}

void ItemDisplay::open_file(const MailAttachment& attachment) {
    // Only the name's last component, so the file stays in its directory.
    std::string name = attachment.fileName.substr(attachment.fileName.rfind('/') + 1);
    if (name.empty() || name == "." || name == "..") {
        AGENT_DEBUG(state_.log(), "Unable to get the filename of the attachment");
        return;
    }
    const char* tmp = std::getenv("TMPDIR");
    // TMPDIR is used only when it is an absolute path.
    std::string directory = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/orvane-attachment-XXXXXX";
    // mkdtemp makes a new directory; if that fails, the path stays empty and the write below is
    // skipped.
    const std::string path = mkdtemp(directory.data()) ? directory + "/" + name : std::string();
    // O_EXCL makes the open fail rather than reuse an existing file, and mode 0600 keeps the file
    // readable by its owner only.
    const int fd = path.empty() ? -1 : open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const bool written = fd >= 0 && write_attachment(attachment, fd);
    if (fd >= 0) close(fd);
    if (!written) {
        plat::message_box(with_insert(state_.strings().get(STR_CANNOT_CREATE_FILE), plat::utf8_to_cp1252(path)),
                          state_.strings().get(STR_RUN_ATTACHMENT), plat::MB_OK);
        return;
    }
    // Only a missing application association is reported; other failures to open pass silently.
    if (open_with_application(path) == plat::ERROR_NO_ASSOCIATION)
        plat::message_box(state_.strings().get(STR_OPEN_ATTACHMENT_FAILED), state_.strings().get(STR_OPEN_ATTACHMENT),
                          plat::MB_OK);
}

}  // namespace

std::uint32_t item_icons(MailState& state, const OBJECT_HANDLE* object, int* smallIcon, int* largeIcon) {
    *smallIcon = *largeIcon = 0;
    // Both icons start at zero, which is what a handle that cannot be read or an unknown extension
    // leaves.
    state.hostKind = HostKind::searchWindow;
    MailIdentity identity;
    if (!read_identity(object, &identity)) return plat::ERROR_NOT_ENOUGH_MEMORY;
    // A message always counts as "eml"; an attachment uses the extension its handle keeps.
    std::string extension = identity.kind == ITEM_MESSAGE ? "eml" : plat::cp1252_to_utf8(identity.extension);
    if (identity.kind == ITEM_ATTACHMENT && extension.empty()) {
        // The handle keeps no extension: the attachment's own name tells.
        FoundItem item;
        // The lookup needs the state started; the release follows it whether or not the item was
        // found.
        state.start();
        if (find_item(state, identity, &item) == 0)
            extension = item.attachment->method == ATTACH_EMBEDDED_MSG ? "eml" : attachment_extension(*item.attachment);
        state.release();
    }
    // Messages kept as "msg" show the "eml" icon. For example, "pdf" asks for the icon of
    // "item.pdf".
    if (extension == "msg") extension = "eml";
    if (!extension.empty()) *smallIcon = *largeIcon = icon_of_name("item." + extension);
    return 0;
}

std::uint32_t run_item(MailState& state, const OBJECT_HANDLE* object, const READ_VECTORS* vectors) {
    state.hostKind = HostKind::runner;
    MailIdentity identity;
    if (!read_identity(object, &identity)) return plat::ERROR_INVALID_DATA;
    // A failed start still counts a user, so it is released before the warning.
    if (!state.start()) {
        state.release();
        plat::message_box(state.strings().get(STR_NO_SERVICE), state.strings().get(STR_DISPLAY_OBJECT), plat::MB_OK);
        return plat::ERROR_FILE_NOT_FOUND;
    }
    FoundItem item;
    // An item that can no longer be found, for example a deleted message, gets a warning, and 0 is
    // still returned.
    if (find_item(state, identity, &item) != 0) {
        plat::message_box(state.strings().get(STR_CANNOT_ACTIVATE) + "\n\n" + state.strings().get(STR_CHECK_DELETED),
                          state.strings().get(STR_DISPLAY_OBJECT), plat::MB_OK | plat::MB_ICONEXCLAMATION);
    } else {
        ItemDisplay display(state, vectors);
        // A message, or an attachment that is a message, is shown; any other attachment is opened
        // as a file.
        if (!item.attachment)
            display.show_message(item.message->gmime(), identity);
        else if (item.attachment->method == ATTACH_EMBEDDED_MSG)
            display.show_message(g_mime_message_part_get_message(GMIME_MESSAGE_PART(item.attachment->part)), identity);
        else
            display.open_file(*item.attachment);
    }
    // Matches the successful start above, whichever branch ran.
    state.release();
    return 0;
}
