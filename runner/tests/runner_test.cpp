// The object runner as a process: its argument checks, the agent's answer
// in a message box, and its window's messages.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "agent_fixture.h"
#include "platform/process.h"
#include "platform/window_registry.h"
#include "temp_home.h"

namespace {

constexpr const char* kTitle = "Orvane Personal 97 Run Object";
constexpr std::uint32_t kTestType = 4;

class Runner : public ::testing::Test {
protected:
    void SetUp() override {
        // Message boxes are recorded, never drawn.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("ORVANE_MSGBOX_RECORD", boxes_.c_str(), 1);
        testsupport::register_agent("Test", kTestType, testsupport::test_agent_path());
    }
    void TearDown() override { unsetenv("ORVANE_MSGBOX_RECORD"); }

    std::unique_ptr<plat::Process> Start(const std::vector<std::string>& args) {
        std::uint32_t error = 0;
        auto process = plat::spawn_program("ksd_run", args, &error);
        EXPECT_TRUE(process) << "ksd_run not started, error " << error;
        return process;
    }

    // Runs ksd_run to its end; its exit code.
    int Run(const std::vector<std::string>& args) {
        auto process = Start(args);
        int code = -1;
        EXPECT_TRUE(process && process->wait(60000, &code));
        return code;
    }

    std::string Boxes() const { return testsupport::read_file(boxes_); }

    testsupport::TempHome home_;
    const std::string boxes_ = home_.path("boxes.txt");
};

TEST_F(Runner, WithoutArgumentTellsTheUserAndEnds) {
    EXPECT_EQ(Run({}), 1);
    EXPECT_EQ(Run({""}), 1);
    const std::string line = std::string(kTitle) +
                             "\t0\tThis application cannot be started by you.  It can only be started by other "
                             "parts of this product.\n";
    EXPECT_EQ(Boxes(), line + line);
}

TEST_F(Runner, TextsComeFromTheLanguageLibrary) {
    testsupport::use_test_language();
    EXPECT_EQ(Run({}), 1);
    unsetenv("LD_LIBRARY_PATH");
    EXPECT_EQ(Boxes(), std::string(kTitle) + "\t0\tNur andere Teile des Produkts starten dieses Programm.\n");
}

TEST_F(Runner, UnknownAgentTypeOrMalformedObjectString) {
    EXPECT_EQ(Run({testsupport::object_string(77, "ran:x")}), 1);
    EXPECT_EQ(Run({"12XYZ"}), 1);
    const std::string line =
        std::string(kTitle) + "\t0\tThe agent type was invalid.\\n  Re-index and  restart the GUI.\n";
    EXPECT_EQ(Boxes(), line + line);
}

TEST_F(Runner, RunsTheObjectThroughItsAgent) {
    const std::string record = home_.path("ran.txt");
    EXPECT_EQ(Run({testsupport::object_string(kTestType, "ran:" + record)}), 0);
    EXPECT_EQ(testsupport::read_file(record), "ran\n");
    EXPECT_EQ(Boxes(), "");
}

TEST_F(Runner, FileObjectOpensInTheUsersApplication) {
    const std::string document = home_.path("report.txt");
    testsupport::write_file(document, "text");
    const std::string record = home_.path("opened.txt");
    setenv("ORVANE_OPENER", testsupport::record_args_path().c_str(), 1);
    setenv("ORVANE_RECORD", record.c_str(), 1);
    testsupport::register_agent("Documents", 0, "ksd_file");

    EXPECT_EQ(Run({testsupport::object_string(0, document)}), 0);
    EXPECT_EQ(testsupport::read_file(record), document + "\ncontent:text\n");
    EXPECT_EQ(Boxes(), "");

    // A file gone since indexing: the agent's error, as the system's text.
    EXPECT_EQ(Run({testsupport::object_string(0, home_.path("gone.txt"))}), 1);
    std::string text;
    ASSERT_EQ(GetSystemErrorString(2, &text), 0);
    EXPECT_NE(Boxes().find(text.substr(0, text.find_first_of("\r\n"))), std::string::npos) << Boxes();
    // An opener that cannot be started.
    setenv("ORVANE_OPENER", home_.path("no-such-opener").c_str(), 1);
    EXPECT_EQ(Run({testsupport::object_string(0, document)}), 1);
    ASSERT_EQ(GetSystemErrorString(1155, &text), 0);
    EXPECT_NE(Boxes().find(text.substr(0, text.find_first_of("\r\n"))), std::string::npos) << Boxes();
    unsetenv("ORVANE_OPENER");
    unsetenv("ORVANE_RECORD");
}

TEST_F(Runner, AgentErrorIsShownAsTheSystemText) {
    EXPECT_EQ(Run({testsupport::object_string(kTestType, "fail:2")}), 1);
    std::string text;
    ASSERT_EQ(GetSystemErrorString(2, &text), 0);
    ASSERT_FALSE(text.empty());
    const std::string boxes = Boxes();
    EXPECT_TRUE(boxes.starts_with(std::string(kTitle) + "\t0\t")) << boxes;
    EXPECT_NE(boxes.find(text.substr(0, text.find_first_of("\r\n"))), std::string::npos) << boxes;
}

TEST_F(Runner, AgentWithoutARunEntryGetsTheLoadersMessage) {
    testsupport::register_agent("Bare", 5, testsupport::bare_agent_path());
    EXPECT_EQ(Run({testsupport::object_string(5, "ran:x")}), 1);
    std::string missing;
    ASSERT_EQ(GetSystemErrorString(127, &missing), 0);
    const std::string loader = "Orvane Search\t0\tCould not load agent " + AgentsKeyPath() + "\\Bare.\\n" +
                               missing.substr(0, missing.find_first_of("\r\n"));
    const std::string boxes = Boxes();
    EXPECT_TRUE(boxes.starts_with(loader)) << boxes;
    EXPECT_TRUE(boxes.ends_with(std::string(kTitle) +
                                "\t0\tThe agent type was invalid.\\n  Re-index and  restart the GUI.\n"))
        << boxes;
}

TEST_F(Runner, WindowEndsOnlyOnItsOwnEndMessage) {
    const std::string record = home_.path("waiting.txt");
    auto runner = Start({testsupport::object_string(kTestType, "wait:" + record)});
    ASSERT_TRUE(runner);
    ASSERT_TRUE(testsupport::eventually([&] { return std::filesystem::exists(record); }));
    ASSERT_TRUE(plat::find_window(kTitle));

    // Wrong parameters are ignored: no second run, no end.
    ASSERT_TRUE(plat::send_message(kTitle, plat::WM_APP + 9, 0xC0008, 0xC0009).has_value());
    ASSERT_TRUE(plat::send_message(kTitle, plat::WM_APP + 8, 0xC0008, 0xC0009).has_value());
    ASSERT_TRUE(plat::send_message(kTitle, plat::WM_APP + 8, 0xC0009, 0xC0009).has_value());
    EXPECT_TRUE(runner->running());

    // The agent is still busy; the end message ends the process anyway.
    plat::post_message(kTitle, plat::WM_APP + 8, 0xC0008, 0xC0008);
    int code = -1;
    ASSERT_TRUE(runner->wait(60000, &code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(testsupport::read_file(record), "ran\n");
    EXPECT_FALSE(std::filesystem::exists(record + ".go"));
    EXPECT_EQ(Boxes(), "");
}

}  // namespace
