#include "enum_settings.h"

#include <vector>

#include "browser_caches.h"
#include "drives.h"
#include "file_names.h"
#include "ksd_cmn.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/registry.h"
#include "settings_path.h"
#include "settings_values.h"

namespace {

bool flag(const std::string& key, const char* name) {
    std::uint32_t value = 0;
    return GetRegValue(key.c_str(), name, &value) && value == 1;
}

void add_path(std::unordered_set<std::string>& exclusions, const std::string& path) {
    if (!path.empty()) exclusions.insert(path);
}

}  // namespace

std::unordered_set<std::string> fixed_exclusions(const AgentLog& log) {
    std::unordered_set<std::string> exclusions;
    // The trash stands where the recycle directories of every drive stood;
    // pseudo file systems are no documents at all.
    const MountPoints mounts = read_mount_points();
    for (const std::string& trash : trash_directories(mounts.drives)) add_path(exclusions, trash);
    for (const std::string& pseudo : mounts.pseudo) add_path(exclusions, pseudo);

    const std::string agents = std::string(KSD_ROOT_KEY) + "\\Agents";
    std::uint32_t cacheEnabled = 0;
    if (GetRegValue((agents + "\\NSCache").c_str(), "Enable", &cacheEnabled)) {
        if (cacheEnabled == 1) {
            AGENT_DEBUG(log, "NSCache directory will be indexed. Do not index the cache via FILE.");
            std::string cache;
            if (GetRegValue((agents + "\\NSCache").c_str(), "Cache", cache))
                add_path(exclusions, settings_path(cache));
            else
                AGENT_DEBUG(log, "Extracting NSCache directory Failed!");
            for (const BrowserCache& browser : find_browser_caches()) add_path(exclusions, browser.folder);
        } else {
            AGENT_DEBUG(log, "NSCache directory will not be indexed. Index the cache via FILE instead.");
        }
    } else {
        AGENT_DEBUG(log, "Could not obtain NSCache enable value from registry.");
    }

    std::string appPath;
    if (GetRegValue(KSD_ROOT_KEY, "AppPath", appPath)) {
        const std::string app = settings_path(appPath);
        for (const char* name : {"Copyright.html", "initPage.html", "LocalHelp.html", "tips.html", "Custom"})
            add_path(exclusions, app + "/" + name);
    }
    return exclusions;
}

std::array<std::string, 2> index_directories(const AgentLog& log) {
    std::array<std::string, 2> dirs;
    const std::string idx = std::string(KSD_ROOT_KEY) + "\\Idx";
    const char* const indexValues[2] = {"IndexLocation", "SearchLocation"};
    for (int i = 0; i < 2; ++i) {
        std::string dir;
        if (GetRegValue(idx.c_str(), indexValues[i], dir))
            dirs[i] = settings_path(dir);
        else
            AGENT_DEBUG(log, "Extracting database%d directory Failed!", i + 1);
    }
    return dirs;
}

std::vector<std::string> paths_of_values(const std::string& key) {
    std::vector<std::string> paths;
    for_each_value(key, [&](const std::string&, std::uint32_t, const std::vector<unsigned char>& data) {
        if (std::string path = settings_path(value_text(data)); !path.empty()) paths.push_back(std::move(path));
    });
    return paths;
}

std::unordered_set<std::string> indexed_extensions(const std::string& agentKey) {
    std::unordered_set<std::string> extensions;
    for_each_value(agentKey + "\\IndexedExtensions",
                   [&](const std::string& name, std::uint32_t, const std::vector<unsigned char>& data) {
                       if (data.size() == 4 && data[0] == 1 && data[1] == 0 && data[2] == 0 && data[3] == 0)
                           extensions.insert(fold_case(name));
                   });
    return extensions;
}

EnumerationSettings read_enumeration_settings(const std::string& agentKey, const std::string& rootKey,
                                              const AgentLog& log) {
    EnumerationSettings settings;
    settings.indexAll = flag(agentKey, "IndexAll");
    settings.showHidden = flag(agentKey, "ShowHiddenFiles");
    const std::array<std::string, 2> indexDirs = index_directories(log);
    settings.indexDirs[0] = indexDirs[0];
    settings.indexDirs[1] = indexDirs[1];

    std::uint32_t eudoraEnabled = 0;
    const std::string eudora = std::string(KSD_ROOT_KEY) + "\\Agents\\MHEudora";
    if (!GetRegValue(eudora.c_str(), "Enable", &eudoraEnabled)) AGENT_DEBUG(log, "Extracting EudoraAgent Enable");
    if (eudoraEnabled == 1 && flag(agentKey, "Attachments")) {
        std::string attachments;
        GetRegValue(agentKey.c_str(), "EudAttachPath", attachments);
        settings.attachmentDir = settings_path(attachments);
    }

    std::string root;
    GetRegValue(rootKey.c_str(), "Path", root);
    settings.computerRoot = fold_case(root) == fold_case(kComputerName);
    if (!settings.computerRoot) settings.rootPath = settings_path(root);

    for (std::string& path : paths_of_values(rootKey + "\\Exclude")) settings.exclusions.insert(std::move(path));
    settings.exclusions.merge(fixed_exclusions(log));
    // Hidden folders the user checked on the settings page.
    for (std::string& path : paths_of_values(rootKey + "\\Include")) settings.inclusions.insert(std::move(path));
    settings.extensions = indexed_extensions(agentKey);
    return settings;
}
