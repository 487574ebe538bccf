// Finding a running program by name, so that stray workers can be ended.
//
// The processes come from /proc; a program is named by its file's name
// without the extension, compared regardless of case.
#include "ksd_proc.h"

#include <unistd.h>

#include "builtin_cp1252.h"
#include "ksd_cmn.h"
#include "platform/codepage.h"

namespace {

enum class Method { none, procfs };

// Process-wide; set on the main thread at start-up and end, read by lookups
// in between.
Method g_method = Method::none;

// The program name of a program file: after the last '/', before the last '.'.
std::string program_name(const std::string& programPath) {
    const auto slash = programPath.rfind('/');
    std::string name = slash == std::string::npos ? programPath : programPath.substr(slash + 1);
    const auto dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return plat::utf8_to_cp1252(name);
}

bool same_ignoring_case(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (kCp1252ToUpper[static_cast<unsigned char>(a[i])] != kCp1252ToUpper[static_cast<unsigned char>(b[i])])
            return false;
    return true;
}

}  // namespace

void GetProcHandleFromNameInit() {
    if (::access("/proc/self/exe", F_OK) == 0) {
        g_method = Method::procfs;
        return;
    }
    g_method = Method::none;
    WriteLogEntry(__FILE__, __LINE__, "ERROR: Unable to list processes: /proc is not available.");
}

std::unique_ptr<plat::Process> GetProcHandleFromName(const std::string& name) {
    if (g_method == Method::none) return nullptr;
    for (const plat::ProcessEntry& entry : plat::list_processes()) {
        // A process whose program cannot be read (another user's) is skipped.
        if (entry.program.empty() || !ProgramHasName(entry.program, name)) continue;
        if (auto process = plat::Process::open(entry.pid)) return process;
    }
    return nullptr;
}

void GetProcHandleFromNameDeinit() { g_method = Method::none; }

bool ProgramHasName(const std::string& programPath, const std::string& name) {
    return same_ignoring_case(program_name(programPath), name);
}
