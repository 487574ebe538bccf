// Starting, finding and ending processes.
#pragma once

#include "platform/named_mutex.h"

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// A process this one may wait for or end. Holds a pidfd where the kernel
// offers one, so that a recycled process id is never mistaken for it.
class Process {
public:
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }

    // Sends SIGKILL (the "terminate process" of the original platform).
    bool kill();

    // Waits for the end; true when it ended within `timeout_ms` (INFINITE
    // waits without limit). *exit_code receives the exit status, or 128 plus
    // the signal number for a process ended by a signal; it is known only for
    // children of this process and is -1 otherwise.
    bool wait(std::uint32_t timeout_ms, int* exit_code = nullptr);

    bool running() const;

    // Opens an existing process by id; null when it does not exist.
    static std::unique_ptr<Process> open(pid_t pid);

private:
    Process(pid_t pid, int pidfd, bool child) : pid_(pid), pidfd_(pidfd), child_(child) {}
    friend std::unique_ptr<Process> spawn_program(std::string_view, const std::vector<std::string>&,
                                                  std::uint32_t*, const std::vector<std::string>*);
    pid_t pid_;
    int pidfd_;
    bool child_;
    mutable bool reaped_ = false;
    mutable int status_ = -1;
};

// Starts a program with an argument vector (never through a shell). A bare
// name is looked up in the installation directory first, then on PATH.
// `args` are the arguments after the program name. `extra_env` entries
// ("NAME=value") are added to the inherited environment. Null with *error
// set when the program cannot be started.
std::unique_ptr<Process> spawn_program(std::string_view program, const std::vector<std::string>& args,
                                       std::uint32_t* error = nullptr,
                                       const std::vector<std::string>* extra_env = nullptr);

// One running process as /proc lists it.
struct ProcessEntry {
    pid_t pid;
    std::string program;  // full path of the program file; empty when not readable
};

// Full path of a process's program file ("" when it cannot be read).
std::string process_program(pid_t pid);

// Every process of the machine, in ascending id order. Processes whose
// program file cannot be read (other users') have an empty program.
std::vector<ProcessEntry> list_processes();

// The environment a process was started with, by variable name; empty when
// it cannot be read (another user's process, one that ended).
std::map<std::string, std::string> process_environment(pid_t pid);

}  // namespace plat
