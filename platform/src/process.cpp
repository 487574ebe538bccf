// Starting, watching and ending processes.
#include "platform/process.h"

#include "platform/errors.h"
#include "platform/home.h"
#include "platform/named_mutex.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <thread>

extern char** environ;

namespace plat {

namespace {

int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    errno = ENOSYS;
    return -1;
#endif
}

bool send_kill(int pidfd) {
#ifdef SYS_pidfd_send_signal
    return syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0) == 0;
#else
    errno = ENOSYS;
    return false;
#endif
}

bool executable_file(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The file a program name stands for: a path as given; a bare name from the
// installation directory, else from PATH (empty PATH entries, which would
// mean the current directory, are skipped).
std::string resolve(std::string_view program) {
    std::string name(program);
    if (name.find('/') != std::string::npos) return name;
    if (executable_file(install_dir() + "/" + name)) return install_dir() + "/" + name;
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!dirs.empty()) {
        std::size_t colon = dirs.find(':');
        std::string_view dir = dirs.substr(0, colon);
        dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
        if (dir.empty()) continue;
        std::string candidate = std::string(dir) + "/" + name;
        if (executable_file(candidate)) return candidate;
    }
    return "";
}

std::vector<std::string> environment_with(const std::vector<std::string>* extra) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        std::string_view text = *entry;
        std::string_view name = text.substr(0, text.find('='));
        bool replaced = extra && std::any_of(extra->begin(), extra->end(), [&](const std::string& added) {
                            return std::string_view(added).substr(0, added.find('=')) == name;
                        });
        if (!replaced) entries.emplace_back(text);
    }
    if (extra) entries.insert(entries.end(), extra->begin(), extra->end());
    return entries;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& text : texts) out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

int exit_code_of(const siginfo_t& info) {
    return info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
}

std::chrono::steady_clock::time_point deadline_after(std::uint32_t timeout_ms) {
    return timeout_ms == INFINITE ? std::chrono::steady_clock::time_point::max()
                                  : std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
}

int milliseconds_left(std::chrono::steady_clock::time_point deadline) {
    if (deadline == std::chrono::steady_clock::time_point::max()) return -1;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, INT_MAX));
}

// Waits for a pidfd to report the end of its process.
bool wait_readable(int pidfd, std::uint32_t timeout_ms) {
    auto deadline = deadline_after(timeout_ms);
    for (;;) {
        struct pollfd entry{pidfd, POLLIN, 0};
        int ready = poll(&entry, 1, milliseconds_left(deadline));
        if (ready >= 0 || errno != EINTR) return ready > 0;
    }
}

}  // namespace

Process::~Process() {
    if (child_ && !reaped_) {
        // Nobody will wait for this child any more: reap it when it ends so
        // that it does not linger as a zombie.
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG) != 0 || info.si_pid == 0) {
            pid_t pid = pid_;
            std::thread([pid] {
                int status;
                while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
            }).detach();
        }
    }
    if (pidfd_ >= 0) close(pidfd_);
}

bool Process::kill() {
    if (reaped_) return false;
    if (pidfd_ >= 0) return send_kill(pidfd_);
    return ::kill(pid_, SIGKILL) == 0;
}

bool Process::wait(std::uint32_t timeout_ms, int* exit_code) {
    if (exit_code) *exit_code = -1;
    if (!reaped_) {
        siginfo_t info{};
        if (pidfd_ >= 0) {
            if (!wait_readable(pidfd_, timeout_ms)) return false;
            if (!child_) return true;
            while (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED) != 0)
                if (errno != EINTR) return false;
        } else {
            // No pidfd from this kernel: look at the process every few
            // milliseconds.
            auto deadline = deadline_after(timeout_ms);
            while (running()) {
                if (milliseconds_left(deadline) == 0) return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            if (!child_) return true;
            waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED);
        }
        reaped_ = true;
        status_ = exit_code_of(info);
    }
    if (exit_code) *exit_code = status_;
    return true;
}

bool Process::running() const {
    if (reaped_) return false;
    if (pidfd_ >= 0) {
        struct pollfd entry{pidfd_, POLLIN, 0};
        return poll(&entry, 1, 0) == 0;
    }
    if (child_) {
        siginfo_t info{};
        return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
    }
    return ::kill(pid_, 0) == 0 || errno == EPERM;
}

std::unique_ptr<Process> Process::open(pid_t pid) {
    if (pid <= 0) return nullptr;
    int pidfd = open_pidfd(pid);
    if (pidfd < 0) {
        if (errno == ESRCH || errno == EINVAL) return nullptr;
        if (::kill(pid, 0) != 0 && errno == ESRCH) return nullptr;
    }
    return std::unique_ptr<Process>(new Process(pid, pidfd, false));
}

std::unique_ptr<Process> spawn_program(std::string_view program, const std::vector<std::string>& args,
                                       std::uint32_t* error, const std::vector<std::string>* extra_env) {
    std::string path = resolve(program);
    if (path.empty()) {
        if (error) *error = ERROR_FILE_NOT_FOUND;
        return nullptr;
    }
    std::vector<std::string> argv_texts{path};
    argv_texts.insert(argv_texts.end(), args.begin(), args.end());
    std::vector<std::string> env_texts = environment_with(extra_env);
    std::vector<char*> argv = pointers(argv_texts);
    std::vector<char*> envp = pointers(env_texts);

    // The child starts with no blocked signals and default dispositions,
    // whatever this process's threads have set up.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    int result = posix_spawn(&pid, path.c_str(), nullptr, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    if (result != 0) {
        if (error) *error = error_from_errno(result);
        return nullptr;
    }
    if (error) *error = ERROR_SUCCESS;
    return std::unique_ptr<Process>(new Process(pid, open_pidfd(pid), true));
}

std::string process_program(pid_t pid) {
    std::string link = "/proc/" + std::to_string(pid) + "/exe";
    char buffer[PATH_MAX];
    ssize_t length = readlink(link.c_str(), buffer, sizeof buffer - 1);
    if (length <= 0) return "";
    std::string path(buffer, static_cast<std::size_t>(length));
    constexpr std::string_view deleted = " (deleted)";
    if (path.size() > deleted.size() && path.ends_with(deleted)) path.resize(path.size() - deleted.size());
    return path;
}

std::vector<ProcessEntry> list_processes() {
    std::vector<ProcessEntry> entries;
    DIR* proc = opendir("/proc");
    if (!proc) return entries;
    while (struct dirent* entry = readdir(proc)) {
        char* end = nullptr;
        long pid = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || pid <= 0) continue;
        entries.push_back({static_cast<pid_t>(pid), process_program(static_cast<pid_t>(pid))});
    }
    closedir(proc);
    std::sort(entries.begin(), entries.end(), [](const ProcessEntry& a, const ProcessEntry& b) { return a.pid < b.pid; });
    return entries;
}

std::map<std::string, std::string> process_environment(pid_t pid) {
    std::map<std::string, std::string> environment;
    std::ifstream file("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    // Entries "NAME=value", each ended by a zero; the first of a name counts.
    for (std::string entry; std::getline(file, entry, '\0');)
        if (const auto equals = entry.find('='); equals != std::string::npos)
            environment.emplace(entry.substr(0, equals), entry.substr(equals + 1));
    return environment;
}

}  // namespace plat
