/*
 * Resolves folder paths and entry identifiers against the stores of one profile, and keeps one
 * shared logon per profile name. `store_of` picks the store that holds a path. `locate` uses that
 * check first, then looks for the message according to the folder kind: Maildir keys go through
 * the shared lookup under the mutex, MH and mbox messages are matched by header fingerprint.
 * `location` turns a folder path into its display path and caches it. `LogonList` builds a logon
 * from the profile table the first time a name is asked for, and after that returns the kept one.
 */
#include "mail_logons.h"

#include <charconv>

#include "mbox_file.h"
#include "mh_folder.h"

namespace {

// A path lies inside a root when it equals the root, or continues it after a "/": "/m/a" is inside
// "/m", but "/mx" is not.
bool inside(const std::string& path, const std::string& root) {
    return path == root || (path.size() > root.size() && path.starts_with(root) && path[root.size()] == '/');
}

}  // namespace

// The store with the longest path holding the folder wins: with stores "/m" and "/m/x", the folder
// "/m/x/y" belongs to "/m/x". Null when no store holds it.
const MailStore* MailLogon::store_of(const std::string& folderPath) const {
    const MailStore* best = nullptr;
    for (const MailStore& store : profile_.stores)
        if (inside(folderPath, store.path) && (!best || store.path.size() > best->path.size())) best = &store;
    return best;
}

bool MailLogon::locate(const EntryId& id, MessageSource* source) {
    // A path that climbs with ".." could start with a store path yet lead outside it, so such
    // identifiers are refused before any file is touched.
    if (!store_of(id.folder) || id.folder.find("/../") != std::string::npos || id.folder.ends_with("/.."))
        return false;
    switch (id.kind) {
        case FolderKind::maildir: {
            std::lock_guard lock(mutex_);
            const std::string path = maildir_.find(id.folder, id.key);
            if (path.empty()) return false;
            *source = {path, 0, 0};
            return true;
        }
        case FolderKind::mh: {
            // The MH key is the message number; that file is taken only while its header
            // fingerprint still equals the one recorded in the identifier.
            std::uint64_t fingerprint = 0;
            const std::string path = id.folder + "/" + id.key;
            if (file_header_fingerprint(path, &fingerprint) && fingerprint == id.fingerprint) {
                *source = {path, 0, 0};
                return true;
            }
            // A renumbered folder: the message under another number.
            std::vector<std::uint32_t> numbers;
            mh_messages(id.folder, &numbers);
            for (std::uint32_t number : numbers) {
                const std::string other = id.folder + "/" + std::to_string(number);
                if (file_header_fingerprint(other, &fingerprint) && fingerprint == id.fingerprint) {
                    *source = {other, 0, 0};
                    return true;
                }
            }
            return false;
        }
        case FolderKind::mbox: {
            std::uint64_t offset = 0;
            // A key that is not a number leaves the offset at 0; the fingerprint check below then
            // decides.
            std::from_chars(id.key.data(), id.key.data() + id.key.size(), offset);
            if (mbox_message_at(id.folder, offset, id.length, id.fingerprint)) {
                *source = {id.folder, offset, id.length};
                return true;
            }
            // A compacted or rewritten file: the message elsewhere in it.
            MboxMessage moved;
            if (!mbox_find(id.folder, id.fingerprint, &moved)) return false;
            *source = {id.folder, moved.offset, moved.length};
            return true;
        }
        case FolderKind::none: break;
    }
    return false;
}

std::string MailLogon::location(const std::string& folderPath) {
    std::lock_guard lock(mutex_);
    // Results are never invalidated while the logon lives.
    if (const auto it = locations_.find(folderPath); it != locations_.end()) return it->second;
    const MailStore* store = store_of(folderPath);
    if (!store) return {};
    std::string location = store->name;
    // Each component below the store: ".sbd" directories stand for their
    // folder, a Maildir++ directory ".A.B" for the folders A and B.
    std::string_view rest = std::string_view(folderPath).substr(store->path.size());
    while (!rest.empty()) {
        // Drops the "/" that comes before each component.
        rest.remove_prefix(1);
        const std::size_t slash = rest.find('/');
        std::string_view name = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
        if (name.size() > 4 && name.ends_with(".sbd")) name.remove_suffix(4);
        if (name.size() > 1 && name[0] == '.') {
            for (std::size_t at = 1; at <= name.size();) {
                const std::size_t dot = std::min(name.find('.', at), name.size());
                location.append("\\").append(name.substr(at, dot - at));
                at = dot + 1;
            }
        } else {
            location.append("\\").append(name);
        }
    }
    locations_.emplace(folderPath, location);
    return location;
}

std::shared_ptr<MailLogon> LogonList::logon(const std::string& profile,
                                            const std::function<std::vector<NamedProfile>()>& named) {
    // The whole lookup runs under the mutex, so two threads asking for the same new profile get
    // the same logon. `named` and the profile table are consulted only when no kept logon matches.
    std::lock_guard lock(mutex_);
    for (const auto& logon : logons_)
        if (logon->profile().name == profile) return logon;
    for (MailProfile& found : find_profiles(named())) {
        if (found.name != profile) continue;
        auto logon = std::make_shared<MailLogon>(std::move(found));
        logons_.insert(logons_.begin(), logon);
        return logon;
    }
    return nullptr;
}

// Only the list's references go; logons still held by callers stay alive until they release them.
void LogonList::clear() {
    std::lock_guard lock(mutex_);
    logons_.clear();
}
