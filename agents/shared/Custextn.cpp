#include "Custextn.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "ksd_cmn.h"
#include "platform/choice_box.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/home.h"
#include "platform/registry.h"

namespace {

constexpr const char* kDialogCaption = "Select DLL for File Extension";
constexpr const char* kNewLibrary =  // 9991
    "A new DLL for indexing files with the extension '%1' has been found. Please select which DLL you would like "
    "to handle this extension from now on.";
constexpr const char* kSeveralLibraries =  // 9992
    "More than one DLL has been found with the capability to index files with the extension '%1'. Please select "
    "which DLL you would like to handle this extension from now on.";

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// The key `agentKey` with its last component replaced by "File".
std::string file_agent_key(const std::string& agentKey) {
    const std::size_t slash = agentKey.rfind('\\');
    return (slash == std::string::npos ? std::string() : agentKey.substr(0, slash + 1)) + "File";
}

std::string with_extension(std::string text, const std::string& extension) {
    const std::size_t at = text.find("%1");
    if (at != std::string::npos) text.replace(at, 2, extension);
    return text;
}

// The library files of the directory in name order: a deterministic load
// order, which decides for a windowless process while a choice is pending.
bool list_libraries(const std::string& directory, std::vector<std::string>* names) {
    DIR* dir = opendir(directory.c_str());
    if (!dir) return errno == ENOENT;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0) names->push_back(name);
    }
    closedir(dir);
    std::sort(names->begin(), names->end());
    return true;
}

}  // namespace

CCustomExtension::~CCustomExtension() { DeleteTextFile(); }

bool CCustomExtension::Start(const std::string& agentKey, const AgentLog& log) {
    log_ = &log;
    const std::string fileKey = file_agent_key(agentKey);
    indexedKey_ = fileKey + "\\IndexedExtensions";
    conflictKey_ = fileKey + "\\CustomExtensions";
    std::string appPath;
    if (!GetRegValue(KSD_ROOT_KEY, "AppPath", appPath)) return true;
    const std::string directory = plat::cp1252_to_utf8(appPath) + "/Custom";
    std::vector<std::string> names;
    if (!list_libraries(directory, &names)) {
        log.entry(__FILE__, __LINE__, "Custom converter directory %s cannot be read",
                  plat::utf8_to_cp1252(directory).c_str());
        return false;
    }
    for (const std::string& name : names) {
        std::uint32_t error = 0;
        std::string detail;
        auto library = plat::Library::load(directory + "/" + name, &error, &detail);
        if (!library) {
            log.entry(__FILE__, __LINE__, "Custom converter %s cannot be loaded: %s",
                      plat::utf8_to_cp1252(name).c_str(), plat::utf8_to_cp1252(detail).c_str());
            continue;
        }
        if (!Register(std::move(library), upper(name))) return false;
    }
    for (auto& [extension, handlers] : handlers_)
        if (handlers.size() > 1 && !ResolveConflict(extension, handlers))
            log.entry(__FILE__, __LINE__, "Failed to resolve custom dll conflict for %s files", extension.c_str());
    return true;
}

bool CCustomExtension::Register(std::unique_ptr<plat::Library> library, const std::string& name) {
    auto extensions = library->function<ExtensionsSupportedFn>("ExtensionsSupported");
    auto convert = library->function<ConvertToTextFn>("ConvertToText");
    if (!extensions || !convert) return true;  // not a converter: unloaded and ignored
    auto converter = std::make_unique<Converter>();
    converter->name = name;
    converter->library = std::move(library);
    converter->convert = convert;
    converters_.push_back(std::move(converter));
    const char* claimed = extensions();
    const std::string list = upper(claimed ? claimed : "");
    for (std::size_t start = 0; start <= list.size();) {
        std::size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        const std::string extension = list.substr(start, end - start);
        if (!extension.empty() && !ProcessExtension(extension, converters_.back().get())) return false;
        start = end + 1;
    }
    return true;
}

bool CCustomExtension::ProcessExtension(const std::string& extension, Converter* converter) {
    std::vector<Converter*>& handlers = handlers_[extension];
    if (handlers.empty()) {
        std::uint32_t type;
        std::vector<unsigned char> data;
        if (plat::reg_read_value(plat::HKEY_LOCAL_MACHINE, indexedKey_, extension, &type, &data) ==
                plat::ERROR_FILE_NOT_FOUND &&
            !SetRegValue(indexedKey_.c_str(), extension.c_str(), std::uint32_t{1})) {
            log_->entry(__FILE__, __LINE__,
                        "CCustomExtension::ProcessExtension failed trying to create new IndexedExtensions entry for %s",
                        extension.c_str());
            return false;
        }
    }
    if (std::find(handlers.begin(), handlers.end(), converter) == handlers.end()) handlers.push_back(converter);
    return true;
}

bool CCustomExtension::ResolveConflict(const std::string& extension, std::vector<Converter*>& handlers) {
    plat::HKEY key = nullptr;
    if (plat::reg_create_key(plat::HKEY_LOCAL_MACHINE, conflictKey_ + "\\" + extension, &key) != plat::ERROR_SUCCESS)
        return false;
    // What was recorded: every library once seen, and the one chosen.
    std::vector<std::string> recorded;
    std::string chosen;
    std::string name;
    std::uint32_t type;
    std::vector<unsigned char> data;
    for (std::uint32_t i = 0; plat::reg_enum_value(key, i, &name, &type, &data) == plat::ERROR_SUCCESS; ++i) {
        recorded.push_back(upper(name));
        if (std::any_of(data.begin(), data.end(), [](unsigned char b) { return b != 0; })) chosen = upper(name);
    }
    auto handles = [&](const std::string& library) {
        return std::any_of(handlers.begin(), handlers.end(), [&](const Converter* c) { return c->name == library; });
    };

    const char* question = nullptr;
    if (chosen.empty()) {
        question = kSeveralLibraries;
    } else if (std::any_of(handlers.begin(), handlers.end(), [&](const Converter* c) {
                   return std::find(recorded.begin(), recorded.end(), c->name) == recorded.end();
               })) {
        question = kNewLibrary;
    } else {
        for (const std::string& library : recorded)
            if (!handles(library)) plat::reg_delete_value(key, library);
        if (!handles(chosen)) {
            question = kSeveralLibraries;
            chosen.clear();
        }
    }

    std::size_t choice = 0;
    bool record = true;
    if (question) {
        std::vector<std::string> names;
        for (const Converter* c : handlers) names.push_back(c->name);
        const int answer = plat::choice_box(with_extension(question, extension), kDialogCaption, names);
        if (answer >= 0) {
            choice = static_cast<std::size_t>(answer);
        } else {
            // Nobody to ask in this process: the recorded choice while it
            // still handles the extension, else the first library in load
            // order, for this run only; a process with windows asks later.
            record = false;
            const auto kept = std::find_if(handlers.begin(), handlers.end(),
                                           [&](const Converter* c) { return c->name == chosen; });
            choice = kept == handlers.end() ? 0 : static_cast<std::size_t>(kept - handlers.begin());
            log_->entry(__FILE__, __LINE__,
                        "The choice of the custom converter for %s files is pending; %s converts them until it "
                        "is made in a program with windows",
                        extension.c_str(), handlers[choice]->name.c_str());
        }
    } else {
        choice = static_cast<std::size_t>(
            std::find_if(handlers.begin(), handlers.end(), [&](const Converter* c) { return c->name == chosen; }) -
            handlers.begin());
    }
    bool written = true;
    if (record)
        for (std::size_t i = 0; i < handlers.size(); ++i) {
            const std::uint32_t value = i == choice ? 1 : 0;
            written &= plat::reg_set_value(key, handlers[i]->name, plat::REG_DWORD, &value, sizeof value) ==
                       plat::ERROR_SUCCESS;
        }
    plat::reg_close_key(key);
    Converter* const kept = handlers[choice];
    handlers.assign(1, kept);
    return written;
}

bool CCustomExtension::IsHandled(std::string_view extension) const {
    return handlers_.count(upper(extension)) > 0;
}

std::vector<std::string> CCustomExtension::Handlers(std::string_view extension) const {
    std::vector<std::string> names;
    const auto found = handlers_.find(upper(extension));
    if (found != handlers_.end())
        for (const Converter* c : found->second) names.push_back(c->name);
    return names;
}

void CCustomExtension::DeleteTextFile() {
    if (!textFile_.empty()) unlink(textFile_.c_str());
    textFile_.clear();
}

int CCustomExtension::CreatePrivateFile(std::string_view prefix, std::string* path) {
    try {
        *path = plat::runtime_dir() + "/" + std::string(prefix) + "XXXXXX";
    } catch (const std::exception&) {  // a run-time directory that is not ours alone
        errno = EACCES;
        return -1;
    }
    return mkostemp(path->data(), O_CLOEXEC);
}

std::string CCustomExtension::CreateTextVersion(std::string_view extension, const std::string& source) {
    const auto found = handlers_.find(upper(extension));
    if (found == handlers_.end()) return source;
    std::lock_guard<std::mutex> hold(textLock_);
    DeleteTextFile();
    // A file of this process alone: several processes convert at once, and
    // the installation directory need not be writable.
    std::string path;
    const int fd = CreatePrivateFile("ksdtemp-", &path);
    if (fd < 0) {
        if (log_)
            log_->entry(__FILE__, __LINE__, "CreateTextVersion failed to create temp file with error %u",
                        plat::error_from_errno(errno));
        return source;
    }
    const int converted = found->second.front()->convert(source.c_str(), fd);
    close(fd);
    if (!converted) {
        unlink(path.c_str());
        return source;
    }
    textFile_ = path;
    return path;
}
