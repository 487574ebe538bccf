#include "autostart.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/errors.h"
#include "platform/home.h"

namespace installer {

namespace {

// An argument of an Exec line: quoted when it holds a blank or a reserved
// character, with '"', '`', '$' and '\' escaped inside the quotes; '%' is
// doubled either way, as the desktop entry format's Exec key requires.
std::string exec_argument(const std::string& argument) {
    const bool quote = argument.empty() || argument.find_first_of(" \t\n\"'\\><~|&;$*?#()`") != std::string::npos;
    std::string out = quote ? "\"" : "";
    for (char c : argument) {
        if (c == '%') {
            out += "%%";
            continue;
        }
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
        out += c;
    }
    return quote ? out + "\"" : out;
}

std::string autostart_entry() {
    std::string exec;
    // An installation used with a data home of its own keeps using it.
    if (const char* dataHome = std::getenv("ORVANE_HOME"); dataHome && *dataHome)
        exec = "env " + exec_argument("ORVANE_HOME=" + plat::orvane_home()) + " ";
    exec += exec_argument(plat::install_dir() + "/ksd_tamber") + " -startup";
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Orvane Search Indexer\n"
           "Comment=Keeps the Orvane Search index up to date\n"
           "Exec=" + exec + "\n"
           "Icon=folder-saved-search\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

}  // namespace

std::string autostart_path() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    const std::string base = config && *config == '/' ? std::string(config) : std::string(home ? home : "") + "/.config";
    return base + "/autostart/orvane-indexer.desktop";
}

std::uint32_t set_autostart(bool on, std::string* problem) {
    const std::filesystem::path path = autostart_path();
    std::error_code failed;
    if (!on) {
        std::filesystem::remove(path, failed);
        if (failed) *problem = "The autostart entry " + path.string() + " cannot be removed: " + failed.message() + ".";
        return failed ? plat::error_from_errno(failed.value()) : 0;
    }
    std::filesystem::create_directories(path.parent_path(), failed);
    std::ofstream out;
    if (!failed) out.open(path, std::ios::trunc);
    if (!failed && out << autostart_entry() && out.flush()) return 0;
    if (!failed) failed = std::error_code(errno ? errno : EIO, std::generic_category());
    *problem = "The autostart entry " + path.string() + " cannot be written: " + failed.message() + ".";
    return plat::error_from_errno(failed.value());
}

}  // namespace installer
