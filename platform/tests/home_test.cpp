#include "platform/exceptions.h"
#include "platform/home.h"
#include "platform/process.h"

#include "temp_home.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

using namespace plat;

namespace {

std::string real(const std::string& path) {
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? buffer : "";
}

mode_t mode_of(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

}  // namespace

TEST(Home, FollowsTheEnvironmentOnEveryCall) {
    testsupport::TempHome home;
    EXPECT_EQ(orvane_home(), home.home());
    std::string other = home.path("other/deeper");
    setenv("ORVANE_HOME", other.c_str(), 1);
    EXPECT_EQ(orvane_home(), other);
    EXPECT_EQ(mode_of(other), 0700u);
}

TEST(Home, FallsBackToXdgDataHomeThenHome) {
    testsupport::TempHome home;
    unsetenv("ORVANE_HOME");
    std::string data = home.path("data");
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    EXPECT_EQ(orvane_home(), data + "/orvane");

    const char* saved_home = std::getenv("HOME");
    std::string saved = saved_home ? saved_home : "";
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    setenv("HOME", home.dir().c_str(), 1);
    EXPECT_EQ(orvane_home(), home.dir() + "/.local/share/orvane");
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", saved.c_str(), 1);
}

TEST(Home, AnotherProcessesDataHomeComesFromItsEnvironment) {
    testsupport::TempHome home;
    const std::string cwd = std::filesystem::current_path().string();
    struct Case {
        std::vector<std::string> environment;
        std::string home;
    };
    for (const Case& c : std::vector<Case>{
             {{"ORVANE_HOME=" + home.home()}, real(home.home())},
             {{"ORVANE_HOME=relative/home/"}, cwd + "/relative/home"},
             {{"ORVANE_HOME=", "XDG_DATA_HOME=" + home.path("data")}, home.path("data") + "/orvane"},
             {{"ORVANE_HOME=", "XDG_DATA_HOME=relative", "HOME=" + home.path("user")},
              home.path("user") + "/.local/share/orvane"},
         }) {
        auto child = spawn_program("sleep", {"60"}, nullptr, &c.environment);
        ASSERT_TRUE(child);
        // Until its program runs, a process shows no environment.
        std::string found;
        for (int i = 0; i < 6000 && (found = process_data_home(child->pid())).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(found, c.home) << c.environment.front();
        child->kill();
        child->wait(INFINITE);
    }
    auto ended = spawn_program("true", {});
    ASSERT_TRUE(ended);
    const pid_t pid = ended->pid();
    ended->wait(INFINITE);
    EXPECT_EQ(process_data_home(pid), "");
}

TEST(Home, RuntimeDirectoryIsPrivateAndDistinctPerHome) {
    testsupport::TempHome first;
    std::string first_dir = runtime_dir();
    EXPECT_EQ(mode_of(first_dir), 0700u);
    EXPECT_LT(first_dir.size(), 81u);
    std::string first_object = object_name("Idx Private Mutex");
    {
        testsupport::TempHome second;
        EXPECT_NE(runtime_dir(), first_dir);
        EXPECT_NE(object_name("Idx Private Mutex"), first_object);
    }
    // Another spelling of the same home meets the same objects.
    std::string spelled = first.dir() + "/./home/";
    setenv("ORVANE_HOME", spelled.c_str(), 1);
    EXPECT_EQ(runtime_dir(), first_dir);
    EXPECT_EQ(object_name("Idx Private Mutex"), first_object);
}

TEST(Home, RuntimeDirectoryMustBeOursAlone) {
    testsupport::TempHome home;
    std::string run = home.path("run");
    std::filesystem::create_directories(run);
    std::filesystem::permissions(run, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                          std::filesystem::perms::others_read);
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    std::string dir = runtime_dir();
    EXPECT_EQ(dir.rfind(run + "/orv-", 0), 0u);
    EXPECT_EQ(mode_of(run), 0700u);  // narrowed

    // A symlink planted where the home's directory belongs is refused.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(home.path("elsewhere"));
    std::filesystem::create_directory_symlink(home.path("elsewhere"), dir);
    EXPECT_THROW(runtime_dir(), FileException);

    // A runtime base that is a symlink is not used at all.
    std::filesystem::create_directory_symlink(run, home.path("run-link"));
    setenv("XDG_RUNTIME_DIR", home.path("run-link").c_str(), 1);
    EXPECT_EQ(runtime_dir().rfind("/tmp/orvane-", 0), 0u);
    unsetenv("XDG_RUNTIME_DIR");
}

TEST(Home, ObjectNamesAreSafeAndDistinct) {
    testsupport::TempHome home;
    std::string name = object_name("Idx Private Mutex");
    ASSERT_EQ(name.rfind("/orv-", 0), 0u);
    EXPECT_EQ(name.find('/', 1), std::string::npos);
    EXPECT_EQ(name.find(' '), std::string::npos);
    EXPECT_NE(object_name("a b"), object_name("a_b"));
    EXPECT_NE(object_name("a/b"), object_name("a_b"));
    EXPECT_EQ(object_name("KsdTConvShrMem"), object_name("KsdTConvShrMem"));
    std::string long_a = object_name(std::string(400, 'a'));
    std::string long_b = object_name(std::string(400, 'a') + "b");
    EXPECT_LE(long_a.size(), 240u);
    EXPECT_NE(long_a, long_b);
}

TEST(Home, InstallDirectoryHoldsThePlatformLibrary) {
    ASSERT_FALSE(testsupport::app_dir().empty());
    EXPECT_EQ(install_dir(), real(testsupport::app_dir()));
    EXPECT_TRUE(std::filesystem::exists(install_dir() + "/libksd_platform.so"));
}

TEST(Home, ProgramPathIsTheRunningTest) {
    std::string path = program_path();
    EXPECT_EQ(std::filesystem::path(path).filename(), "platform_tests");
    EXPECT_TRUE(std::filesystem::exists(path));
}
