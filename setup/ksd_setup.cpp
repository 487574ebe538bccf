// ksd_setup: sets up the data home (the installer's default settings) and
// manages the folders to index and the indexer's autostart entry. Run
// "ksd_setup --help" for its usage. Exit codes: 0 done, 1 refused (why is
// printed), 2 a wrong command line.
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "autostart.h"
#include "folders.h"
#include "install_defaults.h"
#include "ksd_cmn.h"
#include "platform/errors.h"
#include "platform/home.h"

namespace {

// Printed to standard output for -h or --help with exit 0, and to standard error after the problem
// for a wrong command line with exit 2.
constexpr const char* kUsage =
    "usage: ksd_setup [DIRECTORY...]        set up, and index these directories too\n"
    "       ksd_setup --add DIRECTORY...    the same\n"
    "       ksd_setup --list                the folders to index\n"
    "       ksd_setup --remove FOLDER...    stop indexing folders, named by number (--list) or path\n"
    "       ksd_setup --autostart on|off    start the indexer with the desktop session, or not\n"
    "       ksd_setup -h | --help\n"
    "Without a directory, your home folder is indexed when no folder is chosen yet. Settings the\n"
    "user already has are kept. The data home is $ORVANE_HOME (default ~/.local/share/orvane).\n"
    "exit status: 0 done, 1 refused (the reason is printed), 2 a wrong command line\n";

// Prints the problem and then the whole usage text to standard error; 2 keeps a wrong command line
// apart from Refused's 1.
int Usage(const std::string& problem) {
    std::fprintf(stderr, "ksd_setup: %s\n%s", problem.c_str(), kUsage);
    return 2;
}

// A refusal prints only the reason, without the usage, because the command line itself was well
// formed.
int Refused(const std::string& problem) {
    std::fprintf(stderr, "ksd_setup: %s\n", problem.c_str());
    return 1;
}

// Notes come from two path sets: a folder missing from `before` was added by this run, and one in
// `before` that is also in `named` was asked for again. With before {/a}, named {/a, /b} and
// folders /a and /b, the lines read "/a  (already chosen)" and "/b  (added)". List and Remove pass
// the current folders as `before` and an empty `named`, so their listings carry no notes.
void PrintFolders(const std::set<std::string>& before, const std::set<std::string>& named) {
    const std::vector<installer::Folder> folders = installer::list_folders();
    if (folders.empty()) {
        std::printf("No folder is chosen to index: add one with ksd_setup --add DIRECTORY.\n");
        return;
    }
    std::printf("Folders to index:\n");
    for (const installer::Folder& folder : folders) {
        const char* note = !before.count(folder.path) ? "  (added)" : named.count(folder.path) ? "  (already chosen)" : "";
        std::printf("  %s  %s%s\n", folder.number.c_str(), folder.path.c_str(), note);
    }
}

// SetUp takes this snapshot before writing anything, so PrintFolders can tell which listed folders
// are new.
std::set<std::string> FolderPaths() {
    std::set<std::string> paths;
    for (const installer::Folder& folder : installer::list_folders()) paths.insert(folder.path);
    return paths;
}

int SetUp(const std::vector<std::string>& directories) {
    // Every directory is checked before anything is written.
    std::vector<std::string> paths;
    // folder_path returns 0 on success and otherwise fills `problem`; the stored form it also
    // returns is not needed here.
    for (const std::string& directory : directories) {
        std::string path, stored, problem;
        if (installer::folder_path(directory, &path, &stored, &problem) != 0) return Refused(problem);
        paths.push_back(path);
    }
    // HOME may be unset; then "/" is handed over as the first root, which install_defaults uses
    // only when the file agent has no root yet.
    const char* home = std::getenv("HOME");
    const std::set<std::string> before = FolderPaths();
    std::string problem;
    if (installer::install_defaults(paths.empty() ? (home ? home : "/") : paths.front(), &problem) != 0)
        return Refused(problem);
    // `added` is not looked at; the "(added)" notes come from comparing the folders before and
    // after.
    for (const std::string& path : paths) {
        bool added = false;
        if (installer::add_folder(path, &added, &problem) != 0) return Refused(problem);
    }
    std::printf("Orvane Search is set up in %s (settings, indexes and logs).\n", plat::orvane_home().c_str());
    PrintFolders(before, {paths.begin(), paths.end()});
    std::printf("Next: build the index with  ksd_tamber -safull\n"
                "      then search with      ksd_gui  or  ksd_query WORDS\n");
    return 0;
}

// Refuses with the common string 22 when no settings are installed, instead of printing an empty
// list.
int List() {
    if (!SettingsInstalled()) return Refused(LoadCommonString(22));
    const std::set<std::string> all = FolderPaths();
    PrintFolders(all, {});
    return 0;
}

int Remove(const std::vector<std::string>& folders) {
    if (!SettingsInstalled()) return Refused(LoadCommonString(22));
    // Every name is checked before anything is removed.
    for (const std::string& name : folders) {
        installer::Folder found;
        if (!installer::find_folder(name, &found))
            return Refused(name + " is not a folder to index (ksd_setup --list shows them).");
    }
    // Each name passed find_folder above, so a later ERROR_FILE_NOT_FOUND can only mean an earlier
    // pass of this loop already removed that folder.
    for (const std::string& name : folders) {
        installer::Folder removed;
        const std::uint32_t error = installer::remove_folder(name, &removed);
        if (error == plat::ERROR_FILE_NOT_FOUND) continue;  // named twice
        if (error != 0) {
            std::string text;
            GetSystemErrorString(static_cast<int>(error), &text);
            return Refused("The settings store refused to remove " + name + ": " + text);
        }
        std::printf("Removed folder %s: %s (its documents leave the index at the next run)\n",
                    removed.number.c_str(), removed.path.c_str());
    }
    const std::set<std::string> all = FolderPaths();
    PrintFolders(all, {});
    return 0;
}

// Any value but "on" switches autostart off; main passes only "on" or "off".
int Autostart(std::string_view value) {
    std::string problem;
    if (installer::set_autostart(value == "on", &problem) != 0) return Refused(problem);
    if (value == "on")
        std::printf("The indexer starts with the desktop session: %s\n", installer::autostart_path().c_str());
    else
        std::printf("The indexer no longer starts with the desktop session.\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const std::string first = arguments.empty() ? std::string() : arguments.front();
    // Everything after the first argument; empty when there are no arguments.
    const std::vector<std::string> rest(arguments.empty() ? arguments.end() : arguments.begin() + 1, arguments.end());
    if (first == "-h" || first == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (first == "--list") return rest.empty() ? List() : Usage("--list takes nothing more");
    if (first == "--remove") return rest.empty() ? Usage("--remove takes folders") : Remove(rest);
    if (first == "--add") return rest.empty() ? Usage("--add takes directories") : SetUp(rest);
    if (first == "--autostart")
        return rest.size() == 1 && (rest[0] == "on" || rest[0] == "off") ? Autostart(rest[0])
                                                                          : Usage("--autostart takes on or off");
    // Only the first argument is tested against the options, so "ksd_setup ~/docs --list" is a
    // usage error for "--list"; with no option first, every argument is a directory.
    for (const std::string& argument : arguments)
        if (argument.starts_with("-")) return Usage("unknown option " + argument);
    return SetUp(arguments);
}
