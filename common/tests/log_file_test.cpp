// The program's log: its name and mutex, the banner and completion lines,
// appends, entries, and a log that cannot be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "ksd_cmn.h"
#include "log_file.h"
#include "probe_run.h"
#include "temp_home.h"

namespace {

TEST(LogFileName, OnlyTheProgramsOwnExtensionIsCut) {
    struct Case {
        const char* program;
        const char* directory;
        const char* log;
        const char* mutex;
    };
    const Case cases[] = {
        {"/opt/Pro.gram/ksd_tamber", "/home/u/log", "/home/u/log/ksd_tamber.LOG", "KSD_TAMBER KSD_CMN LogFile mutex"},
        {"/opt/Pro.gram/ksd_tamber", "", "/opt/Pro.gram/ksd_tamber.LOG", "KSD_TAMBER KSD_CMN LogFile mutex"},
        {"/x/ksd_tamber.exe", "", "/x/ksd_tamber.LOG", "KSD_TAMBER KSD_CMN LogFile mutex"},
        {"/x/a.b.c", "/l", "/l/a.b.LOG", "A KSD_CMN LogFile mutex"},
        {"/x/.hidden", "", "/x/.hidden.LOG", " KSD_CMN LogFile mutex"},
        {"/x.y/Ksd_Gui", "", "/x.y/Ksd_Gui.LOG", "KSD_GUI KSD_CMN LogFile mutex"},
        {"", "", "./ORS_MyComputer.LOG", " KSD_CMN LogFile mutex"},
        {"", "/l", "/l/ORS_MyComputer.LOG", " KSD_CMN LogFile mutex"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LogFilePathFor(c.program, c.directory), c.log) << c.program;
        EXPECT_EQ(LogMutexNameFor(c.program), c.mutex) << c.program;
    }
}

// A probe program in a dotted directory of its own scratch home.
class ProgramLog : public ::testing::Test {
protected:
    ProgramLog() { probe::install(program); }

    std::string log() const { return testsupport::read_file(logPath); }

    // The text between the banner and the completion lines.
    std::string body() const {
        const std::string text = log();
        const auto generated = text.find("Log file generated on ");
        const auto start = text.find("\r\n\r\n", generated);
        const auto end = text.rfind("\r\nLogfile completed on ");
        if (generated == std::string::npos || start == std::string::npos || end == std::string::npos || end < start)
            return "<no banner or completion lines>";
        return text.substr(start + 4, end - start - 4);
    }

    testsupport::TempHome home;
    const std::string program = home.path("Pro.gram/ksd_probe");
    const std::string logPath = home.home() + "/log/ksd_probe.LOG";
};

TEST_F(ProgramLog, EveryStartBeginsAFreshLogThatEndsWithTheCompletionLines) {
    ASSERT_EQ(probe::run(program, {"write", "first run"}), 0);
    ASSERT_EQ(probe::run(program, {"write", "second run"}), 0);

    const std::regex whole(
        "\\*{21}\r\n\r\n"
        "Orvane Search Qe My Computer\r\n"
        "\\(Build ID 253 built on [^\r\n]+\\)\r\n"
        "\r\nLog file generated on [^\r\n]+ at [^\r\n]+\\.\r\n\r\n"
        "second run"
        "\r\nLogfile completed on [^\r\n]+ at [^\r\n]+\r\n"
        "-{21}\r\n");
    EXPECT_TRUE(std::regex_match(log(), whole)) << log();
}

TEST_F(ProgramLog, EachHomeKeepsItsOwnLogAndAnUnusableLogFolderSendsItBesideTheProgram) {
    ASSERT_EQ(probe::run(program, {"write", "first home"}), 0);
    {
        testsupport::TempHome other;
        testsupport::write_file(other.home() + "/log", "a file where the log folder should be");
        ASSERT_EQ(probe::run(program, {"write", "second home"}), 0);
        EXPECT_NE(testsupport::read_file(home.path("Pro.gram/ksd_probe.LOG")).find("second home"), std::string::npos);
    }
    EXPECT_NE(body().find("first home"), std::string::npos) << log();
}

TEST_F(ProgramLog, AppendsAddNoLineEnd) {
    ASSERT_EQ(probe::run(program, {"write", "", "write", "\n", "write", "a", "write", "b%d"}), 0);
    EXPECT_EQ(body(), "\nab0");
}

TEST_F(ProgramLog, EntryHasTimeModuleAndLine) {
    ASSERT_EQ(probe::run(program, {"entry"}), 0);
    const std::regex entry(
        "\\d\\d-(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)-\\d{4} \\d\\d:\\d\\d\\.\\d\\d, "
        "common_probe\\.cpp, line 77,\tprobe entry 42\n");
    EXPECT_TRUE(std::regex_match(body(), entry)) << body();
}

TEST_F(ProgramLog, LongTextIsWrittenWhole) {
    const std::string text(5000, 'x');
    ASSERT_EQ(probe::run(program, {"write", text + "%d"}), 0);
    EXPECT_EQ(body(), text + "0");
}

TEST_F(ProgramLog, UnwritableLogShowsTheFailureAndTheProgramGoesOn) {
    std::filesystem::create_directories(logPath);  // a directory where the file should be
    const std::string boxes = home.path("boxes");
    ASSERT_EQ(probe::run(program, {"write", "lost"}, {"ORVANE_MSGBOX_RECORD=" + boxes}), 0);

    const std::string recorded = testsupport::read_file(boxes);
    const std::string expected =
        "ksd_probe\t48\tError writting to " + logPath + ".\\nThe file could not be accessed.\n";
    ASSERT_GE(recorded.size(), expected.size());
    EXPECT_EQ(recorded.substr(0, expected.size()), expected);
}

TEST_F(ProgramLog, FailureTextComesFromTheLanguageLibrary) {
    ASSERT_EQ(SetRegValue(KSD_ROOT_KEY, "Language", std::string("ZXGOOD")), 1);
    std::filesystem::create_directories(logPath);
    const std::string boxes = home.path("boxes");
    ASSERT_EQ(probe::run(program, {"write", "lost"}, {"ORVANE_MSGBOX_RECORD=" + boxes}), 0);

    // The banner is written before the language library is loaded; the
    // later lines take its text.
    const std::string recorded = testsupport::read_file(boxes);
    EXPECT_NE(recorded.find("\tError writting to "), std::string::npos);
    const std::string last = "\tFehler beim Schreiben von " + logPath + ".\\nThe file could not be accessed.\n";
    ASSERT_GE(recorded.size(), last.size());
    EXPECT_EQ(recorded.substr(recorded.size() - last.size()), last);
}

}  // namespace
