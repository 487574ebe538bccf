// Icon indexes and the shared MIME database (globs2, generic-icons and
// subclasses files of every XDG data directory).
#include "platform/icons.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

namespace plat {

namespace {

std::mutex icons_mutex;
std::vector<std::string> icon_names;
std::unordered_map<std::string, int> icon_indexes;

struct Glob {
    int weight;
    std::string type;
    std::string pattern;
    bool case_sensitive;
};

struct MimeDatabase {
    std::unordered_map<std::string, std::vector<Glob>> literals;  // by lower-case file name
    std::unordered_map<std::string, std::vector<Glob>> suffixes;  // "*.ext" by lower-case ".ext"
    std::vector<Glob> patterns;                                   // everything else, for fnmatch
    std::unordered_map<std::string, std::string> generic_icons;
    std::unordered_map<std::string, std::vector<std::string>> parents;
};

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The database directories, most important first.
std::vector<std::string> mime_directories() {
    std::vector<std::string> dirs;
    const char* data_home = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (data_home && data_home[0] == '/')
        dirs.push_back(std::string(data_home) + "/mime");
    else if (home)
        dirs.push_back(std::string(home) + "/.local/share/mime");
    const char* data_dirs = std::getenv("XDG_DATA_DIRS");
    std::string_view list = data_dirs && *data_dirs ? data_dirs : "/usr/local/share:/usr/share";
    while (!list.empty()) {
        std::size_t colon = list.find(':');
        std::string_view dir = list.substr(0, colon);
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
        if (!dir.empty() && dir[0] == '/') dirs.push_back(std::string(dir) + "/mime");
    }
    return dirs;
}

bool wildcard_free(std::string_view text) { return text.find_first_of("*?[") == std::string_view::npos; }

// "weight:type:glob[:flags]" lines. Types with "__NOGLOBS__" in a more
// important directory keep none of the globs of less important ones.
void load_globs(const std::string& path, MimeDatabase& database, std::set<std::string>& closed_types) {
    std::ifstream in(path);
    std::string line;
    std::set<std::string> closed_here;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::size_t first = line.find(':');
        std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        std::size_t third = line.find(':', second + 1);
        Glob glob{std::atoi(line.substr(0, first).c_str()), line.substr(first + 1, second - first - 1),
                  line.substr(second + 1, third == std::string::npos ? third : third - second - 1),
                  third != std::string::npos && line.find("cs", third) != std::string::npos};
        if (glob.pattern == "__NOGLOBS__") {
            closed_here.insert(glob.type);
            continue;
        }
        if (closed_types.count(glob.type) || glob.pattern.empty()) continue;
        if (wildcard_free(glob.pattern))
            database.literals[lower(glob.pattern)].push_back(glob);
        else if (glob.pattern[0] == '*' && wildcard_free(std::string_view(glob.pattern).substr(1)))
            database.suffixes[lower(std::string_view(glob.pattern).substr(1))].push_back(glob);
        else
            database.patterns.push_back(glob);
    }
    closed_types.insert(closed_here.begin(), closed_here.end());
}

// "type:value" or "type parent" lines; the first word for a type wins.
void load_pairs(const std::string& path, char separator, MimeDatabase& database, bool icons) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::size_t split = line.find(separator);
        if (line.empty() || line[0] == '#' || split == std::string::npos) continue;
        std::string type = line.substr(0, split);
        std::string value = line.substr(split + 1);
        if (icons)
            database.generic_icons.emplace(type, value);
        else
            database.parents[type].push_back(value);
    }
}

const MimeDatabase& mime_database() {
    static const MimeDatabase database = [] {
        MimeDatabase loaded;
        std::set<std::string> closed_types;
        for (const std::string& dir : mime_directories()) {
            load_globs(dir + "/globs2", loaded, closed_types);
            load_pairs(dir + "/generic-icons", ':', loaded, true);
            load_pairs(dir + "/subclasses", ' ', loaded, false);
        }
        return loaded;
    }();
    return database;
}

// The best glob for a file name: highest weight, then longest pattern.
std::string type_by_name(std::string_view name) {
    const MimeDatabase& database = mime_database();
    std::string folded = lower(name);
    const Glob* best = nullptr;
    auto consider = [&](const Glob& glob, bool matches_exactly) {
        if (glob.case_sensitive && !matches_exactly) return;
        if (!best || glob.weight > best->weight ||
            (glob.weight == best->weight && glob.pattern.size() > best->pattern.size()))
            best = &glob;
    };
    if (auto found = database.literals.find(folded); found != database.literals.end())
        for (const Glob& glob : found->second) consider(glob, glob.pattern == name);
    for (std::size_t start = 0; start < folded.size(); ++start) {
        auto found = database.suffixes.find(folded.substr(start));
        if (found == database.suffixes.end()) continue;
        for (const Glob& glob : found->second)
            consider(glob, std::string_view(glob.pattern).substr(1) == name.substr(start));
    }
    std::string exact(name);
    for (const Glob& glob : database.patterns) {
        bool exactly = fnmatch(glob.pattern.c_str(), exact.c_str(), 0) == 0;
        if (exactly || fnmatch(glob.pattern.c_str(), exact.c_str(), FNM_CASEFOLD) == 0) consider(glob, exactly);
    }
    return best ? best->type : "";
}

// "&amp;" and the other four predefined entities of XML.
std::string xml_text(std::string_view text) {
    static constexpr std::pair<std::string_view, char> entities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool replaced = false;
        for (const auto& [entity, c] : entities)
            if (text.substr(i, entity.size()) == entity) {
                out += c;
                i += entity.size() - 1;
                replaced = true;
                break;
            }
        if (!replaced) out += text[i];
    }
    return out;
}

// The first "<comment>" without a language in the type's own file
// (<dir>/<media>/<subtype>.xml), which update-mime-database writes.
std::string read_description(const std::string& type) {
    if (type.find("..") != std::string::npos || type.find('/') == std::string::npos) return "";
    for (const std::string& dir : mime_directories()) {
        std::ifstream in(dir + "/" + type + ".xml");
        std::string line;
        while (std::getline(in, line)) {
            const std::size_t open = line.find("<comment>");
            if (open == std::string::npos) continue;
            const std::size_t close = line.find("</comment>", open);
            if (close != std::string::npos) return xml_text(std::string_view(line).substr(open + 9, close - open - 9));
        }
    }
    return "";
}

// Text when the first bytes hold no control characters other than the usual
// white space.
bool looks_like_text(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    unsigned char head[512];
    ssize_t got = read(fd, head, sizeof head);
    close(fd);
    if (got < 0) return false;
    for (ssize_t i = 0; i < got; ++i) {
        unsigned char c = head[i];
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\b' && c != 0x1B) return false;
    }
    return true;
}

std::string generic_icon(const std::string& type, int depth) {
    const MimeDatabase& database = mime_database();
    if (auto found = database.generic_icons.find(type); found != database.generic_icons.end()) return found->second;
    if (type == "text/plain") return "text-x-generic";
    if (type == "application/x-executable") return "application-x-executable";
    if (auto found = database.parents.find(type); found != database.parents.end() && depth < 8)
        for (const std::string& parent : found->second)
            if (std::string icon = generic_icon(parent, depth + 1); !icon.empty()) return icon;
    return "";
}

}  // namespace

int icon_index(std::string_view name) {
    std::lock_guard lock(icons_mutex);
    std::string key(name);
    if (auto found = icon_indexes.find(key); found != icon_indexes.end()) return found->second;
    int index = static_cast<int>(icon_names.size());
    icon_names.push_back(key);
    icon_indexes.emplace(std::move(key), index);
    return index;
}

std::string icon_name(int index) {
    std::lock_guard lock(icons_mutex);
    return index >= 0 && static_cast<std::size_t>(index) < icon_names.size() ? icon_names[index] : "";
}

std::string mime_type_for_file(std::string_view path) {
    std::string file(path);
    struct stat info;
    bool exists = stat(file.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) return "inode/directory";
    std::size_t slash = path.find_last_of('/');
    std::string type = type_by_name(slash == std::string_view::npos ? path : path.substr(slash + 1));
    if (!type.empty()) return type;
    if (exists && S_ISREG(info.st_mode)) {
        if (info.st_mode & 0111) return "application/x-executable";
        if (looks_like_text(file)) return "text/plain";
    }
    return "application/octet-stream";
}

std::string mime_type_for_name(std::string_view name) { return type_by_name(name); }

std::string mime_type_description(std::string_view given) {
    static std::mutex descriptions_mutex;
    static std::unordered_map<std::string, std::string> descriptions;
    const std::string type = lower(given);
    std::lock_guard lock(descriptions_mutex);
    if (auto found = descriptions.find(type); found != descriptions.end()) return found->second;
    return descriptions.emplace(type, read_description(type)).first->second;
}

std::string mime_icon_name(std::string_view path) { return mime_type_icon_name(mime_type_for_file(path)); }

std::string mime_type_icon_name(std::string_view given) {
    const std::string type = lower(given);
    if (type == "inode/directory") return "folder";
    if (std::string icon = generic_icon(type, 0); !icon.empty()) return icon;
    std::string media = type.substr(0, type.find('/'));
    for (const char* known : {"audio", "font", "image", "text", "video"})
        if (media == known) return media + "-x-generic";
    return "unknown";
}

}  // namespace plat
