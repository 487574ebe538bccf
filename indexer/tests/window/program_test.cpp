// The program ksd_tamber as other programs and the command line meet it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <thread>

#include "ksd_agntload.h"
#include "ksd_cmn.h"
#include "ksd_idx.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "program_run.h"
#include "platform/window_registry.h"
#include "run_fixture.h"
#include "run_statistics.h"
#include "tamber_resources.h"
#include "tamber_values.h"

namespace {

constexpr std::uint32_t kMinute = 60000;

class TamberProgramTest : public pipeline_test::RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        WriteSchedule(SCHEDULE{SCHEDULE_NEVER, {}});
        AddObject("notes.txt", "the keeper trimmed the lamp at dusk");
        // A sound player stand-in that tells when it is started.
        const std::string player = home_.path("bin/paplay");
        testsupport::write_file(player, "#!/bin/sh\necho \"$*\" >> '" + home_.path("played") + "'\n");
        chmod(player.c_str(), 0755);
        environment_ = {"PATH=" + home_.path("bin") + ":" + (std::getenv("PATH") ? std::getenv("PATH") : ""),
                        "QT_QPA_PLATFORM=offscreen", "DISPLAY=", "WAYLAND_DISPLAY="};
    }

    std::unique_ptr<plat::Process> Start(std::vector<std::string> arguments) {
        std::uint32_t error = 0;
        auto process = plat::spawn_program(testsupport::app_dir() + "/ksd_tamber", arguments, &error, &environment_);
        EXPECT_NE(process, nullptr) << "error " << error;
        return process;
    }

    // Waits until the indexer's window can be found.
    static bool Registered() {
        for (int i = 0; i < 600; ++i) {
            if (plat::find_window(TAMBER_APP_TITLE)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // Runs ksd_tamber (through `wrapper` when given) to its end.
    testsupport::ProgramOutcome RunToEnd(std::vector<std::string> arguments, std::vector<std::string> wrapper = {}) {
        const std::string program = testsupport::app_dir() + "/ksd_tamber";
        arguments.insert(arguments.begin(), program);
        wrapper.insert(wrapper.end(), arguments.begin(), arguments.end());
        return testsupport::run_program(wrapper.front(), wrapper, home_.dir(), environment_);
    }

    // Whether an indexer of this data home runs (one started by another).
    bool IndexerOfThisHomeRuns() const {
        const std::string program = std::filesystem::canonical(testsupport::app_dir() + "/ksd_tamber");
        const std::string home = "ORVANE_HOME=" + home_.home();
        for (const plat::ProcessEntry& entry : plat::list_processes()) {
            if (entry.program != program) continue;
            const std::string environ = testsupport::read_file("/proc/" + std::to_string(entry.pid) + "/environ");
            if (environ.find(home + '\0') != std::string::npos) return true;
        }
        return false;
    }

    std::vector<std::string> environment_;
};

TEST_F(TamberProgramTest, SafullBuildsTheIndexAndEndsWithoutNotification) {
    auto indexer = Start({"-safull"});
    int exitCode = -1;
    ASSERT_TRUE(indexer->wait(5 * kMinute, &exitCode));
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(IdxIndexExists(), 1);
    const RunStatistics statistics = ReadRunStatistics();
    EXPECT_EQ(statistics.objects, 1u);
    EXPECT_EQ(statistics.words, 7u);
    EXPECT_EQ(Search("lamp").size(), 1u);
    EXPECT_EQ(testsupport::read_file(home_.path("played")), "");
}

TEST_F(TamberProgramTest, ASecondStartHandsOverToTheFirst) {
    int activations = 0;
    auto first = plat::WindowEndpoint::listen(TAMBER_APP_TITLE, [&](const plat::WindowMessage& message) {
        if (message.message == plat::WM_PLATFORM_ACTIVATE) ++activations;
        return std::int64_t{0};
    });
    ASSERT_NE(first, nullptr);
    auto second = Start({"-setup"});
    int exitCode = -1;
    ASSERT_TRUE(second->wait(kMinute, &exitCode));
    EXPECT_EQ(exitCode, 0);
    for (int i = 0; i < 3000 && activations == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(activations, 1);
    // The second one built nothing.
    EXPECT_EQ(ReadRunStatistics().start.status, RUN_TIME_INVALID);
}

TEST_F(TamberProgramTest, WmApp1EndsTheProgramAtOnce) {
    auto indexer = Start({"-startup"});
    ASSERT_TRUE(Registered());
    // With other parameters the message is ignored.
    ASSERT_TRUE(plat::send_message(TAMBER_APP_TITLE, plat::WM_APP + 1, 0xC0001, 0).has_value());
    EXPECT_FALSE(indexer->wait(300));
    ASSERT_TRUE(plat::post_message(TAMBER_APP_TITLE, plat::WM_APP + 1, 0xC0001, 0xC0001));
    int exitCode = -1;
    ASSERT_TRUE(indexer->wait(kMinute, &exitCode));
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(plat::find_window(TAMBER_APP_TITLE));
}

TEST_F(TamberProgramTest, SafullOnAFullDiskFailsOnStandardErrorAndStartsNoOtherIndexer) {
    ASSERT_EQ(RunToEnd({"-safull"}).code, 0);
    AddBulkyObjects();
    const testsupport::ProgramOutcome full =
        RunToEnd({"-safull"}, {INDEX_FSIZE_HELPER, std::to_string(kBulkyIndexBytes)});
    EXPECT_EQ(full.code, 1);
    EXPECT_NE(full.err.find("insufficient disk space"), std::string::npos) << full.err;
    EXPECT_FALSE(IndexerOfThisHomeRuns());
    EXPECT_EQ(Search("lamp").size(), 1u);
    EXPECT_EQ(Search("u1x1").size(), 0u);
}

TEST_F(TamberProgramTest, SafullWhileAnotherIndexerRunsSaysNoRunTookPlace) {
    int activations = 0;
    auto first = plat::WindowEndpoint::listen(TAMBER_APP_TITLE, [&](const plat::WindowMessage&) {
        ++activations;
        return std::int64_t{0};
    });
    ASSERT_NE(first, nullptr);
    const testsupport::ProgramOutcome second = RunToEnd({"-safull"});
    EXPECT_EQ(second.code, 3);
    EXPECT_NE(second.err.find("another indexer of this data home is running; no run took place"), std::string::npos)
        << second.err;
    EXPECT_EQ(activations, 0);  // a command line pops no window up
    EXPECT_EQ(IdxIndexExists(), 0);
}

TEST_F(TamberProgramTest, SafullWithAnUnreachableRootFailsAndNamesIt) {
    const std::string gone = home_.path("unmounted");
    std::string root;
    ASSERT_TRUE(CreateNextRootKey((AgentsKeyPath() + "\\Test").c_str(), gone, root));
    const testsupport::ProgramOutcome run = RunToEnd({"-safull"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("'" + gone + "' cannot be reached"), std::string::npos) << run.err;
    EXPECT_EQ(IdxIndexExists(), 0);
}

TEST_F(TamberProgramTest, WithoutSettingsSaysToRunSetup) {
    ASSERT_EQ(plat::reg_delete_key(plat::HKEY_LOCAL_MACHINE, std::string(KSD_ROOT_KEY) + "\\" + IDX_REG_SUBKEY), 0u);
    const testsupport::ProgramOutcome run = RunToEnd({"-safull"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("no settings yet. Choose the folders to index with ksd_setup"), std::string::npos)
        << run.err;
}

TEST_F(TamberProgramTest, HelpOrAnUnknownSwitchPrintsTheUsage) {
    for (const char* argument : {"--help", "-h", "-full"}) {
        const testsupport::ProgramOutcome run = RunToEnd({argument});
        EXPECT_EQ(run.code, 2) << argument;
        EXPECT_NE(run.err.find("usage: ksd_tamber [-startup | -setup | -safull | -sainc]"), std::string::npos)
            << run.err;
        EXPECT_FALSE(IndexerOfThisHomeRuns());
    }
}

TEST_F(TamberProgramTest, SafullThatCannotStartSaysWhyOnStandardError) {
    const std::string blocker = home_.path("blocker");
    testsupport::write_file(blocker, "a file, not a directory");
    SetRegValue((std::string(KSD_ROOT_KEY) + "\\" + IDX_REG_SUBKEY).c_str(), IDX_REG_INDEX_LOCATION,
                blocker + "/index");
    const testsupport::ProgramOutcome run = RunToEnd({"-safull"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("the index could not be built"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(blocker + "/index (Not a directory)"), std::string::npos) << run.err;
    EXPECT_EQ(IdxIndexExists(), 0);
}

}  // namespace
