#include "ksd_quickview.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "ksd_agent.h"
#include "ksd_cmn.h"
#include "platform/codepage.h"
#include "platform/home.h"

namespace {

constexpr std::uint32_t kReadPiece = 1000;
constexpr const char* kCopyPrefix = "KSD";
constexpr const char* kCopySuffix = ".tmp";
constexpr const char* kQuickViewPlusKey = "SOFTWARE\\Inso\\Quick View Plus\\CurrentVersion";

}  // namespace

std::string CopyObjectToTemporary(void* io) {
    std::error_code error;
    const std::filesystem::path directory = std::filesystem::temp_directory_path(error);
    if (error) {
        errno = error.value();
        return {};
    }
    std::string path = (directory / (std::string(kCopyPrefix) + "XXXXXX" + kCopySuffix)).string();
    const int fd = mkstemps(path.data(), static_cast<int>(std::char_traits<char>::length(kCopySuffix)));
    if (fd < 0) return {};
    unsigned char piece[kReadPiece];
    std::uint32_t got = 0;
    bool written = true;
    while (written && rIoReadObject(io, piece, sizeof piece, &got) == 0)
        written = write(fd, piece, got) == static_cast<ssize_t>(got);
    const int writeError = errno;
    close(fd);
    if (written) return path;
    std::filesystem::remove(path, error);
    errno = writeError;
    return {};
}

void DeleteStaleObjectCopies() {
    std::error_code error;
    const std::filesystem::path directory = std::filesystem::temp_directory_path(error);
    if (error) return;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(kCopyPrefix) || !name.ends_with(kCopySuffix)) continue;
        // Only our own regular files: the directory is shared with other users.
        struct stat info;
        if (lstat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != getuid()) continue;
        std::filesystem::remove(entry.path(), error);
    }
}

std::vector<std::string> QuickViewerArguments(const std::string& file, const std::string& findText) {
    if (findText.empty()) return {file};
    return {"--find", findText, file};
}

std::unique_ptr<plat::Process> StartQuickViewer(const std::string& file, const std::string& findText) {
    std::string installPath;
    if (GetRegValue(plat::HKEY_LOCAL_MACHINE, kQuickViewPlusKey, "InstallPath", installPath)) {
        // The settings store holds Windows-1252; the file system wants its own names.
        if (auto viewer = plat::spawn_program(plat::cp1252_to_utf8(installPath) + "/program/qvp32", {file}))
            return viewer;
    }
    return plat::spawn_program(plat::install_dir() + "/viewers/quikview", QuickViewerArguments(file, findText));
}
