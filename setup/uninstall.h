// Removing the system from a data home: its running programs are stopped,
// then its settings keys, its index directories and its own files are
// removed. The user's documents stay, and so does anything in an index
// directory that the engine did not write there.
#pragma once

#include <string>
#include <vector>

namespace uninstaller {

// The programs of this data home that were told to end by their window, and
// those ended by process lookup ("ksd_tconv 1234").
struct Stopped {
    std::vector<std::string> windows;
    std::vector<std::string> processes;
};

// First every program window of the system that is registered (indexer,
// search window, object runner) gets its end message, and is given a few
// seconds to go; then every process still running one of the system's
// programs with this data home is ended. Processes of other data homes
// (another user's installation, a test) are never touched.
Stopped StopPrograms();

struct Removal {
    std::vector<std::string> keys;         // "HKEY_LOCAL_MACHINE\..." as the user reads them
    std::vector<std::string> directories;  // index directories
    std::vector<std::string> files;        // the other programs' logs, the page's address
};

// What RemoveData would remove now, for the confirmation.
Removal PlanRemoval();

// Removes what the plan names. Index directories lose only the engine's
// files and go when nothing else is left in them. Problems, for the user,
// go to *problems; what was removed stays removed. False when any.
bool RemoveData(const Removal& plan, std::vector<std::string>* problems);

}  // namespace uninstaller
