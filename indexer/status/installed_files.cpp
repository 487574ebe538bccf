#include "installed_files.h"

#include <unistd.h>

#include "ksd_cmn.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/opener.h"

namespace {

// The help path, whose directory is AppPath and whose name carries the language.
std::string help_file() { return plat::cp1252_to_utf8(GetHelpFilePath()); }

}  // namespace

std::string AppPathFile(const std::string& name) {
    const std::string help = help_file();
    return help.substr(0, help.rfind('/') + 1) + name;
}

std::string HelpPagePath(std::uint32_t topic) {
    const std::string help = help_file();
    std::string name = help.substr(help.rfind('/') + 1);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".hlp") == 0) name.resize(name.size() - 4);
    if (topic != HELP_CONTENTS) name += "-" + std::to_string(topic);
    return AppPathFile("help/" + name + ".html");
}

std::uint32_t OpenHelpPage(std::uint32_t topic) {
    const std::string page = HelpPagePath(topic);
    if (access(page.c_str(), R_OK) != 0) return plat::ERROR_FILE_NOT_FOUND;
    // An absolute path: xdg-open never takes it for an option.
    return plat::open_with(plat::desktop_opener(), page, plat::kOpenerWindowWaitMs);
}
