// The search window as a program: other programs find it by its title and
// end it with WM_APP+7.
#include <gtest/gtest.h>

#include "agent_fixture.h"
#include "platform/process.h"
#include "platform/window_registry.h"
#include "search_thread.h"
#include "temp_home.h"

namespace {

TEST(GuiProgram, EndsOnTheEndMessage) {
    testsupport::TempHome home;
    const std::vector<std::string> environment = {"QT_QPA_PLATFORM=offscreen"};
    std::uint32_t error = 0;
    auto gui = plat::spawn_program(testsupport::app_dir() + "/ksd_gui", {}, &error, &environment);
    ASSERT_NE(gui, nullptr) << error;
    ASSERT_TRUE(testsupport::eventually([] { return plat::find_window("Orvane Personal 97"); }));
    const auto parameter = AppMessageParameter(WM_GUI_EXIT);
    ASSERT_TRUE(plat::post_message("Orvane Personal 97", WM_GUI_EXIT, parameter, static_cast<std::int64_t>(parameter)));
    int code = -1;
    ASSERT_TRUE(gui->wait(60000, &code));
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(plat::find_window("Orvane Personal 97"));
}

}  // namespace
