// The file agent's walk of its roots: which files come out, once each, and
// the enumeration entries' results and buffer protocol.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "cache_fixtures.h"
#include "file_agent_fixture.h"
#include "ksd_cmn.h"

namespace {

namespace fs = std::filesystem;

class EnumerationTest : public FileAgentTest {
protected:
    void SetUp() override {
        FileAgentTest::SetUp();
        root_ = home_.path("root");
        for (const char* file : {"a.txt", "b.DOC", "c.xyz", "noext", ".hidden.txt", "sub/d.txt", "sub/excl.txt",
                                 "sub/skipdir/e.txt", "old.files/readme", "old.files/f.txt", "index/i.txt",
                                 "search/s.txt", "up/u.txt", ".config/c.txt", ".notes/n.txt", ".notes/.git/g.txt"})
            testsupport::write_file(root_ + "/" + file, file);
        ASSERT_EQ(mkfifo((root_ + "/fifo.txt").c_str(), 0600), 0);
        fs::create_symlink("a.txt", root_ + "/link.txt");
        fs::create_symlink("missing.txt", root_ + "/dangling.txt");
        fs::create_directory_symlink(".", root_ + "/loop");   // a cycle through the root
        fs::create_directory_symlink("..", root_ + "/up/back");  // and one further down
        rootKey_ = add_root(root_);
        ASSERT_TRUE(SetRegValue((rootKey_ + "\\Exclude").c_str(), "0", root_ + "/sub/excl.txt"));
        ASSERT_TRUE(SetRegValue((rootKey_ + "\\Exclude").c_str(), "any name", root_ + "/sub/skipdir/"));
        const std::string idx = std::string(KSD_ROOT_KEY) + "\\Idx";
        ASSERT_TRUE(SetRegValue(idx.c_str(), "IndexLocation", root_ + "/index"));
        ASSERT_TRUE(SetRegValue(idx.c_str(), "SearchLocation", root_ + "/search"));
    }

    // Paths relative to the root, in the order they came.
    std::vector<std::string> walk(std::uint32_t initial = 256) {
        std::vector<std::string> relative;
        for (const std::string& path : enumerate(rootKey_, initial)) {
            EXPECT_EQ(path.rfind(root_ + "/", 0), 0u) << path;
            relative.push_back(path.substr(root_.size() + 1));
        }
        return relative;
    }

    static std::set<std::string> as_set(const std::vector<std::string>& paths) {
        return {paths.begin(), paths.end()};
    }

    std::string root_;
    std::string rootKey_;
};

TEST_F(EnumerationTest, SettingsDecideWhichFilesComeOut) {
    struct Case {
        const char* name;
        std::vector<std::string> extensions;
        std::uint32_t indexAll, showHidden;
        std::set<std::string> expected;
    };
    const Case cases[] = {
        {"types", {"TXT", "doc"}, 0, 0, {"a.txt", "b.DOC", "link.txt", "sub/d.txt", "old.files/f.txt", "up/u.txt"}},
        // A dot in a directory name is no extension of the files in it.
        {"no extension", {" No Extension"}, 0, 0, {"noext", "old.files/readme"}},
        // Hidden files and folders join; a FIFO never does, a dangling link fails to open.
        {"hidden", {"TXT"}, 0, 1,
         {"a.txt", ".hidden.txt", "link.txt", "sub/d.txt", "old.files/f.txt", "up/u.txt", ".config/c.txt",
          ".notes/n.txt", ".notes/.git/g.txt"}},
        // Every type, and file-level exclusions no longer count; excluded
        // and index directories stay out.
        {"all", {}, 1, 0,
         {"a.txt", "b.DOC", "c.xyz", "noext", "link.txt", "sub/d.txt", "sub/excl.txt", "old.files/readme",
          "old.files/f.txt", "up/u.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(plat::reg_delete_key(plat::HKEY_LOCAL_MACHINE, agent_key() + "\\IndexedExtensions") <= 2, true);
        set_extensions(c.extensions);
        set_flag("IndexAll", c.indexAll);
        set_flag("ShowHiddenFiles", c.showHidden);
        const std::vector<std::string> found = walk();
        EXPECT_EQ(found.size(), as_set(found).size()) << "a file came twice";
        EXPECT_EQ(as_set(found), c.expected);
    }
}

// While hidden files are not shown, a hidden folder is walked only as the
// root or when the settings page named it under "Include"; its own hidden
// folders need naming too.
TEST_F(EnumerationTest, HiddenFoldersAreWalkedOnlyWhenShownOrChosen) {
    set_extensions({"TXT"});
    ASSERT_TRUE(SetRegValue((rootKey_ + "\\Include").c_str(), "0", root_ + "/.notes"));
    const std::set<std::string> found = as_set(walk());
    EXPECT_EQ(found.count(".notes/n.txt"), 1u);
    EXPECT_EQ(found.count(".notes/.git/g.txt"), 0u);
    EXPECT_EQ(found.count(".config/c.txt"), 0u);
    EXPECT_EQ(found.count("a.txt"), 1u);
    EXPECT_EQ(enumerate(add_root(root_ + "/.config")), std::vector<std::string>{root_ + "/.config/c.txt"});
}

TEST_F(EnumerationTest, FilesOfOneDirectoryComeTogether) {
    set_flag("IndexAll", 1);
    const std::vector<std::string> found = walk();
    std::vector<std::string> directories;
    for (const std::string& path : found) {
        const std::string dir = fs::path(path).parent_path().string();
        if (directories.empty() || directories.back() != dir) directories.push_back(dir);
    }
    EXPECT_EQ(directories.size(), as_set(directories).size());
}

TEST_F(EnumerationTest, UnreadableFilesAreSkipped) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    set_extensions({"TXT"});
    testsupport::write_file(root_ + "/locked.txt", "x");
    ASSERT_EQ(chmod((root_ + "/locked.txt").c_str(), 0), 0);
    EXPECT_EQ(as_set(walk()).count("locked.txt"), 0u);
}

TEST_F(EnumerationTest, SmallBuffersGiveTheNeededLengthAndTheSameFileAgain) {
    set_extensions({"TXT", "DOC"});
    const std::vector<std::string> roomy = walk();
    // Every call starts with one byte: each object first answers 122.
    EXPECT_EQ(walk(1), roomy);

    std::vector<unsigned char> storage(sizeof(OBJECT_HANDLE) + 20);
    auto* object = reinterpret_cast<OBJECT_HANDLE*>(storage.data());
    object->length = 4096;
    std::vector<unsigned char> big(sizeof(OBJECT_HANDLE) + 4096);
    auto* large = reinterpret_cast<OBJECT_HANDLE*>(big.data());
    large->length = 4096;
    FINDHANDLE find = 0;
    ASSERT_EQ(agent_->findFirstObjectHandle(rootKey_.c_str(), &find, large), 0u);
    const std::string first(reinterpret_cast<const char*>(large->data));
    object->length = 20;
    ASSERT_EQ(agent_->findNextObjectHandle(find, object), 122u);
    const std::uint32_t needed = object->length;
    large->length = 4096;
    ASSERT_EQ(agent_->findNextObjectHandle(find, large), 0u);
    const std::string second(reinterpret_cast<const char*>(large->data));
    EXPECT_EQ(needed, second.size() + 1);
    EXPECT_EQ(large->length, needed);
    large->length = 4096;
    ASSERT_EQ(agent_->findNextObjectHandle(find, large), 0u);
    EXPECT_EQ(root_ + "/" + roomy.at(2), reinterpret_cast<const char*>(large->data));
    EXPECT_EQ(root_ + "/" + roomy.at(1), second);
    EXPECT_EQ(agent_->closeFindObjectHandle(find), 0u);
}

TEST_F(EnumerationTest, HandlesAreChecked) {
    set_extensions({"TXT"});
    std::vector<unsigned char> storage(sizeof(OBJECT_HANDLE) + 4096);
    auto* object = reinterpret_cast<OBJECT_HANDLE*>(storage.data());
    object->length = 4096;
    FINDHANDLE find = 0;
    ASSERT_EQ(agent_->findFirstObjectHandle(rootKey_.c_str(), &find, object), 0u);
    object->length = 4096;
    EXPECT_EQ(agent_->findNextObjectHandle(find + 1, object), 6u);
    EXPECT_EQ(agent_->findNextObjectHandle(AGENT_INVALID_HANDLE, object), 6u);
    EXPECT_EQ(agent_->closeFindObjectHandle(12345), 6u);
    EXPECT_EQ(agent_->closeFindObjectHandle(find), 0u);
    EXPECT_EQ(agent_->closeFindObjectHandle(find), 6u);
    EXPECT_EQ(agent_->findNextObjectHandle(find, object), 6u);
}

TEST_F(EnumerationTest, UnreachableOrEmptyRootsHaveNothing) {
    set_extensions({"TXT"});
    fs::create_directories(home_.path("empty"));
    // 3: the root cannot be reached (the run must not go on without it);
    // 18: it is there and has nothing to index.
    const std::pair<std::string, std::uint32_t> cases[] = {
        {home_.path("missing"), 3}, {root_ + "/a.txt", 3}, {std::string(), 3}, {home_.path("empty"), 18}};
    for (const auto& [path, result] : cases) {
        std::vector<unsigned char> storage(sizeof(OBJECT_HANDLE) + 4096);
        auto* object = reinterpret_cast<OBJECT_HANDLE*>(storage.data());
        object->length = 4096;
        FINDHANDLE find = 0;
        EXPECT_EQ(agent_->findFirstObjectHandle(add_root(path).c_str(), &find, object), result) << path;
        EXPECT_EQ(find, AGENT_INVALID_HANDLE);
    }
}

TEST_F(EnumerationTest, ExcludedDirectoriesAreReachedOnlyThroughOtherRoots) {
    set_extensions({"TXT"});
    const std::vector<std::string> throughSkipdir = enumerate(add_root(root_ + "/sub/skipdir"));
    EXPECT_EQ(throughSkipdir, std::vector<std::string>{root_ + "/sub/skipdir/e.txt"});
}

TEST_F(EnumerationTest, AttachmentDirectoryIsAddedToEveryRootWhenEnabled) {
    set_extensions({"TXT"});
    const std::string attach = home_.path("attach");
    testsupport::write_file(attach + "/mail.txt", "x");
    set_flag("Attachments", 1);
    ASSERT_TRUE(SetRegValue(agent_key().c_str(), "EudAttachPath", attach));
    const std::string eudora = AgentsKeyPath() + "\\MHEudora";

    ASSERT_TRUE(SetRegValue(eudora.c_str(), "Enable", std::uint32_t{0}));
    EXPECT_EQ(as_set(walk()).count("../attach/mail.txt"), 0u);
    ASSERT_TRUE(SetRegValue(eudora.c_str(), "Enable", std::uint32_t{1}));
    std::vector<std::string> found = enumerate(rootKey_);
    EXPECT_EQ(std::count(found.begin(), found.end(), attach + "/mail.txt"), 1);
    EXPECT_EQ(std::count(found.begin(), found.end(), root_ + "/a.txt"), 1);
}

TEST_F(EnumerationTest, BrowserCacheAndInstallationFilesStayOut) {
    set_extensions({"TXT", "HTML"});
    for (const char* file : {"cache/page.txt", "app/tips.html", "app/Copyright.html", "app/other.html",
                             "app/Custom/ksdtemp.txt"})
        testsupport::write_file(root_ + "/" + file, "x");
    ASSERT_TRUE(SetRegValue(KSD_ROOT_KEY, "AppPath", root_ + "/app"));
    const std::string cache = AgentsKeyPath() + "\\NSCache";
    ASSERT_TRUE(SetRegValue(cache.c_str(), "Cache", root_ + "/cache"));

    ASSERT_TRUE(SetRegValue(cache.c_str(), "Enable", std::uint32_t{1}));
    std::set<std::string> found = as_set(walk());
    EXPECT_EQ(found.count("cache/page.txt"), 0u);
    EXPECT_EQ(found.count("app/other.html"), 1u);
    EXPECT_EQ(found.count("app/tips.html"), 0u);
    EXPECT_EQ(found.count("app/Copyright.html"), 0u);
    EXPECT_EQ(found.count("app/Custom/ksdtemp.txt"), 0u);

    ASSERT_TRUE(SetRegValue(cache.c_str(), "Enable", std::uint32_t{0}));
    EXPECT_EQ(as_set(walk()).count("cache/page.txt"), 1u);
}

// The Linux browsers' cache folders are the cache agent's too.
TEST_F(EnumerationTest, BrowserCacheFoldersStayOutWhileTheCacheAgentIsEnabled) {
    cachetest::BrowserHome browsers(root_ + "/user");
    const std::string firefox = browsers.firefox_profile("p.default");
    const std::string chromium = browsers.chromium_profile("chromium", "Default");
    const std::string entry = browsers.add_firefox_entry(firefox, "x");
    const std::string simple = browsers.add_chromium_entry(chromium, "x");
    testsupport::write_file(root_ + "/user/.cache/mozilla/firefox/p.default/startupCache/kept", "x");
    set_flag("IndexAll", 1);
    set_flag("ShowHiddenFiles", 1);
    const std::string cache = AgentsKeyPath() + "\\NSCache";
    for (std::uint32_t enabled : {1u, 0u}) {
        ASSERT_TRUE(SetRegValue(cache.c_str(), "Enable", enabled));
        const std::vector<std::string> found = enumerate(rootKey_);
        EXPECT_EQ(std::count(found.begin(), found.end(), entry), enabled ? 0 : 1);
        EXPECT_EQ(std::count(found.begin(), found.end(), simple), enabled ? 0 : 1);
        EXPECT_EQ(std::count(found.begin(), found.end(), root_ + "/user/.cache/mozilla/firefox/p.default/startupCache/kept"), 1);
    }
}

TEST_F(EnumerationTest, TrashIsNeverWalked) {
    set_extensions({"TXT"});
    setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
    testsupport::write_file(root_ + "/data/Trash/files/gone.txt", "x");
    const std::set<std::string> found = as_set(walk());
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(found.count("data/Trash/files/gone.txt"), 0u);
    EXPECT_EQ(found.count("a.txt"), 1u);
}

TEST_F(EnumerationTest, TheComputerRootStandsForEveryDrive) {
    set_flag("IndexAll", 1);
    std::vector<unsigned char> storage(sizeof(OBJECT_HANDLE) + 4096);
    auto* object = reinterpret_cast<OBJECT_HANDLE*>(storage.data());
    object->length = 4096;
    FINDHANDLE find = 0;
    ASSERT_EQ(agent_->findFirstObjectHandle(add_root("cOMPUTER").c_str(), &find, object), 0u);
    EXPECT_EQ(object->data[0], '/');
    EXPECT_EQ(agent_->closeFindObjectHandle(find), 0u);
}

}  // namespace
