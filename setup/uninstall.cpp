/*
 * Stops this data home's running programs and removes its settings keys, index files, logs and web
 * address. StopPrograms first posts each known window its ending message, waits for those windows
 * to close, and then kills the processes of this data home that carry one of the system's program
 * names. PlanRemoval only reads: it collects the index directories named in the settings, the keys
 * that exist, the log files other than the uninstaller's own, and the address file. RemoveData
 * works through that plan and gathers every failure as text. The plan must be made before
 * RemoveData runs, because the index directories are read from the root key that RemoveData
 * deletes first.
 */
#include "uninstall.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "ksd_cmn.h"
#include "ksd_idx.h"
#include "ksd_proc.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/home.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/window_registry.h"

namespace uninstaller {

namespace {

namespace fs = std::filesystem;

// The windows other programs find by title, with the message that ends each.
struct ProgramWindow {
    const char* title;
    std::uint32_t message;
};
// Each window gets its message with app_message_parameter's value as both wparam and lparam.
constexpr ProgramWindow kWindows[] = {
    {"Orvane Personal 97 Indexer", plat::WM_APP + 1},
    {"Orvane Personal 97", plat::WM_APP + 7},
    {"Orvane Personal 97 Run Object", plat::WM_APP + 8},
};

// The system's programs, as process lookup names them.
constexpr const char* kPrograms[] = {"ksd_tamber", "ksd_tconv", "ksd_gui", "ksd_run",
                                     "ksd_web",    "ksd_query", "quikview"};

// The total time given to all the windows to close, checked every kPoll.
constexpr auto kWindowGrace = std::chrono::seconds(5);
constexpr auto kPoll = std::chrono::milliseconds(50);
constexpr std::uint32_t kEndWait = 5000;

// The product's key besides its root key: the indexer's sound-scheme entry
// of the user.
constexpr const char* kSoundKey = "AppEvents\\Schemes\\Apps\\Orvane Search";

// False on any failure to open the key, not only when it is absent.
bool KeyExists(plat::HKEY root, const std::string& path) {
    plat::HKEY key = nullptr;
    if (plat::reg_open_key(root, path, &key) != plat::ERROR_SUCCESS) return false;
    plat::reg_close_key(key);
    return true;
}

// Empty means that neither a first subkey nor a first value can be enumerated. A key that cannot
// be opened counts as not empty, so the caller leaves it alone.
bool KeyIsEmpty(plat::HKEY root, const std::string& path) {
    plat::HKEY key = nullptr;
    if (plat::reg_open_key(root, path, &key) != plat::ERROR_SUCCESS) return false;
    std::string name;
    const bool empty = plat::reg_enum_key(key, 0, &name) != plat::ERROR_SUCCESS &&
                       plat::reg_enum_value(key, 0, &name, nullptr, nullptr) != plat::ERROR_SUCCESS;
    plat::reg_close_key(key);
    return empty;
}

// The files the engine writes into an index directory.
bool EngineFile(const fs::path& file) {
    // Matches by name prefix only: "dataset.lock" counts through "dataset", while "notes.txt" does
    // not.
    const std::string name = file.filename().string();
    for (const char* prefix : {"dataset", "ind_", "dat_", "locmap"})
        if (name.starts_with(prefix)) return true;
    return false;
}

}  // namespace

// Windows are asked to end before any process is killed, so programs with a window get the chance
// to close on their own.
Stopped StopPrograms() {
    Stopped stopped;
    for (const ProgramWindow& window : kWindows) {
        // Titles not registered are skipped and not recorded.
        if (!plat::find_window(window.title)) continue;
        const std::uint64_t parameter = plat::app_message_parameter(window.message);
        plat::post_message(window.title, window.message, parameter, static_cast<std::int64_t>(parameter));
        stopped.windows.push_back(window.title);
    }
    // The windows end side by side, within one grace.
    const auto deadline = std::chrono::steady_clock::now() + kWindowGrace;
    // The wait ends as soon as every posted title is gone, or at the deadline, whichever comes
    // first.
    auto anyLeft = [&] {
        return std::any_of(stopped.windows.begin(), stopped.windows.end(),
                           [](const std::string& title) { return plat::find_window(title); });
    };
    while (anyLeft() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(kPoll);

    // Processes whose data home differs from this one are skipped, so another home's copy of the
    // same program keeps running.
    const std::string home = plat::orvane_home_identity();
    for (const plat::ProcessEntry& entry : plat::list_processes()) {
        // Skips the uninstaller itself and entries with no program name.
        if (entry.pid == getpid() || entry.program.empty()) continue;
        const char* found = nullptr;
        // If several names match, the last one in kPrograms is the name reported.
        for (const char* name : kPrograms)
            if (ProgramHasName(entry.program, name)) found = name;
        if (!found || plat::process_data_home(entry.pid) != home) continue;
        // A process is reported only when it could be opened and killed; the result of waiting for
        // its end is not checked.
        if (auto process = plat::Process::open(entry.pid); process && process->kill()) {
            process->wait(kEndWait);
            stopped.processes.push_back(std::string(found) + " " + std::to_string(entry.pid));
        }
    }
    return stopped;
}

// Changes nothing, so a declined confirmation can show the plan and leave everything as it was.
Removal PlanRemoval() {
    Removal plan;
    const std::string idx = std::string(KSD_ROOT_KEY) + "\\" + IDX_REG_SUBKEY;
    for (const char* value : {IDX_REG_INDEX_LOCATION, IDX_REG_SEARCH_LOCATION}) {
        std::string stored;
        // Absent or empty location values are skipped.
        if (!GetRegValue(idx.c_str(), value, stored) || stored.empty()) continue;
        // Settings hold text in the single-byte code page, while the filesystem paths are UTF-8.
        const std::string directory = plat::cp1252_to_utf8(stored);
        std::error_code failed;
        // A directory named by both values is listed once, and a path that is not a directory, or
        // cannot be checked, is left out.
        if (fs::is_directory(directory, failed) &&
            std::find(plan.directories.begin(), plan.directories.end(), directory) == plan.directories.end())
            plan.directories.push_back(directory);
    }
    if (KeyExists(plat::HKEY_LOCAL_MACHINE, KSD_ROOT_KEY))
        plan.keys.push_back(std::string("HKEY_LOCAL_MACHINE\\") + KSD_ROOT_KEY);
    if (KeyExists(plat::HKEY_CURRENT_USER, kSoundKey))
        plan.keys.push_back(std::string("HKEY_CURRENT_USER\\") + kSoundKey);

    const std::string home = plat::orvane_home();
    std::error_code failed;
    // With an error code, a missing log folder gives an empty loop instead of an exception.
    for (const auto& entry : fs::directory_iterator(home + "/log", failed)) {
        // The uninstaller's own log records what it did; it stays.
        if (entry.is_regular_file(failed) && entry.path().extension() == ".LOG" && entry.path() != GetLogFilePath())
            plan.files.push_back(entry.path().string());
    }
    // Only the address file goes here; the web folder itself is handled in RemoveData.
    if (fs::exists(home + "/web/address", failed)) plan.files.push_back(home + "/web/address");
    return plan;
}

// Returns true only when problems is empty at the end, so problems already in the vector also make
// it false.
bool RemoveData(const Removal& plan, std::vector<std::string>* problems) {
    auto problem = [&](const std::string& what, const std::error_code& error) {
        problems->push_back(what + ": " + error.message());
    };
    for (const std::string& key : plan.keys) {
        // Any key without the machine prefix is deleted from the current user's hive.
        const bool machine = key.starts_with("HKEY_LOCAL_MACHINE\\");
        // The path is everything after the first backslash, the hive name.
        const std::string path = key.substr(key.find('\\') + 1);
        const std::uint32_t code =
            plat::reg_delete_key(machine ? plat::HKEY_LOCAL_MACHINE : plat::HKEY_CURRENT_USER, path);
        std::string text;
        // A key that is already gone is not a problem.
        if (code != plat::ERROR_SUCCESS && code != plat::ERROR_FILE_NOT_FOUND)
            problems->push_back(key + ": " + (plat::system_error_text(code, &text) ? text : "error " + std::to_string(code)));
    }
    // The root key's parents up to the maker's key go when nothing else is
    // in them; the top key above is not ours.
    std::string parent = KSD_ROOT_KEY;
    // Walks up one level per pass while a backslash remains before the last one. For "A\B\C", the
    // first pass cuts to "A\B"; the next cut falls on the first backslash and the loop stops, so
    // the top key "A" is never touched.
    for (std::size_t cut = parent.rfind('\\'); parent.find('\\') < cut; cut = parent.rfind('\\')) {
        parent.resize(cut);
        // A parent that still holds anything stays, and the walk goes on upwards.
        if (KeyIsEmpty(plat::HKEY_LOCAL_MACHINE, parent)) plat::reg_delete_key(plat::HKEY_LOCAL_MACHINE, parent);
    }

    for (const std::string& directory : plan.directories) {
        std::error_code listing;
        // The error-code form of the iterator stops the loop on a listing error instead of
        // throwing.
        for (fs::directory_iterator entry(directory, listing), end; !listing && entry != end; entry.increment(listing)) {
            std::error_code failed;
            // Subdirectories and files without an engine name are never removed.
            if (!EngineFile(entry->path()) || !entry->is_regular_file(failed)) continue;
            if (!fs::remove(entry->path(), failed)) problem(entry->path().string(), failed);
        }
        if (listing) problem(directory, listing);
        std::error_code failed;
        // Only an emptied directory goes: what else is there is not ours.
        if (fs::is_empty(directory, failed)) fs::remove(directory, failed);
    }
    for (const std::string& file : plan.files) {
        std::error_code failed;
        // A false result with no error means the file was already gone, which is not recorded as a
        // problem.
        if (!fs::remove(file, failed) && failed) problem(file, failed);
    }
    std::error_code ignored;
    fs::remove(plat::orvane_home() + "/web", ignored);  // only when empty
    return problems->empty();
}

}  // namespace uninstaller
