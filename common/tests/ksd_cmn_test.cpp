// The library frame: start-up with the installation's language and path,
// the debug switch, system error texts and the library's own texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "ksd_cmn.h"
#include "probe_run.h"
#include "temp_home.h"

namespace {


TEST(LibraryStartUp, LanguageDecidesTheSetAndTheHelpFile) {
    struct Case {
        std::optional<std::string> language;
        std::string state;
        const char* entry;  // expected error entry, or null for none
    };
    const std::string help = "help=[/opt/orvane/ksd_tamber";
    const Case cases[] = {
        {std::nullopt, "language=[] " + help + ".hlp] words=1 ctype=1 builtin=1", nullptr},
        {"EN", "language=[EN] " + help + ".hlp] words=1 ctype=1 builtin=1", nullptr},
        {"DE", "language=[DE] " + help + "DE.hlp] words=1 ctype=1 builtin=1", nullptr},
        {"ZXNOENTRY", "language=[ZXNOENTRY] " + help + "ZXNOENTRY.hlp] words=1 ctype=1 builtin=1",
         ",\tERROR: Unable to find initial entry point in KSD_CMNZXNOENTRY. Defaulting to CP1252.\n"},
        {"ZXFAILS", "language=[ZXFAILS] " + help + "ZXFAILS.hlp] words=1 ctype=1 builtin=1",
         ",\tERROR: Unable to get all entry points in KSD_CMNZXFAILS. Defaulting to CP1252.\n"},
        {"ZXGOOD", "language=[ZXGOOD] " + help + "ZXGOOD.hlp] words=1 ctype=1 builtin=0", nullptr},
        {"ZXNULLWORD", "language=[ZXNULLWORD] " + help + "ZXNULLWORD.hlp] words=0 ctype=1 builtin=0", nullptr},
        // A language that is no plain code is not used to name a library.
        {"../ZXGOOD", "language=[] " + help + ".hlp] words=1 ctype=1 builtin=1",
         ",\tERROR: Invalid language ../ZXGOOD. Defaulting to CP1252.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language.value_or("<absent>"));
        testsupport::TempHome home;
        ASSERT_EQ(SetRegValue(KSD_ROOT_KEY, "AppPath", std::string("/opt/orvane")), 1);
        if (c.language) {
            ASSERT_EQ(SetRegValue(KSD_ROOT_KEY, "Language", *c.language), 1);
        }
        const std::string program = home.path("ksd_probe");
        probe::install(program);
        ASSERT_EQ(probe::run(program, {"state"}), 0);

        const std::string log = testsupport::read_file(home.home() + "/log/ksd_probe.LOG");
        EXPECT_NE(log.find("\n" + c.state + "\n"), std::string::npos) << log;
        // Exactly the one error entry expected, or none.
        std::size_t errors = 0;
        for (auto at = log.find(",\tERROR: "); at != std::string::npos; at = log.find(",\tERROR: ", at + 1)) ++errors;
        EXPECT_EQ(errors, c.entry ? 1u : 0u) << log;
        if (c.entry) {
            EXPECT_NE(log.find(c.entry), std::string::npos) << log;
        }
    }
}

TEST(LibraryStartUp, HelpFileLiesInTheInstallationWithoutAppPath) {
    testsupport::TempHome home;
    const std::string program = home.path("ksd_probe");
    probe::install(program);
    ASSERT_EQ(probe::run(program, {"state"}), 0);
    const std::string installation = std::filesystem::canonical(testsupport::app_dir()).string();
    EXPECT_NE(testsupport::read_file(home.home() + "/log/ksd_probe.LOG").find("help=[" + installation + "/ksd_tamber.hlp]"),
              std::string::npos);
}

TEST(LibraryFrame, DebugSwitchStartsOff) {
    EXPECT_EQ(CommonGetDebug(), 0);
    CommonSetDebug(1);
    EXPECT_EQ(CommonGetDebug(), 1);
    CommonSetDebug(0);
    EXPECT_EQ(CommonGetDebug(), 0);
}

TEST(LibraryFrame, SystemErrorText) {
    std::string text = "old";
    EXPECT_EQ(GetSystemErrorString(2, &text), 0);
    EXPECT_FALSE(text.empty());
    text = "old";
    EXPECT_EQ(GetSystemErrorString(0x7FFFFF0, &text), 317);
    EXPECT_EQ(text, "");
}

TEST(LibraryFrame, OwnTexts) {
    EXPECT_EQ(LoadCommonString(5), "The file could not be accessed");
    EXPECT_EQ(LoadCommonString(15), "Error writting to %1!s!.\n%2!s!.");
    EXPECT_EQ(LoadCommonString(18), "Could not read registry settings for agent %s.");
    EXPECT_EQ(LoadCommonString(0), "");
    EXPECT_TRUE(LoadCommonString(22).starts_with("Orvane Search has no settings yet. Choose the folders"));
    EXPECT_EQ(LoadCommonString(23), "");
}

TEST(LibraryFrame, SettingsAreInstalledOnceBothIndexDirectoriesAreNamed) {
    testsupport::TempHome home;
    EXPECT_EQ(SettingsInstalled(), 0);
    const std::string idx = std::string(KSD_ROOT_KEY) + "\\Idx";
    ASSERT_TRUE(SetRegValue(idx.c_str(), "IndexLocation", home.path("a")));
    EXPECT_EQ(SettingsInstalled(), 0);
    ASSERT_TRUE(SetRegValue(idx.c_str(), "SearchLocation", home.path("b")));
    EXPECT_EQ(SettingsInstalled(), 1);
}

}  // namespace
