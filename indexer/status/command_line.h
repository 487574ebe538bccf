// The indexer's command-line switches.
#pragma once

#include <string>
#include <vector>

enum class StartSwitch {
    none,     // window stays; a run starts at once only when there is no searchable index yet
    startup,  // "-startup": hide the window 3 seconds after start
    setup,    // "-setup": as -startup, and a run starts at once
    safull,   // "-safull": as -setup; the program ends when the run ends, without notification
    sainc,    // "-sainc": the same as -safull
    unknown,  // anything else ("--help" among them): the usage is printed, exit code 2
};

// The whole command line (the arguments joined by blanks) compared, case
// sensitively, with the switches; an empty one is `none`, anything else
// `unknown`.
StartSwitch ParseStartSwitch(const std::vector<std::string>& arguments);

// What `ksd_tamber --help` prints.
extern const char* const kTamberUsage;

inline bool HidesWindow(StartSwitch s) { return s == StartSwitch::startup || s == StartSwitch::setup || s == StartSwitch::safull || s == StartSwitch::sainc; }
inline bool StartsRun(StartSwitch s) { return s == StartSwitch::setup || s == StartSwitch::safull || s == StartSwitch::sainc; }
inline bool EndsAfterRun(StartSwitch s) { return s == StartSwitch::safull || s == StartSwitch::sainc; }
