/*
 * Enumerates mail items lazily. next takes items from the pending_ queue, and advance refills it
 * by moving through profiles, each logon's stores and a stack of folder frames. add_items opens
 * one message and queues its identity and those of its attachments, so one advance can yield
 * several items. A walk counts as one user of the MailState from start until destruction.
 */
#include "mail_walk.h"

#include <glib.h>

#include <chrono>

#include "entry_id.h"
#include "maildir_folder.h"
#include "mh_folder.h"
#include "platform/codepage.h"
#include "platform/errors.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

MailWalk::~MailWalk() {
    // start sets state_ and raises the use count even when state.start returns false, so this
    // release always balances it.
    if (state_) state_->release();
}

bool MailWalk::start(MailState& state) {
    state_ = &state;
    return state.start();
}

std::uint32_t MailWalk::next(OBJECT_HANDLE* object) {
    // Advances until something is queued. The front item is popped only after write_identity
    // succeeds, so a buffer that is too small gets the same item on the next call.
    while (pending_.empty())
        if (!advance()) return plat::ERROR_NO_MORE_FILES;
    if (!write_identity(pending_.front(), object)) return plat::ERROR_INSUFFICIENT_BUFFER;
    pending_.pop_front();
    return 0;
}

bool MailWalk::next_profile() {
    if (!profilesListed_) {
        // The table's profiles with "State" 1, each put in front: the walk
        // goes through them in the reverse order of the table.
        profilesListed_ = true;
        // profile_state writes 1 for a profile with no State, so such a profile is walked.
        // Inserting at the front turns table order A, B, C into C, B, A.
        for (const MailProfile& profile : find_profiles(state_->settings().named_profiles()))
            if (state_->settings().profile_state(profile.name) == 1) profiles_.insert(profiles_.begin(), profile.name);
    }
    while (nextProfile_ < profiles_.size()) {
        const std::string& name = profiles_[nextProfile_++];
        AGENT_DEBUG(state_->log(), "Logging on to profile %s\n", name.c_str());
        const auto start = std::chrono::steady_clock::now();
        logon_ = state_->logon(name);
        // A profile that no longer resolves is logged and the next one is tried.
        if (!logon_) {
            state_->log().entry(__FILE__, __LINE__, "Profile \"%s\" is no longer there", name.c_str());
            continue;
        }
        AGENT_DEBUG(state_->log(), "Logged on to profile \"%s\", time taken: %.2f", name.c_str(), seconds_since(start));
        nextStore_ = 0;
        return true;
    }
    return false;
}

bool MailWalk::advance() {
    for (;;) {
        if (folders_.empty()) {
            // With no frames left, take this logon's next store; when its stores run out, drop the
            // logon and log on to the next profile.
            if (!logon_ || nextStore_ >= logon_->profile().stores.size()) {
                logon_.reset();
                if (!next_profile()) return false;
                continue;
            }
            store_ = &logon_->profile().stores[nextStore_++];
            // seen_ starts empty for each store and is shared by every sub_folders call within it.
            seen_.clear();
            folders_.emplace_back(top_folder(*store_));
            continue;
        }
        FolderFrame& frame = folders_.back();
        if (!frame.listed) {
            frame.listed = true;
            frame.children = sub_folders(*store_, frame.folder, &seen_);
        }
        // Children are pushed before the folder's messages are read, which walks sub-folders
        // first. frame is not touched after the push because the push can reallocate folders_.
        if (frame.nextChild < frame.children.size()) {
            MailFolder child = frame.children[frame.nextChild++];
            folders_.emplace_back(std::move(child));
            continue;
        }
        // next_message returns true even when a message queued nothing (it was unreadable,
        // IPM.Activity, or all its attachments were filtered out), so the loop goes on until
        // pending_ has items.
        if (!frame.done && next_message(frame)) {
            if (!pending_.empty()) return true;
            continue;
        }
        folders_.pop_back();
    }
}

bool MailWalk::next_message(FolderFrame& frame) {
    const MailFolder& folder = frame.folder;
    // The listing happens on the first call for a folder, and a listing failure is logged once. An
    // mbox that fails to open is dropped, so its case below finds no scanner and ends the folder.
    if (!frame.contents) {
        frame.contents = std::make_unique<Contents>();
        bool listed = true;
        switch (folder.kind) {
            case FolderKind::maildir: listed = maildir_messages(folder.path, &frame.contents->files); break;
            case FolderKind::mh: listed = mh_messages(folder.path, &frame.contents->numbers); break;
            case FolderKind::mbox:
                frame.contents->mbox = std::make_unique<MboxScanner>();
                listed = frame.contents->mbox->open(folder.path);
                if (!listed) frame.contents->mbox.reset();
                break;
            case FolderKind::none: break;
        }
        if (!listed) state_->log().entry(__FILE__, __LINE__, "Cannot read the folder %s", folder.path.c_str());
    }
    Contents& contents = *frame.contents;
    EntryId id;
    id.kind = folder.kind;
    id.folder = folder.path;
    MessageSource source;
    switch (folder.kind) {
        case FolderKind::maildir: {
            if (contents.next >= contents.files.size()) break;
            const std::string& file = contents.files[contents.next++];
            // Drops the four-character "cur/" or "new/" prefix: "cur/abc" hands "abc" to
            // maildir_unique.
            id.key = maildir_unique(std::string_view(file).substr(4));
            source = {folder.path + "/" + file, 0, 0};
            add_items(id, source, folder.path);
            return true;
        }
        case FolderKind::mh: {
            if (contents.next >= contents.numbers.size()) break;
            id.key = std::to_string(contents.numbers[contents.next++]);
            source = {folder.path + "/" + id.key, 0, 0};
            // An MH message whose header fingerprint cannot be read is logged and skipped, but the
            // folder goes on because true is returned.
            if (!file_header_fingerprint(source.path, &id.fingerprint)) {
                state_->log().entry(__FILE__, __LINE__, "Cannot read the message %s", source.path.c_str());
                return true;
            }
            add_items(id, source, folder.path);
            return true;
        }
        case FolderKind::mbox: {
            MboxMessage message;
            if (!contents.mbox || !contents.mbox->next(&message)) {
                if (contents.mbox && contents.mbox->failed())
                    state_->log().entry(__FILE__, __LINE__, "Reading the folder %s failed", folder.path.c_str());
                break;
            }
            // An mbox message is keyed by its byte offset, written in decimal, and also carries
            // its length.
            id.key = std::to_string(message.offset);
            id.length = message.length;
            id.fingerprint = message.fingerprint;
            add_items(id, {folder.path, message.offset, message.length}, folder.path);
            return true;
        }
        case FolderKind::none: break;
    }
    // done stops the frame from listing again once contents is freed; advance then pops it.
    frame.done = true;
    frame.contents.reset();
    return false;
}

void MailWalk::add_items(const EntryId& id, const MessageSource& source, const std::string& folder) {
    const std::unique_ptr<MailMessage> message = MailMessage::open(source);
    if (!message) {
        // Gone between the listing and now, or unreadable: only this message is lost.
        state_->log().entry(__FILE__, __LINE__, "Cannot read a message of %s", folder.c_str());
        return;
    }
    const std::string messageClass = message->message_class();
    // An IPM.Activity message, matched in any case, is skipped together with all its attachments.
    if (!g_ascii_strcasecmp(messageClass.c_str(), "IPM.Activity")) return;
    const bool document = messageClass.starts_with("IPM.Document");
    MailIdentity identity;
    identity.profile = logon_->profile().name;
    identity.entryId = encode_entry_id(id);
    if (!document) pending_.push_back(identity);
    for (const MailAttachment& attachment : message->attachments()) {
        const std::string extension = plat::utf8_to_cp1252(attachment_extension(attachment));
        // Only by-value attachments meet the filter, which checks the full extension. The identity
        // keeps at most three characters of it, so "docx" is stored as "doc".
        if (attachment.method == ATTACH_BY_VALUE && !state_->filter().passes(extension)) continue;
        MailIdentity item = identity;
        item.kind = ITEM_ATTACHMENT;
        item.attachmentKey = attachment.key;
        item.extension = extension.substr(0, 3);
        pending_.push_back(std::move(item));
    }
}
