// The installer's default settings, fresh and over an existing store.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "install_defaults.h"
#include "ksd_agntload.h"
#include "ksd_cmn.h"
#include "platform/home.h"
#include "platform/registry.h"
#include "program_run.h"
#include "temp_home.h"

namespace {

// Keys of the file, mail and browser-cache agents and the file agent's extension list, all built
// on AgentsKeyPath so they follow wherever the agents key lives.
const std::string kFile = AgentsKeyPath() + "\\File";
const std::string kMail = AgentsKeyPath() + "\\MAPI";
const std::string kExtensions = kFile + "\\IndexedExtensions";
const std::string kCache = AgentsKeyPath() + "\\NSCache";

// Returns the string value, or "<missing>" if GetRegValue leaves the variable as it was, so an
// absent value shows up readably in a failed comparison.
std::string text(const std::string& key, const char* name) {
    std::string value = "<missing>";
    GetRegValue(key.c_str(), name, value);
    return value;
}

// Returns the number, starting from 0xDEAD so that a value GetRegValue does not fill differs from
// every number these tests expect.
std::uint32_t number(const std::string& key, const char* name) {
    std::uint32_t value = 0xDEAD;
    GetRegValue(key.c_str(), name, &value);
    return value;
}

// The exit status of ksd_setup run to its end in `home` with `args`.
int run_setup(const testsupport::TempHome& home, const std::vector<std::string>& args) {
    // argv[0] is the program name and the caller's arguments follow it.
    std::vector<std::string> argv{"ksd_setup"};
    argv.insert(argv.end(), args.begin(), args.end());
    // Runs in home.dir() and keeps only the exit status; the output is dropped.
    return testsupport::run_program(testsupport::app_dir() + "/ksd_setup", argv, home.dir()).code;
}

TEST(InstallDefaults, FreshStoreGetsEveryDefault) {
    testsupport::TempHome home;
    const std::string docs = home.path("docs");
    std::filesystem::create_directories(docs);
    std::string problem;
    // The trailing "/" is passed on purpose: the root's Path is later expected to equal docs
    // without it, so install_defaults must store the folder without the separator. A result of 0
    // means success; otherwise problem holds the reason.
    ASSERT_EQ(installer::install_defaults(docs + "/", &problem), 0u) << problem;

    EXPECT_EQ(text(KSD_ROOT_KEY, "Language"), "EN");
    EXPECT_EQ(text(KSD_ROOT_KEY, "AppPath"), plat::install_dir());
    const std::string idx = std::string(KSD_ROOT_KEY) + "\\Idx";
    // Both index locations lie under the data home, and the next checks show that install_defaults
    // also creates them on disk.
    EXPECT_EQ(text(idx, "IndexLocation"), home.home() + "/index/a");
    EXPECT_EQ(text(idx, "SearchLocation"), home.home() + "/index/b");
    EXPECT_TRUE(std::filesystem::is_directory(home.home() + "/index/a"));
    EXPECT_TRUE(std::filesystem::is_directory(home.home() + "/index/b"));

    // Types 1-6 are mail and 7 the browser cache to the bridge: none is handed out.
    EXPECT_EQ(number(AgentsKeyPath(), "NextType"), 8u);
    EXPECT_EQ(text(kMail, "DLL"), "ksd_mapi");
    EXPECT_EQ(number(kMail, "Type"), 1u);
    EXPECT_EQ(number(kMail, "Enable"), 1u);
    EXPECT_EQ(text(kMail, "Name"), "Mail");
    // EnumRoots takes a type number and must find exactly one root under the mail agent, named
    // after its profile rather than a number.
    EXPECT_EQ(EnumRoots(1), std::vector<std::string>{kMail + "\\Roots\\MSExchange"});
    EXPECT_EQ(text(kMail + "\\Roots\\MSExchange", "Path"), "MSExchange");
    EXPECT_EQ(text(kFile, "DLL"), "ksd_file");
    EXPECT_EQ(number(kFile, "Type"), 0u);
    EXPECT_EQ(number(kFile, "Enable"), 1u);
    EXPECT_EQ(text(kFile, "Name"), "Documents");
    // The only root handed out is 1, so the next free root number is 2.
    EXPECT_EQ(number(kFile, "NextRoot"), 2u);
    EXPECT_EQ(EnumRoots(0), std::vector<std::string>{kFile + "\\Roots\\1"});
    EXPECT_EQ(text(kFile + "\\Roots\\1", "Path"), docs);
    EXPECT_EQ(text(kFile + "\\Roots\\1", "Name"), "Document Store 1");
    EXPECT_EQ(text(kCache, "DLL"), "ksd_nsc");
    EXPECT_EQ(number(kCache, "Type"), 7u);
    EXPECT_EQ(number(kCache, "Enable"), 1u);
    EXPECT_EQ(text(kCache, "Name"), "Browser Cache");
    EXPECT_EQ(EnumRoots(7), std::vector<std::string>{kCache + "\\Roots\\1"});
    EXPECT_EQ(text(kCache + "\\Roots\\1", "Name"), "Browser Cache");

    // Each extension listed here must be switched on with the value 1.
    for (const char* extension : {"C", "TXT", "DOC", "WQ1", "PDF", "DOCX", "XLSX", "PPTX", "ODT", "ODS", "ODP", "MD",
                                  "EML", "XML", "JSON", "RST", "TEX", "ORG", "ADOC", "LOG", "CSV", "YAML", "TOML",
                                  "INI", "CONF"})
        EXPECT_EQ(number(kExtensions, extension), 1u) << extension;
    // The value name " No Extension" keeps its leading space; its value is 1 as well.
    EXPECT_EQ(number(kExtensions, " No Extension"), 1u);
    // Counts every value under the extension key by enumerating indexes from 0 until
    // reg_enum_value fails. The total of 52 is more than the 26 names checked above, so adding or
    // dropping any default extension changes this count.
    plat::HKEY key = nullptr;
    ASSERT_EQ(plat::reg_open_key(plat::HKEY_LOCAL_MACHINE, kExtensions, &key), 0u);
    std::uint32_t count = 0;
    std::string name;
    std::uint32_t type = 0;
    std::vector<unsigned char> data;
    while (plat::reg_enum_value(key, count, &name, &type, &data) == 0) ++count;
    plat::reg_close_key(key);
    EXPECT_EQ(count, 31u + 11u + 9u + 1u);
}

// Installs once, changes several choices by hand, then installs again over a different folder to
// see which values a second run keeps and which it resets.
TEST(InstallDefaults, ExistingChoicesAreKept) {
    testsupport::TempHome home;
    const std::string docs = home.path("docs");
    const std::string other = home.path("other");
    std::filesystem::create_directories(docs);
    std::filesystem::create_directories(other);
    std::string problem;
    // Passed without a trailing separator, unlike the fresh-store case.
    ASSERT_EQ(installer::install_defaults(docs, &problem), 0u) << problem;

    ASSERT_TRUE(SetRegValue(KSD_ROOT_KEY, "Language", std::string("DE")));
    ASSERT_TRUE(SetRegValue(KSD_ROOT_KEY, "AppPath", std::string("/old/install")));
    ASSERT_TRUE(SetRegValue(kExtensions.c_str(), "DOC", std::uint32_t{0}));
    ASSERT_TRUE(SetRegValue(kFile.c_str(), "Enable", std::uint32_t{0}));
    ASSERT_TRUE(SetRegValue(kCache.c_str(), "Enable", std::uint32_t{0}));
    const std::string idx = std::string(KSD_ROOT_KEY) + "\\Idx";
    ASSERT_TRUE(SetRegValue(idx.c_str(), "IndexLocation", home.path("mine")));

    // The second run names other as the folder; since the file agent still has exactly one root,
    // pointing at docs, other is not added.
    ASSERT_EQ(installer::install_defaults(other, &problem), 0u) << problem;
    EXPECT_EQ(text(KSD_ROOT_KEY, "Language"), "DE");
    // AppPath is the one changed value that install_defaults overwrites; it always reflects the
    // running installation.
    EXPECT_EQ(text(KSD_ROOT_KEY, "AppPath"), plat::install_dir());
    EXPECT_EQ(number(kExtensions, "DOC"), 0u);
    EXPECT_EQ(number(kFile, "Enable"), 0u);
    EXPECT_EQ(number(kCache, "Enable"), 0u);
    // The browser-cache root is not created a second time.
    EXPECT_EQ(EnumRoots(7).size(), 1u);
    EXPECT_EQ(text(idx, "IndexLocation"), home.path("mine"));
    // The kept index location was only written as a value, yet install_defaults creates its
    // directory.
    EXPECT_TRUE(std::filesystem::is_directory(home.path("mine")));
    EXPECT_EQ(EnumRoots(0).size(), 1u);
    EXPECT_EQ(text(kFile + "\\Roots\\1", "Path"), docs);
}

// Sets up agent types from an older layout, runs the real program, and expects the reserved type
// numbers to be restored while each agent keeps its switches, roots and profiles.
TEST(InstallDefaults, ProgramRepairsAnEarlierInstallationsTypesKeepingItsChoices) {
    testsupport::TempHome home;
    const std::string docs = home.path("docs");
    std::filesystem::create_directories(docs);
    // As an installation made before the types were reserved: the next type
    // 2, an agent added later took 1, a mail agent registered by hand took 5
    // and a browser-cache agent 3, both switched off, each with its root.
    const std::string other = AgentsKeyPath() + "\\Other";
    // With NextType at 2, the reserved types 1 to 7 are taken by the agents below or not yet
    // handed out.
    ASSERT_TRUE(SetRegValue(AgentsKeyPath().c_str(), "NextType", std::uint32_t{2}));
    ASSERT_TRUE(SetRegValue(other.c_str(), "Type", std::uint32_t{1}));
    ASSERT_TRUE(SetRegValue(other.c_str(), "Enable", std::uint32_t{1}));
    ASSERT_TRUE(SetRegValue((other + "\\Roots\\1").c_str(), "Path", std::string("/somewhere")));
    ASSERT_TRUE(SetRegValue(kMail.c_str(), "Type", std::uint32_t{5}));
    ASSERT_TRUE(SetRegValue(kMail.c_str(), "Enable", std::uint32_t{0}));
    ASSERT_TRUE(SetRegValue((kMail + "\\Roots\\MSExchange").c_str(), "Path", std::string("MSExchange")));
    // A profile subkey under the mail agent, which must survive its move to type 1.
    ASSERT_TRUE(SetRegValue((kMail + "\\Profiles\\Maildir").c_str(), "State", std::uint32_t{0}));
    ASSERT_TRUE(SetRegValue(kCache.c_str(), "Type", std::uint32_t{3}));
    ASSERT_TRUE(SetRegValue(kCache.c_str(), "Enable", std::uint32_t{0}));
    ASSERT_TRUE(SetRegValue((kCache + "\\Roots\\1").c_str(), "Name", std::string("My caches")));
    // Runs the installed ksd_setup with docs as its folder argument.
    ASSERT_EQ(run_setup(home, {docs}), 0);

    EXPECT_EQ(number(kMail, "Type"), 1u);
    EXPECT_EQ(number(kMail, "Enable"), 0u);
    EXPECT_EQ(number(kMail + "\\Profiles\\Maildir", "State"), 0u);
    EXPECT_EQ(EnumRoots(1), std::vector<std::string>{kMail + "\\Roots\\MSExchange"});
    EXPECT_EQ(number(kCache, "Type"), 7u);
    EXPECT_EQ(number(kCache, "Enable"), 0u);
    EXPECT_EQ(EnumRoots(7), std::vector<std::string>{kCache + "\\Roots\\1"});
    EXPECT_EQ(text(kCache + "\\Roots\\1", "Name"), "My caches");
    // The agent that held type 1 moves to 8, the first number after the reserved ones, and
    // NextType becomes 9, one past it.
    EXPECT_EQ(number(other, "Type"), 8u);
    EXPECT_EQ(number(other, "Enable"), 1u);
    EXPECT_EQ(text(other + "\\Roots\\1", "Path"), "/somewhere");
    EXPECT_EQ(number(AgentsKeyPath(), "NextType"), 9u);
    // Installing again changes nothing more.
    ASSERT_EQ(run_setup(home, {docs}), 0);
    // The repair is idempotent: a second run leaves the relocated type and NextType as they are.
    EXPECT_EQ(number(other, "Type"), 8u);
    EXPECT_EQ(number(AgentsKeyPath(), "NextType"), 9u);
}

// A missing path and a plain file are both refused as the first root with result 3, and the
// problem text names the path.
TEST(InstallDefaults, ABadFirstRootChangesNothing) {
    testsupport::TempHome home;
    testsupport::write_file(home.path("plain"), "x");
    for (const std::string& root : {home.path("missing"), home.path("plain")}) {
        std::string problem;
        EXPECT_EQ(installer::install_defaults(root, &problem), 3u) << root;
        EXPECT_NE(problem.find(root), std::string::npos) << problem;
    }
    // Not even the root key is created, so the check of the root runs before anything is written.
    EXPECT_EQ(RegKeyExists(KSD_ROOT_KEY), 0);
}

}  // namespace
