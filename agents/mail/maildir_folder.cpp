#include "maildir_folder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace {

// The names in a directory that do not begin with ".".
std::vector<std::string> file_names(const std::string& directory) {
    std::vector<std::string> names;
    DIR* dir = opendir(directory.c_str());
    if (!dir) return names;
    while (const dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    closedir(dir);
    return names;
}

bool exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string_view maildir_unique(std::string_view fileName) { return fileName.substr(0, fileName.find(':')); }

std::vector<std::string> maildir_messages(const std::string& folder) {
    std::vector<std::string> files;
    for (const char* part : {"cur", "new"})
        for (std::string& name : file_names(folder + "/" + part)) files.push_back(std::string(part) + "/" + name);
    std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
        return maildir_unique(std::string_view(a).substr(4)) < maildir_unique(std::string_view(b).substr(4));
    });
    return files;
}

std::string MaildirLookup::find(const std::string& folder, std::string_view unique) {
    if (unique.empty() || unique.find('/') != std::string_view::npos) return {};
    const std::string fresh = folder + "/new/" + std::string(unique);
    if (exists(fresh)) return fresh;
    auto& names = folders_[folder];
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto it = names.find(std::string(unique));
        if (it != names.end() && exists(folder + "/" + it->second)) return folder + "/" + it->second;
        if (attempt == 1) break;
        names.clear();
        for (const char* part : {"cur", "new"})
            for (const std::string& name : file_names(folder + "/" + part))
                names.emplace(std::string(maildir_unique(name)), std::string(part) + "/" + name);
    }
    return {};
}
