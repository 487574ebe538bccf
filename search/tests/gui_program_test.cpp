// The search window as a program: other programs find it by its title and
// end it with WM_APP+7; without a display or without settings it says why
// and ends.
#include <gtest/gtest.h>

#include "agent_fixture.h"
#include "gui_fixture.h"
#include "ksd_cmn.h"
#include "platform/process.h"
#include "platform/window_registry.h"
#include "program_run.h"
#include "search_thread.h"
#include "temp_home.h"

namespace {

void NameIndexDirectories(const testsupport::TempHome& home) {
    const std::string idx = std::string(KSD_ROOT_KEY) + "\\Idx";
    SetRegValue(idx.c_str(), "IndexLocation", home.path("a"));
    SetRegValue(idx.c_str(), "SearchLocation", home.path("b"));
}

TEST(GuiProgram, EndsOnTheEndMessage) {
    testsupport::TempHome home;
    NameIndexDirectories(home);
    const std::vector<std::string> environment = {"QT_QPA_PLATFORM=offscreen"};
    std::uint32_t error = 0;
    auto gui = plat::spawn_program(testsupport::app_dir() + "/ksd_gui", {}, &error, &environment);
    ASSERT_NE(gui, nullptr) << error;
    ASSERT_TRUE(testsupport::eventually([] { return plat::find_window("Orvane Personal 97"); }));
    const auto parameter = plat::app_message_parameter(WM_GUI_EXIT);
    ASSERT_TRUE(plat::post_message("Orvane Personal 97", WM_GUI_EXIT, parameter, static_cast<std::int64_t>(parameter)));
    int code = -1;
    ASSERT_TRUE(gui->wait(60000, &code));
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(plat::find_window("Orvane Personal 97"));
}

TEST(GuiProgram, WithoutADisplayOneLineAndExitCode1) {
    testsupport::TempHome home;
    NameIndexDirectories(home);
    // Nothing set, and a display that cannot be reached.
    for (const std::vector<std::string>& environment :
         {std::vector<std::string>{"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="},
          std::vector<std::string>{"DISPLAY=:9999", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=xcb"}}) {
        const testsupport::ProgramOutcome run =
            testsupport::run_program(testsupport::app_dir() + "/ksd_gui", {"ksd_gui"}, home.dir(), environment);
        EXPECT_EQ(run.code, 1) << environment[0];
        EXPECT_EQ(run.err,
                  "ksd_gui: the search window needs a display, and none can be opened; ksd_query searches from a "
                  "terminal\n");
    }
}

TEST(GuiProgram, WithoutSettingsSaysToRunSetup) {
    testsupport::TempHome home;
    testsupport::MessageBoxes boxes(home);
    const testsupport::ProgramOutcome run = testsupport::run_program(
        testsupport::app_dir() + "/ksd_gui", {"ksd_gui"}, home.dir(), {"QT_QPA_PLATFORM=offscreen"});
    EXPECT_EQ(run.code, 1);
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_NE(boxes.Texts()[0].find("Choose the folders to index with ksd_setup"), std::string::npos);
}

}  // namespace
