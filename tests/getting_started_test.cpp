// The README's "Getting started", command by command, as a new user follows
// it: installed to a prefix in a fresh home, a folder of the user's own
// chosen and indexed, then searched from ksd_query and opened in the window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "agent_fixture.h"
#include "platform/process.h"
#include "platform/window_registry.h"
#include "program_run.h"
#include "search_thread.h"
#include "temp_home.h"

namespace {

namespace fs = std::filesystem;

// The indented lines of the README's "Getting started" section.
std::vector<std::string> GettingStartedCommands() {
    const std::string readme = testsupport::read_file(std::string(ORVANE_SOURCE_DIR) + "/README.md");
    const std::size_t start = readme.find("\n## Getting started\n");
    const std::size_t end = readme.find("\n## ", start + 1);
    std::istringstream section(readme.substr(start, end - start));
    std::vector<std::string> commands;
    for (std::string line; std::getline(section, line);)
        if (line.starts_with("    ")) commands.push_back(line.substr(4));
    return commands;
}

void Replace(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

TEST(GettingStarted, TheReadmeCommandsEndWithTheUsersFolderSearchable) {
    testsupport::TempHome scratch;
    const std::string home = scratch.path("user");
    const std::string documents = home + "/Documents";
    fs::create_directories(documents);
    fs::copy_file(std::string(ORVANE_SOURCE_DIR) + "/sample/documents/lighthouse-keepers.txt",
                  documents + "/lighthouse-keepers.txt");
    // The user's default data home, so that this process finds their window.
    setenv("ORVANE_HOME", (home + "/.local/share/orvane").c_str(), 1);
    const char* path = std::getenv("PATH");
    const std::vector<std::string> environment = {
        "HOME=" + home, "ORVANE_HOME=", "XDG_DATA_HOME=", "XDG_CONFIG_HOME=", "DISPLAY=", "WAYLAND_DISPLAY=",
        "PATH=" + home + "/.local/bin:" + (path ? path : "/usr/bin:/bin")};

    const std::vector<std::string> commands = GettingStartedCommands();
    ASSERT_EQ(commands, (std::vector<std::string>{"cmake --install build/release --prefix ~/.local",
                                                  "ksd_setup ~/Documents", "ksd_tamber -safull",
                                                  "ksd_query lighthouse keeper", "ksd_gui"}));
    for (std::string command : commands) {
        SCOPED_TRACE(command);
        if (command == "ksd_gui") {
            // Offscreen: the window opens on the user's settings and index,
            // and ends when told to.
            std::vector<std::string> window = environment;
            window.push_back("QT_QPA_PLATFORM=offscreen");
            std::uint32_t error = 0;
            auto gui = plat::spawn_program(home + "/.local/bin/ksd_gui", {}, &error, &window);
            ASSERT_NE(gui, nullptr) << error;
            ASSERT_TRUE(testsupport::eventually([] { return plat::find_window("Orvane Personal 97"); }));
            const auto parameter = plat::app_message_parameter(WM_GUI_EXIT);
            ASSERT_TRUE(plat::post_message("Orvane Personal 97", WM_GUI_EXIT, parameter,
                                           static_cast<std::int64_t>(parameter)));
            int code = -1;
            ASSERT_TRUE(gui->wait(60000, &code));
            EXPECT_EQ(code, 0);
            continue;
        }
        Replace(command, "build/release", ORVANE_BINARY_DIR);
        const testsupport::ProgramOutcome run =
            testsupport::run_program("/bin/bash", {"bash", "-c", command}, scratch.dir(), environment);
        ASSERT_EQ(run.code, 0) << run.out << run.err;
        if (command.starts_with("ksd_query")) {
            EXPECT_NE(run.out.find(documents + "/lighthouse-keepers.txt"), std::string::npos) << run.out;
        }
    }
    EXPECT_TRUE(fs::is_symlink(home + "/.local/bin/ksd_query"));
    const std::string entry = testsupport::read_file(home + "/.local/share/applications/orvane-search.desktop");
    EXPECT_NE(entry.find("Exec=\"" + home + "/.local/lib/orvane/ksd_gui\"\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("Icon=system-search\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(home + "/.local/share/applications/orvane-indexer.desktop"));
}

}  // namespace
