// ksd_uinstall in a data home of its own: what it stops, what it removes
// after the confirmation, and what it leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "agent_fixture.h"
#include "install_defaults.h"
#include "ksd_cmn.h"
#include "platform/errors.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/window_registry.h"
#include "program_run.h"
#include "temp_home.h"

namespace {

namespace fs = std::filesystem;

struct Window {
    const char* title;
    std::uint32_t message;
};
constexpr Window kWindows[] = {{"Orvane Personal 97 Indexer", 0x8001},
                               {"Orvane Personal 97", 0x8007},
                               {"Orvane Personal 97 Run Object", 0x8008}};

// Tells whether the key exists in the machine hive by opening and closing it.
bool KeyExists(const std::string& path) {
    plat::HKEY key = nullptr;
    if (plat::reg_open_key(plat::HKEY_LOCAL_MACHINE, path, &key) != plat::ERROR_SUCCESS) return false;
    plat::reg_close_key(key);
    return true;
}

class Uninstall : public ::testing::Test {
protected:
    // Installs the defaults over a documents folder, then fills index/b with files named like the
    // engine's and puts a file of the user's in index/a, plus a log and a web address file for the
    // uninstaller to find.
    void SetUp() override {
        fs::create_directories(home_.path("documents"));
        testsupport::write_file(home_.path("documents/letter.txt"), "Dear reader");
        std::string problem;
        ASSERT_EQ(installer::install_defaults(home_.path("documents"), &problem), 0u) << problem;
        // A built index in one directory; the other holds a file of the user's.
        for (const char* file : {"dataset", "dataset.lock", "ind_Aa", "dat_A", "locmap"})
            testsupport::write_file(home_.home() + "/index/b/" + file, "x");
        testsupport::write_file(home_.home() + "/index/a/notes.txt", "mine");
        testsupport::write_file(home_.home() + "/log/ksd_tamber.LOG", "log");
        testsupport::write_file(home_.home() + "/web/address", "http://127.0.0.1:1/x/");
    }

    testsupport::ProgramOutcome Run(std::vector<std::string> args, const std::string& input) {
        args.insert(args.begin(), "ksd_uinstall");
        // No extra environment; input is what the confirmation prompt reads.
        return testsupport::run_program(testsupport::app_dir() + "/ksd_uinstall", args, home_.dir(), {}, input);
    }

    // The stand-in copied under a program name of the system into `folder`.
    std::unique_ptr<plat::Process> StartAs(const std::string& folder, const std::string& name,
                                           const std::vector<std::string>& environment = {}) {
        fs::create_directories(home_.path(folder));
        const std::string copy = home_.path(folder + "/" + name);
        fs::copy_file(ORVANE_STAND_IN, copy);
        return plat::spawn_program(copy, {"sleep"}, nullptr, &environment);
    }

    testsupport::TempHome home_;
};

TEST_F(Uninstall, StopsTheProgramsRemovesTheDataAndLeavesTheDocuments) {
    std::vector<std::unique_ptr<plat::Process>> windows;
    for (const Window& window : kWindows) {
        windows.push_back(plat::spawn_program(ORVANE_STAND_IN, {"window", window.title, std::to_string(window.message)}));
        // Waits for the title to be registered before going on, so the uninstaller is sure to find
        // it.
        ASSERT_TRUE(testsupport::eventually([&] { return plat::find_window(window.title); }));
    }
    auto worker = StartAs("bin", "ksd_tconv");
    // The same program of another data home is none of its business.
    fs::create_directories(home_.path("other-home"));
    // Started with another data home, this one must be left running.
    auto otherWorker = StartAs("other-bin", "ksd_tconv", {"ORVANE_HOME=" + home_.path("other-home")});
    ASSERT_TRUE(worker && otherWorker);

    // Answering "n" exits with status 1 after showing the plan, including index/b, without
    // stopping anything or removing any key.
    const auto declined = Run({}, "n\n");
    EXPECT_EQ(declined.code, 1) << declined.out << declined.err;
    EXPECT_NE(declined.out.find("Nothing was changed."), std::string::npos) << declined.out;
    EXPECT_NE(declined.out.find(home_.home() + "/index/b"), std::string::npos) << declined.out;
    EXPECT_TRUE(KeyExists(KSD_ROOT_KEY));
    EXPECT_TRUE(worker->running());

    const auto removed = Run({}, "y\n");
    EXPECT_EQ(removed.code, 0) << removed.out << removed.err;
    for (auto& window : windows) {
        int code = -1;
        EXPECT_TRUE(window->wait(60000, &code));
        EXPECT_EQ(code, 0);  // ended by its message, not killed
    }
    EXPECT_TRUE(worker->wait(60000));
    // The output names each killed program with its process id.
    EXPECT_NE(removed.out.find("ksd_tconv " + std::to_string(worker->pid())), std::string::npos) << removed.out;
    EXPECT_TRUE(otherWorker->running());
    // The test ends the other home's process itself.
    otherWorker->kill();

    EXPECT_FALSE(KeyExists(KSD_ROOT_KEY));
    // With the root key gone, its emptied parents up to the maker's key go too.
    EXPECT_FALSE(KeyExists("SOFTWARE\\KestrelSystems"));
    // index/b held only engine files, so it is removed; index/a keeps the user's file, and so it
    // stays.
    EXPECT_FALSE(fs::exists(home_.home() + "/index/b"));
    EXPECT_EQ(testsupport::read_file(home_.home() + "/index/a/notes.txt"), "mine");
    EXPECT_EQ(testsupport::read_file(home_.path("documents/letter.txt")), "Dear reader");
    EXPECT_FALSE(fs::exists(home_.home() + "/log/ksd_tamber.LOG"));
    // Removing the address file leaves web empty, so web goes as well.
    EXPECT_FALSE(fs::exists(home_.home() + "/web"));
}

TEST_F(Uninstall, ScriptsConfirmWithYesAndAnEmptyHomeIsNoError) {
    // --yes skips the prompt; a second run finds nothing left and still succeeds.
    EXPECT_EQ(Run({"--yes"}, "").code, 0);
    EXPECT_FALSE(KeyExists(KSD_ROOT_KEY));
    const auto again = Run({"--yes"}, "");
    EXPECT_EQ(again.code, 0) << again.err;
    const auto unknown = Run({"--force"}, "");
    // An unknown option is refused with status 2 and the usage line.
    EXPECT_EQ(unknown.code, 2);
    EXPECT_NE(unknown.err.find("usage: ksd_uinstall [--yes]"), std::string::npos);
    // Without an answer nothing happens.
    EXPECT_EQ(Run({}, "").code, 1);
}

}  // namespace
