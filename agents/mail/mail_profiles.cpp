/*
 * Finds the mail stores on this machine and groups them into named profiles for the settings page
 * and the agent. The helpers each read one client's own files: Thunderbird's profiles.ini, the
 * Claws Mail folder list and the MH profile file, or they check fixed directories and the system
 * mailbox, and each adds its profiles to a list. `find_profiles` then joins that list with the
 * profiles the user named. It drops any store path already taken and makes each profile name
 * unique. The found profiles come first, in discovery order, and the named ones follow.
 */
#include "mail_profiles.h"

#include <dirent.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/codepage.h"

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Falls back to the password database when HOME is unset or empty. Trailing slashes are removed
// except a lone "/": for example, "/home/u//" gives "/home/u".
std::string home_directory() {
    std::string home = environment("HOME");
    if (home.empty()) {
        if (const passwd* user = getpwuid(getuid())) home = user->pw_dir ? user->pw_dir : "";
    }
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    return home;
}

bool is_directory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_file(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A text of only blanks gives an empty string.
std::string trimmed(std::string text) {
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) return {};
    text.erase(0, start);
    text.erase(text.find_last_not_of(" \t\r\n") + 1);
    return text;
}

// Names starting with "." are skipped, which also drops "." and "..". The result is sorted so the
// stores come out in a stable order.
std::vector<std::string> sub_directories(const std::string& path) {
    std::vector<std::string> names;
    DIR* dir = opendir(path.c_str());
    if (!dir) return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name[0] != '.' && is_directory(path + "/" + name)) names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// A profile name as the settings store keeps it: Windows-1252, no "\".
std::string profile_name(const std::string& utf8) {
    std::string name = plat::utf8_to_cp1252(utf8);
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

using IniSections = std::vector<std::pair<std::string, std::map<std::string, std::string>>>;

// Lines before the first section are ignored, and a repeated key keeps its last value.
IniSections read_ini(const std::string& path) {
    IniSections sections;
    std::istringstream in(read_text(path));
    for (std::string line; std::getline(in, line);) {
        line = trimmed(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        // Only a line that starts with "[" and ends with "]" opens a section; "[]" opens one with
        // an empty name.
        if (line.front() == '[' && line.back() == ']') {
            sections.push_back({line.substr(1, line.size() - 2), {}});
        } else if (const std::size_t equals = line.find('='); equals != std::string::npos && !sections.empty()) {
            sections.back().second[trimmed(line.substr(0, equals))] = trimmed(line.substr(equals + 1));
        }
    }
    return sections;
}

void add_thunderbird(const std::string& base, std::vector<MailProfile>* profiles) {
    const IniSections ini = read_ini(base + "/profiles.ini");
    std::string installDefault;
    for (const auto& [section, values] : ini)
        if (section.starts_with("Install") && values.count("Default")) installDefault = values.at("Default");
    for (const auto& [section, values] : ini) {
        if (!section.starts_with("Profile") || !values.count("Path")) continue;
        const std::string& stored = values.at("Path");
        // A missing IsRelative counts as relative, so Path=abc.default under ~/.thunderbird gives
        // ~/.thunderbird/abc.default.
        const bool relative = !values.count("IsRelative") || values.at("IsRelative") != "0";
        const std::string path = relative ? base + "/" + stored : stored;
        MailProfile profile;
        // Without a Name, the stored path is used, prefixed as well.
        profile.name = profile_name("Thunderbird " + (values.count("Name") ? values.at("Name") : stored));
        profile.isDefault = installDefault.empty() ? values.count("Default") && values.at("Default") == "1"
                                                   : installDefault == stored;
        // Each account directory under Mail and ImapMail becomes one mbox-tree store of this
        // profile.
        for (const char* accounts : {"Mail", "ImapMail"})
            for (const std::string& account : sub_directories(path + "/" + accounts))
                profile.stores.push_back({account, path + "/" + accounts + "/" + account, StoreKind::mboxTree});
        profiles->push_back(std::move(profile));
    }
}

std::string xml_attribute(const std::string& element, const std::string& name) {
    // The leading blank makes "type" match only a whole attribute name, and not the end of a
    // longer name such as "filetype".
    const std::string key = " " + name + "=\"";
    const std::size_t start = element.find(key);
    if (start == std::string::npos) return {};
    const std::size_t begin = start + key.size();
    const std::size_t end = element.find('"', begin);
    std::string value = element.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    static const std::pair<const char*, const char*> kEntities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    // "&amp;" comes last so text is decoded once: "&amp;lt;" contains no "&lt;", so the first
    // passes leave it alone, and the last pass turns it into "&lt;" and not "<".
    for (const auto& [entity, text] : kEntities)
        for (std::size_t at = value.find(entity); at != std::string::npos; at = value.find(entity, at + 1))
            value.replace(at, std::string_view(entity).size(), text);
    return value;
}

void add_claws(const std::string& home, std::vector<MailProfile>* profiles) {
    const std::string list = read_text(home + "/.claws-mail/folderlist.xml");
    MailProfile profile{"Claws Mail", false, {}};
    for (std::size_t at = list.find("<folder "); at != std::string::npos; at = list.find("<folder ", at + 1)) {
        const std::string element = list.substr(at, list.find('>', at) - at);
        // Only folders of type "mh" become stores; a relative path is taken from the home
        // directory.
        if (xml_attribute(element, "type") != "mh") continue;
        std::string path = xml_attribute(element, "path");
        if (path.empty()) continue;
        if (path[0] != '/') path = home + "/" + path;
        const std::string name = xml_attribute(element, "name");
        // Without a name, the last part of the path names the store.
        profile.stores.push_back({name.empty() ? path.substr(path.rfind('/') + 1) : name, path, StoreKind::mh});
    }
    // The profile is added only when it has at least one store.
    if (!profile.stores.empty()) profiles->push_back(std::move(profile));
}

void add_mh(const std::string& home, std::vector<MailProfile>* profiles) {
    std::istringstream in(read_text(home + "/.mh_profile"));
    for (std::string line; std::getline(in, line);) {
        // Only the first "Path:" line counts, matched without regard to case; the function returns
        // after it.
        if (strncasecmp(line.c_str(), "Path:", 5) != 0) continue;
        std::string path = trimmed(line.substr(5));
        if (path.empty()) continue;
        if (path[0] != '/') path = home + "/" + path;
        profiles->push_back({"MH", false, {{path.substr(path.rfind('/') + 1), path, StoreKind::mh}}});
        return;
    }
}

// A directory's kind comes from `store_kind_of`, and a regular file is always an mbox file; a
// missing path adds nothing.
void add_store(MailProfile* profile, const std::string& path, const std::string& name, bool directory) {
    if (directory ? is_directory(path) : is_file(path))
        profile->stores.push_back({name, path, directory ? store_kind_of(path) : StoreKind::mboxFile});
}

// Uses $MAIL, else /var/mail/ followed by the user name; empty when neither is known.
std::string system_mailbox() {
    std::string mailbox = environment("MAIL");
    if (mailbox.empty()) {
        if (const passwd* user = getpwuid(getuid())) mailbox = std::string("/var/mail/") + user->pw_name;
    }
    return mailbox;
}

}  // namespace

std::vector<MailProfile> find_profiles(const std::vector<NamedProfile>& named) {
    std::vector<MailProfile> found;
    const std::string home = home_directory();
    if (!home.empty()) {
        for (const char* base : {"/.thunderbird", "/snap/thunderbird/common/.thunderbird",
                                 "/.var/app/org.mozilla.Thunderbird/.thunderbird"})
            add_thunderbird(home + base, &found);
        std::string data = environment("XDG_DATA_HOME");
        // A relative XDG_DATA_HOME is ignored in favour of ~/.local/share.
        if (data.empty() || data[0] != '/') data = home + "/.local/share";
        MailProfile evolution{"Evolution", false, {}};
        const std::string local = data + "/evolution/mail/local";
        if (is_directory(local)) evolution.stores.push_back({"On This Computer", local, StoreKind::maildir});
        if (!evolution.stores.empty()) found.push_back(std::move(evolution));
        add_claws(home, &found);
        add_mh(home, &found);
        MailProfile maildir{"Maildir", false, {}};
        add_store(&maildir, home + "/Maildir", "Maildir", true);
        add_store(&maildir, home + "/.mail", ".mail", true);
        if (!maildir.stores.empty()) found.push_back(std::move(maildir));
    }
    // Checked even without a home directory, since the system mailbox does not depend on it.
    MailProfile unix{"Unix Mail", false, {}};
    if (!home.empty()) add_store(&unix, home + "/mail", "mail", true);
    add_store(&unix, system_mailbox(), "System Mailbox", false);
    if (!unix.stores.empty()) found.push_back(std::move(unix));

    std::vector<MailProfile> profiles;
    std::vector<std::string> taken;  // store paths already listed
    auto add = [&](MailProfile profile) {
        // A store whose path is already listed is dropped, so the first profile to list a path
        // keeps it. A profile left with no stores is still added.
        std::erase_if(profile.stores, [&](const MailStore& store) {
            return std::find(taken.begin(), taken.end(), store.path) != taken.end();
        });
        for (const MailStore& store : profile.stores) taken.push_back(store.path);
        const std::string base = profile.name;
        // A clashing name gets " (2)", then " (3)" and so on: a second "Claws Mail" becomes "Claws
        // Mail (2)".
        for (int n = 2; std::any_of(profiles.begin(), profiles.end(),
                                    [&](const MailProfile& p) { return p.name == profile.name; });
             ++n)
            profile.name = base + " (" + std::to_string(n) + ")";
        profiles.push_back(std::move(profile));
    };
    for (MailProfile& profile : found) {
        // A named profile with the same name takes the place of the found one.
        const bool replaced = std::any_of(named.begin(), named.end(),
                                          [&](const NamedProfile& n) { return n.name == profile.name; });
        if (!replaced) add(std::move(profile));
    }
    for (const NamedProfile& profile : named) {
        std::string path = profile.path;
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        const std::string last = path.substr(path.rfind('/') + 1);
        MailProfile made{profile.name, false, {}};
        if (is_directory(path) || is_file(path)) made.stores.push_back({last, path, store_kind_of(path)});
        add(std::move(made));
    }
    return profiles;
}
