// Run-time loading of shared objects.
#include "platform/library.h"

#include "platform/errors.h"
#include "platform/home.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <vector>

namespace plat {

namespace {

bool ends_with_nocase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        char a = text[text.size() - suffix.size() + i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (a != suffix[i]) return false;
    }
    return true;
}

bool is_file(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The file names a bare library name stands for, in the order they are tried.
std::vector<std::string> file_names(std::string_view name) {
    if (ends_with_nocase(name, ".dll"))
        return {std::string(name.substr(0, name.size() - 4)) + ".so"};
    if (ends_with_nocase(name, ".so")) return {std::string(name)};
    return {std::string(name), std::string(name) + ".so"};
}

std::string loaded_path(void* handle, const std::string& fallback) {
    struct link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && map->l_name[0]) return map->l_name;
    return fallback;
}

}  // namespace

std::unique_ptr<Library> Library::load(std::string_view name, std::uint32_t* error, std::string* detail) {
    std::vector<std::string> candidates;
    std::vector<std::string> names = file_names(name);
    if (name.find('/') != std::string_view::npos) {
        candidates = names;
    } else if (!name.empty()) {
        for (const std::string& file : names) candidates.push_back(install_dir() + "/" + file);
        candidates.insert(candidates.end(), names.begin(), names.end());
    }

    // A candidate that exists but does not load (an executable of the same
    // name, a damaged object) is remembered; the search goes on.
    std::uint32_t status = ERROR_MOD_NOT_FOUND;
    std::string message = "no shared object named \"" + std::string(name) + "\"";
    for (const std::string& candidate : candidates) {
        bool in_file_system = candidate.find('/') != std::string::npos;
        if (in_file_system && !is_file(candidate)) continue;
        if (void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            if (error) *error = ERROR_SUCCESS;
            if (detail) detail->clear();
            return std::unique_ptr<Library>(new Library(handle, loaded_path(handle, candidate)));
        }
        const char* text = dlerror();
        if (in_file_system || status == ERROR_MOD_NOT_FOUND) message = text ? text : "cannot load " + candidate;
        if (in_file_system) status = ERROR_BAD_FORMAT;
    }
    if (error) *error = status;
    if (detail) *detail = message;
    return nullptr;
}

Library::~Library() { dlclose(handle_); }

void* Library::symbol(const char* name) const { return dlsym(handle_, name); }

}  // namespace plat
