// The cache index file ("fat.db") and its browser's settings: finding the
// cache directory, the page walk with its entry checks, the file types, the
// duplicate ring, titles and the object records.
#include <ctime>
#include <filesystem>
#include <fstream>

#include "cache_agent_fixture.h"
#include "ksd_cmn.h"
#include "navigator_cache.h"

namespace {

using cachetest::FatRecord;

constexpr const char* kBrowserKey = "Software\\Netscape\\Netscape Navigator";
constexpr std::uint32_t kPage = 4096;

// A record of the index: its address and name in a 200-byte stretch of its page.
FatRecord record(std::size_t slot, const std::string& name, const std::string& address) {
    const auto base = static_cast<std::uint16_t>(300 + 200 * slot);
    return {base, static_cast<std::uint16_t>(base + 120), name, address};
}

class NavigatorCacheTest : public CacheAgentTest {
protected:
    // A browser of version 4 whose current user's profile sets its cache
    // directory in prefs.js, as the browser writes it.
    std::string MakeProfile() {
        const std::string profile = home_.path("netscape/users/me");
        const std::string cache = profile + "/cache";
        std::filesystem::create_directories(cache);
        EXPECT_TRUE(SetRegValue(kBrowserKey, "CurrentVersion", std::string("4.5 (en)")));
        EXPECT_TRUE(SetRegValue((std::string(kBrowserKey) + "\\users").c_str(), "CurrentUser", std::string("me")));
        EXPECT_TRUE(SetRegValue((std::string(kBrowserKey) + "\\users\\me").c_str(), "DirRoot", profile));
        testsupport::write_file(profile + "/prefs.js", "// Netscape User Preferences\n"
                                                       "user_pref(\"browser.cache.directory\", \"" + cache + "\");\n");
        return cache;
    }

    void AddPage(const std::string& cache, const std::string& name, const std::string& content) {
        testsupport::write_file(cache + "/" + name, content);
    }
};

TEST(PrefsCacheDirectory, IsReadByTheBrowsersRules) {
    testsupport::TempHome home;
    struct Case {
        std::string line;
        std::string lowered;
    };
    // A line is read in pieces of 131 characters; a later line setting the
    // directory again is not read.
    const Case cases[] = {
        {"user_pref(\"browser.cache.directory\", \"C:\\\\Netscape\\\\Users\\\\me\\\\cache\");", "c:\\netscape\\users\\me\\cache"},
        {"user_pref(\"Browser.Cache.Directory\", \"/Home/Me/Cache\");", "/home/me/cache"},
        {"user_pref(\"browser.cache.directory\", \"ab\");", ""},
        {"user_pref(\"browser.cache.directory\", \"" + std::string(200, 'x') + "\");", std::string(93, 'x')},
        {"user_pref(\"browser.cache.disk_cache_size\", 7680);", "/later"},
        {std::string(115, ' ') + "user_pref(\"browser.cache.directory\", \"/far/right\");", "/later"},
    };
    for (const Case& c : cases) {
        const std::string prefs = home.path("prefs.js");
        testsupport::write_file(prefs, "// prefs\n" + c.line + "\nuser_pref(\"browser.cache.directory\", \"/later\");\n");
        EXPECT_EQ(prefs_cache_directory(prefs).lowered, c.lowered) << c.line;
    }
    testsupport::write_file(home.path("prefs.js"), "user_pref(\"browser.cache.directory\", \"/Home/Me/Cache\");\n");
    EXPECT_EQ(prefs_cache_directory(home.path("prefs.js")).asWritten, "/Home/Me/Cache");
}

TEST_F(NavigatorCacheTest, TheDirectoryComesFromTheProfileOrTheAgentsSetting) {
    const std::string cache = MakeProfile();
    const std::string agentCache = home_.path("agent-cache");
    std::filesystem::create_directories(agentCache);
    ASSERT_TRUE(SetRegValue(agent_key().c_str(), "Cache", agentCache));
    const std::string profile = home_.path("netscape/users/me");

    // The profile's directory counts only while it holds the index.
    EXPECT_EQ(find_navigator_cache(agent_key(), AgentLog()), "");
    testsupport::write_file(cache + "/fat.db", "");
    EXPECT_EQ(find_navigator_cache(agent_key(), AgentLog()), cache);
    // Without prefs.js: the profile's "Cache".
    std::filesystem::remove(profile + "/prefs.js");
    testsupport::write_file(profile + "/Cache/fat.db", "");
    EXPECT_EQ(find_navigator_cache(agent_key(), AgentLog()), profile + "/Cache");
    // Version 3 keeps no profiles: the agent's own setting.
    ASSERT_TRUE(SetRegValue(kBrowserKey, "CurrentVersion", std::string("3.01")));
    EXPECT_EQ(find_navigator_cache(agent_key(), AgentLog()), agentCache);
    // No current user: no directory.
    ASSERT_TRUE(SetRegValue(kBrowserKey, "CurrentVersion", std::string("4.5")));
    ASSERT_TRUE(SetRegValue((std::string(kBrowserKey) + "\\users").c_str(), "CurrentUser", std::string("nobody")));
    EXPECT_EQ(find_navigator_cache(agent_key(), AgentLog()), "");
}

TEST_F(NavigatorCacheTest, ThePageWalkHandsOutTheAcceptedEntries) {
    const std::string cache = MakeProfile();
    const std::vector<std::vector<FatRecord>> pages = {
        {
            record(0, "M0AAAAAA.htm", "http://example.org/first"),
            record(1, "N0BBBBBB.htm", "http://example.org/not-m"),
            record(2, "m0CCCCCC.TXT", "FTP://files.example.org/readme"),
            record(3, "M0DDDDDD.htm", "https://example.org/secure"),
            {3, 300, "M0EEEEEE.htm", ""},        // A inside the entry table
            {300, 4096, "", ""},                // B at the page's end
            record(4, "M0FFFFFF.gif", "http://example.org/logo.gif"),
            record(5, "m0FFFFFF.gif", "http://example.org/logo2.gif"),
        },
        std::vector<FatRecord>(65, record(0, "M0GGGGGG.htm", "http://example.org/passed-over")),
        {
            record(0, "MZAAAAAA.html", "http://example.org/long-extension"),
            record(1, "m0AAAAAA.htm", "http://example.org/first-again"),
            record(2, "M0CCCCCC.htm", "http://example.org/other-extension"),
            record(3, "M9HHHHHH.jpg", "http://example.org/photo.jpg"),
        },
    };
    testsupport::write_file(cache + "/fat.db", cachetest::fat_index(kPage, pages));
    Reload();

    std::vector<std::vector<std::string>> fields;
    for (const CacheObjectFields& object : objects()) fields.push_back(object.fields);
    const std::vector<std::vector<std::string>> expected = {
        {cache + "/M0AAAAAA.htm", "http://example.org/first"},
        {cache + "/m0CCCCCC.TXT", "FTP://files.example.org/readme"},
        {cache + "/M0FFFFFF.gif", "http://example.org/logo.gif"},
        {cache + "/m0FFFFFF.gif", "http://example.org/logo2.gif"},
        {cache + "/MZAAAAAA.html", "http://example.org/long-extension"},
        {cache + "/M9HHHHHH.jpg", "http://example.org/photo.jpg"},
    };
    EXPECT_EQ(fields, expected);
}

TEST_F(NavigatorCacheTest, CachedFilesReadWithTheirTitleLocationAndTodaysDate) {
    const std::string cache = MakeProfile();
    const std::string spanning = std::string(505, ' ') + "<TITLE>Across Pieces</title>";
    const std::string longTitle = "<title>" + std::string(100, 'T') + "</title>";
    const std::string lineBreaks = "<title>Two\r\nLines\tand a tab</title>";
    const std::string late = std::string(16380, ' ') + "<title>Too Late</title>";
    AddPage(cache, "M0000001.htm", spanning);
    AddPage(cache, "M0000002.htm", longTitle);
    AddPage(cache, "M0000003.htm", lineBreaks);
    AddPage(cache, "M0000004.htm", late);
    AddPage(cache, "M0000005.gif", "GIF89a<title>not read</title>");
    AddPage(cache, "M0000006.jpg", "\xFF\xD8\xFF");
    std::vector<FatRecord> page;
    for (int i = 0; i < 6; ++i) {
        const char* names[] = {"M0000001.htm", "M0000002.htm", "M0000003.htm", "M0000004.htm", "M0000005.gif",
                               "M0000006.jpg"};
        page.push_back(record(static_cast<std::size_t>(i), names[i], "http://example.org/" + std::to_string(i)));
    }
    testsupport::write_file(cache + "/fat.db", cachetest::fat_index(kPage, {page}));
    Reload();

    const std::vector<CacheObjectFields> found = objects();
    ASSERT_EQ(found.size(), 6u);
    const std::string titles[] = {"Across Pieces", std::string(80, 'T'), "TwoLinesand a tab", "", "GIF", "JPG"};
    for (std::size_t i = 0; i < found.size(); ++i) {
        const std::time_t before = std::time(nullptr);
        std::int32_t date = 0;
        const std::vector<std::string> texts = attributes(found[i].handle, &date);
        ASSERT_EQ(texts.size(), 4u);
        EXPECT_EQ(texts[0], "title");
        EXPECT_EQ(texts[1], titles[i]) << i;
        EXPECT_EQ(texts[3], found[i].fields[0] + ";" + found[i].fields[1]);
        EXPECT_GE(date, before);
        EXPECT_LE(date, std::time(nullptr));
    }
    EXPECT_EQ(contents(found[0].handle, 3), spanning);
}

TEST_F(NavigatorCacheTest, LongHandlesAndVanishedFilesDoNotOpen) {
    const std::string cache = MakeProfile();
    AddPage(cache, "M0000001.htm", "page");
    const std::string address = "http://example.org/";
    const std::string path = cache + "/M0000001.htm";
    EXPECT_EQ(contents(path + '\0' + address + '\0'), "page");
    const std::string deep = home_.path(std::string(150, 'd'));
    testsupport::write_file(deep + "/M0000001.htm", "page");
    EXPECT_EQ(contents(deep + "/M0000001.htm" + '\0' + address + '\0'), "<open failed>");
    EXPECT_EQ(contents(path + '\0' + address + std::string(300, 'a') + '\0'), "<open failed>");
    EXPECT_EQ(contents(cache + "/M0000009.htm" + '\0' + address + '\0'), "<open failed>");
}

}  // namespace
