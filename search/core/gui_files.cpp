#include "gui_files.h"

#include <filesystem>

#include "ksd_cmn.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/home.h"
#include "platform/opener.h"

namespace {

// The language suffix of resource files: none for "EN" (or no language).
std::string LanguageSuffix() {
    const std::string language = GetLanguage();
    return language == "EN" ? std::string() : language;
}

}  // namespace

std::string AppPathFile(const std::string& name) {
    std::string appPath;
    if (!GetRegValue(KSD_ROOT_KEY, "AppPath", appPath) || appPath.empty()) return plat::install_dir() + "/" + name;
    return plat::cp1252_to_utf8(appPath) + "/" + name;
}

std::string BitmapPath(const std::string& name) { return AppPathFile(name + LanguageSuffix() + ".bmp"); }

std::string HelpContentsPath() { return AppPathFile("help/ksd_gui" + LanguageSuffix() + ".html"); }

std::uint32_t OpenHelpContents() {
    const std::string page = HelpContentsPath();
    if (!std::filesystem::is_regular_file(page)) return plat::ERROR_FILE_NOT_FOUND;
    return plat::open_with(plat::desktop_opener(), page, plat::kOpenerWindowWaitMs);
}
