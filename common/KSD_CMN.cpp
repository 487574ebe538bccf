// The common library's frame: what happens when the library is loaded into a
// process and unloaded, the process's log, the debug switch, the language,
// the help-file path, the current word-breaking set and the library's texts.
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "ksd_cmn.h"
#include "language.h"
#include "log_file.h"
#include "messages.h"
#include "platform/errors.h"
#include "platform/home.h"

namespace {

// ERROR_MR_MID_NOT_FOUND: the system has no text for a message number.
constexpr int kNoMessageText = 317;

// A language code names a library file; only a plain code may do that.
bool is_language_code(const std::string& text) {
    for (char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return false;
    return true;
}

// The library's state in this process. Constant-initialised, so that a call
// arriving before start-up finds an empty state rather than raw memory.
struct CommonLibrary {
    std::string language;
    std::string helpFilePath;
    std::atomic<int> debug{0};
    std::unique_ptr<CLogFile> log;
    LanguageSet set;
};

constinit CommonLibrary g_library;

void start_up() {
    std::string stored;
    const bool haveLanguage = GetRegValue(KSD_ROOT_KEY, "Language", stored) != 0;
    // In the data home, so that two homes or two users never share a log
    // and a read-only installation still has one.
    g_library.log = std::make_unique<CLogFile>(plat::program_path(), LogDirectory());
    if (haveLanguage && is_language_code(stored)) {
        g_library.language = stored;
    } else if (haveLanguage) {
        WriteLogEntry(__FILE__, __LINE__, "ERROR: Invalid language %s. Defaulting to CP1252.", stored.c_str());
    }
    InstallLanguageSet(g_library.language, g_library.set);

    std::string appPath;
    if (!GetRegValue(KSD_ROOT_KEY, "AppPath", appPath) || appPath.empty()) appPath = plat::install_dir();
    g_library.helpFilePath = appPath + "/ksd_tamber" + (g_library.language == "EN" ? "" : g_library.language) + ".hlp";
}

void shut_down() {
    // The log goes first: its completion line may still take texts from the
    // language library.
    g_library.log.reset();
    ReleaseLanguageSet(g_library.set);
}

// Start-up when the library is loaded, shut-down when it is unloaded or the
// process ends.
struct LibraryLifetime {
    LibraryLifetime() { start_up(); }
    ~LibraryLifetime() { shut_down(); }
    LibraryLifetime(const LibraryLifetime&) = delete;
    LibraryLifetime& operator=(const LibraryLifetime&) = delete;
} g_lifetime;

void append_to_log(const char* format, va_list args) {
    if (g_library.log) g_library.log->Append(format, args);
}

}  // namespace

void WriteToLog(const char* format, ...) {
    if (!format) return;
    va_list args;
    va_start(args, format);
    append_to_log(format, args);
    va_end(args);
}

void WriteLogEntry(const char* module, int line, const char* format, ...) {
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%02d-%s-%04d %02d:%02d.%02d", local.tm_mday, kMonths[local.tm_mon % 12],
                  local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
    const std::string source = module ? module : "";
    const auto slash = source.rfind('/');
    WriteToLog("%s, %s, line %d,\t", stamp, source.substr(slash == std::string::npos ? 0 : slash + 1).c_str(),
                 line);
    if (format) {
        va_list args;
        va_start(args, format);
        append_to_log(format, args);
        va_end(args);
    }
    WriteToLog("\n");
}

const std::string& GetLogFilePath() {
    static const std::string none;
    return g_library.log ? g_library.log->path() : none;
}

void CommonSetDebug(int on) { g_library.debug = on; }

int CommonGetDebug() { return g_library.debug; }

const char* GetLanguage() { return g_library.language.c_str(); }

const char* GetHelpFilePath() { return g_library.helpFilePath.c_str(); }

int GetSystemErrorString(int code, std::string* text) {
    if (!text) return plat::ERROR_INVALID_PARAMETER;
    if (plat::system_error_text(static_cast<std::uint32_t>(code), text)) return 0;
    text->clear();
    return kNoMessageText;
}

int GetWordEnumPointers(WORDENUM_VECTORS* out) { return CopyWordEnumPointers(g_library.set, out); }

int GetCtype8Pointers(CTYPE8_VECTORS* out) { return CopyCtype8Pointers(g_library.set, out); }

std::string LoadCommonString(unsigned id) {
    if (g_library.set.strings)
        if (const char* translated = g_library.set.strings(id)) return translated;
    return BuiltinCommonString(id);
}
