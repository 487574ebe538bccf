// The settings tool's commands over a scratch home.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "settings_tool.h"
#include "temp_home.h"

namespace {

// Exit status and captured stdout and stderr of one in-process run of the tool.
struct Outcome {
    int code;
    std::string out;
    std::string err;
};

// Calls settings_tool::run directly with string streams in place of the console; input feeds its
// standard input, which "import -" reads.
Outcome ksd_reg(const std::vector<std::string>& args, const std::string& input = {}) {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    const int code = settings_tool::run(args, in, out, err);
    return {code, out.str(), err.str()};
}

// A key deep enough to show nested output and the deletion of parent keys.
const std::string kKey = "SOFTWARE\\KestrelSystems\\Orvane Search\\My Computer\\97 - 2.5";

// The raw bytes of the machine hive's file, so that a test can prove that a refused command
// changed nothing.
std::string machine_hive() { return testsupport::read_file(plat::reg_hive_path(plat::HKEY_LOCAL_MACHINE)); }

// Each test gets its own TempHome, which is where these tests keep their scratch files.
class SettingsTool : public ::testing::Test {
protected:
    testsupport::TempHome home;
};

TEST_F(SettingsTool, SetThenShow) {
    EXPECT_EQ(ksd_reg({"set", kKey, "Language", "string", "EN"}).code, 0);
    // Hex input is accepted: 0x1a shows as dword 26.
    EXPECT_EQ(ksd_reg({"set", kKey + "\\Idx", "Count", "dword", "0x1a"}).code, 0);
    // A negative dword is stored as its 32-bit two's complement: -2 shows as 4294967294,
    // 0xfffffffe.
    EXPECT_EQ(ksd_reg({"set", kKey + "\\Idx", "Minus", "dword", "-2"}).code, 0);
    // Binary data is given as comma-separated hex bytes.
    EXPECT_EQ(ksd_reg({"set", kKey + "\\Idx", "Blob", "binary", "01,02,ff"}).code, 0);
    EXPECT_EQ(ksd_reg({"set", kKey, "Place", "string", "Z\xC3\xBCrich"}).code, 0);  // UTF-8 on the command line

    const Outcome shown = ksd_reg({"show", kKey});
    ASSERT_EQ(shown.code, 0) << shown.err;
    // Values come before subkeys, each level is indented by two more spaces, and a subkey shows
    // only its last name. Values keep the order they were set in: Blob comes after Count and
    // Minus, so they are not sorted by name.
    EXPECT_EQ(shown.out,
              "[" + kKey + "]\n"
              "  \"Language\" = \"EN\"\n"
              "  \"Place\" = \"Z\xC3\xBCrich\"\n"
              "  [Idx]\n"
              "    \"Count\" = dword 26 (0x0000001a)\n"
              "    \"Minus\" = dword 4294967294 (0xfffffffe)\n"
              "    \"Blob\" = binary 01 02 ff\n");

    // The store keeps the text in its own code page.
    plat::HKEY key = nullptr;
    ASSERT_EQ(plat::reg_open_key(plat::HKEY_LOCAL_MACHINE, kKey, &key), 0u);
    // The stored text is a single-byte code page: "Z\xC3\xBCrich" on the command line becomes the
    // 7 bytes "Z\xFCrich", and the size the query returns carries no terminator.
    char data[16] = {};
    std::uint32_t size = sizeof data;
    ASSERT_EQ(plat::reg_query_value(key, "Place", nullptr, data, &size), 0u);
    EXPECT_EQ(std::string(data, size), std::string("Z\xFCrich", 7));
    plat::reg_close_key(key);
}

TEST_F(SettingsTool, ExportDeleteImportRestoresTheTree) {
    // Quotes, a backslash and a tab test the export's escaping; an empty binary and an unnamed
    // value under a deeper key are edge cases of the format.
    ASSERT_EQ(ksd_reg({"set", kKey + "\\Gui", "Title", "string", "a \"quoted\" \\ text\twith tab"}).code, 0);
    ASSERT_EQ(ksd_reg({"set", kKey + "\\Gui", "Empty", "binary", ""}).code, 0);
    ASSERT_EQ(ksd_reg({"set", kKey + "\\Gui\\Deep", "", "dword", "7"}).code, 0);
    // A show with no key prints the whole hive, which the import must restore exactly.
    const std::string before = ksd_reg({"show"}).out;

    const Outcome exported = ksd_reg({"export", kKey + "\\Gui"});
    ASSERT_EQ(exported.code, 0) << exported.err;
    // rfind at position 0 checks that the export begins with its header line.
    EXPECT_EQ(exported.out.rfind("ORVANE REGISTRY 1\n", 0), 0u);
    EXPECT_NE(exported.out.find("[" + kKey + "\\Gui]\n"), std::string::npos);

    ASSERT_EQ(ksd_reg({"delete", kKey + "\\Gui"}).code, 0);
    // Show of a missing key fails with status 1.
    EXPECT_EQ(ksd_reg({"show", kKey + "\\Gui"}).code, 1);

    ASSERT_EQ(ksd_reg({"import", "-"}, exported.out).code, 0);
    EXPECT_EQ(ksd_reg({"show"}).out, before);
}

TEST_F(SettingsTool, ExportToAFileAndImportFromIt) {
    // --user writes to the user's hive; the show without --user then finds nothing in the machine
    // hive.
    ASSERT_EQ(ksd_reg({"--user", "set", kKey, "Mine", "string", "yes"}).code, 0);
    const std::string file = home.path("settings.txt");
    ASSERT_EQ(ksd_reg({"--user", "export", "--file", file}).code, 0);
    // The user's hive is apart from the machine's.
    EXPECT_EQ(ksd_reg({"show", kKey}).code, 1);
    // Importing the user's export without --user writes it into the machine hive.
    ASSERT_EQ(ksd_reg({"import", file}).code, 0);
    EXPECT_NE(ksd_reg({"show", kKey}).out.find("\"Mine\" = \"yes\""), std::string::npos);

    // Export to a path whose directory does not exist fails with status 1 and says "cannot write".
    const Outcome unwritable = ksd_reg({"export", "--file", home.path("missing/dir/out.txt")});
    EXPECT_EQ(unwritable.code, 1);
    EXPECT_NE(unwritable.err.find("cannot write"), std::string::npos);
}

TEST_F(SettingsTool, BrokenImportChangesNothing) {
    ASSERT_EQ(ksd_reg({"set", kKey, "Keep", "dword", "1"}).code, 0);
    const std::string hive = machine_hive();
    const Outcome broken = ksd_reg({"import", "-"}, "ORVANE REGISTRY 1\n[A]\n\"x\"=dword:1\n");
    EXPECT_EQ(broken.code, 1);
    EXPECT_NE(broken.err.find("line 3"), std::string::npos) << broken.err;
    EXPECT_EQ(machine_hive(), hive);
    // A missing import file fails with status 1.
    EXPECT_EQ(ksd_reg({"import", home.path("nothing-here")}).code, 1);
}

TEST_F(SettingsTool, DeleteValuesAndKeys) {
    ASSERT_EQ(ksd_reg({"set", kKey + "\\A\\B", "V", "dword", "1"}).code, 0);
    ASSERT_EQ(ksd_reg({"set", kKey + "\\A", "W", "dword", "2"}).code, 0);
    EXPECT_EQ(ksd_reg({"delete", kKey + "\\A", "W"}).code, 0);
    // Deleting a value that is already gone fails with status 1.
    EXPECT_EQ(ksd_reg({"delete", kKey + "\\A", "W"}).code, 1);
    EXPECT_EQ(ksd_reg({"show", kKey + "\\A"}).out, "[" + kKey + "\\A]\n  [B]\n    \"V\" = dword 1 (0x00000001)\n");
    // A key with a trailing backslash is deleted together with its subkeys.
    EXPECT_EQ(ksd_reg({"delete", kKey + "\\A\\"}).code, 0);
    EXPECT_EQ(ksd_reg({"show", kKey + "\\A"}).code, 1);
    const Outcome missing = ksd_reg({"delete", kKey + "\\A"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("cannot delete \"" + kKey + "\\A\": not found"), std::string::npos) << missing.err;
}

TEST_F(SettingsTool, BadUsageIsRefusedWithExitCodeTwo) {
    // Every case must be rejected before any write: 4294967296 is one past the largest dword and
    // -2147483649 one below the smallest 32-bit signed value, "012" has an odd number of hex
    // digits, and "0g" is not hex.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--bogus", "show"},
        {"frobnicate"},
        {"set", kKey, "N", "dword", "12x"},
        {"set", kKey, "N", "dword", "4294967296"},
        {"set", kKey, "N", "dword", "-2147483649"},
        {"set", kKey, "N", "binary", "0g"},
        {"set", kKey, "N", "binary", "012"},
        {"set", kKey, "N", "float", "1.5"},
        {"set", kKey, "N", "string"},
        {"delete"},
        {"delete", "\\"},
        {"show", "a", "b"},
        {"import"},
    };
    const std::string hive = machine_hive();
    for (const auto& args : cases) {
        const Outcome outcome = ksd_reg(args);
        EXPECT_EQ(outcome.code, 2) << (args.empty() ? "" : args[0]);
        EXPECT_NE(outcome.err.find("usage: ksd_reg"), std::string::npos);
    }
    // None of the bad command lines touched the hive.
    EXPECT_EQ(machine_hive(), hive);
    EXPECT_EQ(ksd_reg({"--help"}).code, 0);
}

}  // namespace
