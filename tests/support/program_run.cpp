#include "program_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "temp_home.h"

extern char** environ;

namespace testsupport {

ProgramOutcome run_program(const std::string& program, std::vector<std::string> args, const std::string& scratch,
                           const std::vector<std::string>& environment, const std::optional<std::string>& input) {
    const std::string out = scratch + "/program.out";
    const std::string err = scratch + "/program.err";
    std::vector<std::string> variables = environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        const std::string name = variable.substr(0, variable.find('=') + 1);
        bool replaced = false;
        for (const std::string& own : environment) replaced = replaced || own.rfind(name, 0) == 0;
        if (!replaced) variables.push_back(variable);
    }
    std::vector<char*> argv, envp;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string in = scratch + "/program.in";
    if (input) {
        write_file(in, *input);
        posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    }
    ProgramOutcome outcome;
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    outcome.out = read_file(out);
    outcome.err = read_file(err);
    return outcome;
}

}  // namespace testsupport
