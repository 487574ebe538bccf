/*
 * Lists and locates Maildir message files. maildir_messages gathers the names under "cur" and
 * "new" and orders them by unique name. MaildirLookup::find first tries the exact path under
 * "new", then a per-folder map from unique name to "cur/…" or "new/…" path. It relists both
 * directories once when the name or its file is missing.
 */
#include "maildir_folder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Calls add(name) for the names in a directory that do not begin with ".";
// false when the directory cannot be opened.
template <class Add>
bool for_each_name(const std::string& directory, Add add) {
    DIR* dir = opendir(directory.c_str());
    if (!dir) return false;
    // Skipping names that begin with "." drops "." and ".." along with hidden files.
    while (const dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') add(std::string(entry->d_name));
    closedir(dir);
    return true;
}

bool exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string_view maildir_unique(std::string_view fileName) { return fileName.substr(0, fileName.find(':')); }

bool maildir_messages(const std::string& folder, std::vector<std::string>* files) {
    files->clear();
    for (const char* part : {"cur", "new"}) {
        const bool listed =
            for_each_name(folder + "/" + part, [&](std::string name) { files->push_back(part + ("/" + name)); });
        // A folder without "new" has had no mail delivered straight to it.
        if (!listed && (std::string_view(part) == "cur" || errno != ENOENT)) {
            files->clear();
            return false;
        }
    }
    std::sort(files->begin(), files->end(), [](const std::string& a, const std::string& b) {
        // substr(4) drops the "cur/" or "new/" prefix, which is four characters either way, so
        // messages sort by unique name whichever directory they are in: "cur/123.x:2,S" compares
        // as "123.x".
        return maildir_unique(std::string_view(a).substr(4)) < maildir_unique(std::string_view(b).substr(4));
    });
    return true;
}

std::string MaildirLookup::find(const std::string& folder, std::string_view unique) {
    // An empty name, or one containing "/", is not a single file name inside the folder, so
    // nothing is found.
    if (unique.empty() || unique.find('/') != std::string_view::npos) return {};
    const std::string fresh = folder + "/new/" + std::string(unique);
    // A file still in "new" has no flags suffix, so its path is the unique name itself and needs
    // no listing.
    if (exists(fresh)) return fresh;
    auto& names = folders_[folder];
    // The first pass uses the cached map; only when it misses is the map rebuilt from both
    // directories and looked up a second time.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto it = names.find(std::string(unique));
        if (it != names.end() && exists(folder + "/" + it->second)) return folder + "/" + it->second;
        if (attempt == 1) break;
        names.clear();
        for (const char* part : {"cur", "new"})
            for_each_name(folder + "/" + part, [&](std::string name) {
                // emplace keeps the first path seen for a name, so a name present in both
                // directories maps to its "cur" file.
                names.emplace(std::string(maildir_unique(name)), part + ("/" + name));
            });
    }
    return {};
}
