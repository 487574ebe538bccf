// ksd_setup as a user runs it: setting up, the folders to index, the
// autostart entry, and its usage.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "folders.h"
#include "ksd_cmn.h"
#include "platform/home.h"
#include "program_run.h"
#include "temp_home.h"

namespace {

using Outcome = testsupport::ProgramOutcome;

// Gives each test a scratch data home holding the folders docs and notes, and runs the installed
// ksd_setup inside it.
class Setup : public ::testing::Test {
protected:
    Setup() {
        for (const char* name : {"docs", "notes"}) std::filesystem::create_directories(home_.path(name));
    }

    Outcome Run(std::vector<std::string> args) {
        args.insert(args.begin(), "ksd_setup");
        // XDG_CONFIG_HOME points into the scratch home for the autostart entry, and HOME is the
        // docs folder, so docs is the home folder that a plain run chooses.
        return testsupport::run_program(testsupport::app_dir() + "/ksd_setup", args, home_.dir(),
                                        {"XDG_CONFIG_HOME=" + home_.path("config"), "HOME=" + home_.path("docs")});
    }

    // Each chosen folder as "number path", in the order list_folders returns them.
    static std::vector<std::string> Folders() {
        std::vector<std::string> paths;
        for (const installer::Folder& folder : installer::list_folders()) paths.push_back(folder.number + " " + folder.path);
        return paths;
    }

    testsupport::TempHome home_;
};

TEST_F(Setup, SetsUpAndAddsFoldersSayingWhatItDid) {
    // The trailing "/" is dropped: the report shows the bare path.
    const Outcome first = Run({home_.path("docs") + "/"});
    EXPECT_EQ(first.code, 0) << first.err;
    EXPECT_NE(first.out.find("Orvane Search is set up in " + home_.home()), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("  1  " + home_.path("docs") + "  (added)\n"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("ksd_tamber -safull"), std::string::npos);
    // The first run also marks the settings as installed.
    EXPECT_EQ(SettingsInstalled(), 1);

    // A second directory joins the first; one already chosen is not added again.
    const Outcome second = Run({home_.path("notes"), home_.path("docs")});
    EXPECT_EQ(second.code, 0) << second.err;
    EXPECT_NE(second.out.find("  1  " + home_.path("docs") + "  (already chosen)\n"), std::string::npos)
        << second.out;
    EXPECT_NE(second.out.find("  2  " + home_.path("notes") + "  (added)\n"), std::string::npos) << second.out;
    // --add of a folder that is already chosen still succeeds and, as the next line shows, does
    // not add it twice.
    EXPECT_EQ(Run({"--add", home_.path("notes")}).code, 0);
    EXPECT_EQ(Folders(), (std::vector<std::string>{"1 " + home_.path("docs"), "2 " + home_.path("notes")}));

    // A directory that is not there is refused before anything is written.
    const Outcome missing = Run({home_.path("docs"), home_.path("missing")});
    // Exit status 1 and an error on stderr; the existing docs argument is not re-added either.
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find(home_.path("missing") + " is not a directory."), std::string::npos) << missing.err;
    EXPECT_EQ(Folders().size(), 2u);
}

TEST_F(Setup, ListsAndRemovesFoldersByNumberOrPath) {
    const Outcome none = Run({"--list"});
    // --list before any setup is an error with status 1.
    EXPECT_EQ(none.code, 1);
    EXPECT_NE(none.err.find("no settings yet"), std::string::npos) << none.err;

    ASSERT_EQ(Run({home_.path("docs"), home_.path("notes")}).code, 0);
    const Outcome listed = Run({"--list"});
    EXPECT_EQ(listed.code, 0);
    // The list is printed on stdout, one line per folder with its number, indented by two spaces.
    EXPECT_EQ(listed.out, "Folders to index:\n  1  " + home_.path("docs") + "\n  2  " + home_.path("notes") + "\n");

    // An unknown name removes nothing, not even the names before it.
    const Outcome unknown = Run({"--remove", "1", "7"});
    EXPECT_EQ(unknown.code, 1);
    EXPECT_NE(unknown.err.find("7 is not a folder to index"), std::string::npos) << unknown.err;
    EXPECT_EQ(Folders().size(), 2u);

    // Removing by number reports the number together with the path it named.
    const Outcome byNumber = Run({"--remove", "1"});
    EXPECT_EQ(byNumber.code, 0) << byNumber.err;
    EXPECT_NE(byNumber.out.find("Removed folder 1: " + home_.path("docs")), std::string::npos) << byNumber.out;
    // A folder that has gone from the disk is still named by its path.
    std::filesystem::remove(home_.path("notes"));
    // Removal by path still matches after the folder is deleted from disk, and the trailing "/" is
    // ignored.
    EXPECT_EQ(Run({"--remove", home_.path("notes") + "/"}).code, 0);
    EXPECT_TRUE(Folders().empty());
    // With no folder left, plain ksd_setup makes the home folder the first again.
    ASSERT_EQ(Run({}).code, 0);
    // Folder numbers are not reused: with 1 and 2 removed, the home folder comes back as 3.
    EXPECT_EQ(Folders(), std::vector<std::string>{"3 " + home_.path("docs")});
}

TEST_F(Setup, AutostartEntryForThisInstallationAndDataHome) {
    // The entry is written under XDG_CONFIG_HOME's autostart folder.
    const std::string entry = home_.path("config") + "/autostart/orvane-indexer.desktop";
    const Outcome on = Run({"--autostart", "on"});
    EXPECT_EQ(on.code, 0) << on.err;
    EXPECT_NE(on.out.find(entry), std::string::npos) << on.out;
    const std::string text = testsupport::read_file(entry);
    EXPECT_TRUE(text.starts_with("[Desktop Entry]\nType=Application\n")) << text;
    // The Exec line pins both this data home, through ORVANE_HOME, and this installation's
    // directory.
    EXPECT_NE(text.find("\nExec=env ORVANE_HOME=" + home_.home() + " " + plat::install_dir() + "/ksd_tamber -startup\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(Run({"--autostart", "off"}).code, 0);
    EXPECT_FALSE(std::filesystem::exists(entry));
    // Turning autostart off when no entry exists still succeeds.
    EXPECT_EQ(Run({"--autostart", "off"}).code, 0);
}

TEST_F(Setup, HelpAndWrongCommandLines) {
    for (const char* help : {"-h", "--help"}) {
        const Outcome outcome = Run({help});
        EXPECT_EQ(outcome.code, 0) << help;
        EXPECT_TRUE(outcome.out.starts_with("usage: ksd_setup")) << outcome.out;
    }
    // Each of these command lines is refused with status 2 and the usage text on stderr, while
    // help goes to stdout with status 0.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--bogus"}, {"--autostart"}, {"--autostart", "maybe"}, {"--remove"}, {"--add"}, {"--list", "x"}}) {
        const Outcome outcome = Run(args);
        EXPECT_EQ(outcome.code, 2) << args[0];
        EXPECT_NE(outcome.err.find("usage: ksd_setup"), std::string::npos);
    }
    // None of these command lines wrote any settings.
    EXPECT_EQ(RegKeyExists(KSD_ROOT_KEY), 0);
}

}  // namespace
