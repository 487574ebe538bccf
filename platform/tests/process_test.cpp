#include "platform/errors.h"
#include "platform/home.h"
#include "platform/process.h"

#include "temp_home.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

using namespace plat;

namespace {

bool listed(pid_t pid, const std::string& program) {
    auto entries = list_processes();
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(),
                               [](const ProcessEntry& a, const ProcessEntry& b) { return a.pid < b.pid; }));
    return std::any_of(entries.begin(), entries.end(),
                       [&](const ProcessEntry& e) { return e.pid == pid && e.program == program; });
}

}  // namespace

TEST(Process, SpawnFindByProgramAndKill) {
    auto child = spawn_program(PLATFORM_TEST_HELPER, {"sleep", "60000"});
    ASSERT_TRUE(child);
    std::string program = std::filesystem::canonical(PLATFORM_TEST_HELPER).string();
    EXPECT_TRUE(listed(child->pid(), program));
    EXPECT_EQ(process_program(child->pid()), program);
    EXPECT_TRUE(child->running());
    EXPECT_FALSE(child->wait(20));

    auto other_view = Process::open(child->pid());
    ASSERT_TRUE(other_view);
    EXPECT_TRUE(other_view->kill());
    int code = 0;
    ASSERT_TRUE(child->wait(INFINITE, &code));
    EXPECT_EQ(code, 128 + SIGKILL);
    EXPECT_FALSE(child->running());
    EXPECT_TRUE(other_view->wait(1000, &code));
    EXPECT_EQ(code, -1);  // not our child: no exit status
    EXPECT_FALSE(listed(child->pid(), program));
}

TEST(Process, ExitCodesArgumentsAndEnvironment) {
    struct Case {
        std::vector<std::string> args;
        int code;
    } cases[] = {{{"exit", "0"}, 0}, {{"exit", "7"}, 7}, {{"unknown mode; rm -rf /"}, 2}};
    for (const Case& c : cases) {
        auto child = spawn_program(PLATFORM_TEST_HELPER, c.args);
        ASSERT_TRUE(child);
        int code = -5;
        ASSERT_TRUE(child->wait(30000, &code));
        EXPECT_EQ(code, c.code);
        // A second wait reports the same.
        ASSERT_TRUE(child->wait(0, &code));
        EXPECT_EQ(code, c.code);
    }
    std::vector<std::string> env{"ORVANE_PLATFORM_TEST=1"};
    auto shell = spawn_program("sh", {"-c", "test \"$ORVANE_PLATFORM_TEST\" = 1"}, nullptr, &env);
    ASSERT_TRUE(shell);
    int code = -1;
    ASSERT_TRUE(shell->wait(30000, &code));
    EXPECT_EQ(code, 0);
}

TEST(Process, InstallationDirectoryComesBeforePath) {
    testsupport::TempHome home;
    std::string name = "platform_test_program_" + std::to_string(getpid());
    auto script = [](const std::string& path, int code) {
        testsupport::write_file(path, "#!/bin/sh\nexit " + std::to_string(code) + "\n");
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    };
    script(install_dir() + "/" + name, 42);
    script(home.path("bin/" + name), 43);
    std::string saved = getenv("PATH");
    setenv("PATH", (home.path("bin") + ":" + saved).c_str(), 1);
    auto child = spawn_program(name, {});
    setenv("PATH", saved.c_str(), 1);
    int code = 0;
    EXPECT_TRUE(child && child->wait(30000, &code));
    std::filesystem::remove(install_dir() + "/" + name);
    EXPECT_EQ(code, 42);
}

TEST(Process, MissingProgramAndProcess) {
    std::uint32_t error = 0;
    EXPECT_FALSE(spawn_program("no_such_program_here", {}, &error));
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(Process::open(0));
    EXPECT_FALSE(Process::open(0x3FFFFFFF));
    EXPECT_EQ(process_program(getpid()), program_path());
}
