// Firefox's disk cache through the agent: profiles found through
// profiles.ini, entries walked and read, bodies decoded, titles taken.
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>

#include "cache_agent_fixture.h"
#include "testing_pages.h"

namespace {

using cachetest::cache2_entry;

TEST_F(CacheAgentTest, FirefoxPagesOfEveryProfileComeOutOncePerAddress) {
    const std::string first = browsers_.firefox_profile("abcd1234.default-release");
    const std::string second = browsers_.firefox_profile("wxyz9876.work");
    const std::string page = kLighthousePage;
    const std::string html = firefox_head("text/html; charset=utf-8");
    const std::string a = browsers_.add_firefox_entry(first, cache2_entry(":https://example.org/lighthouse", html, page));
    const std::string b = browsers_.add_firefox_entry(
        first, cache2_entry("a,:https://example.org/zipped", firefox_head("text/html", "Content-Encoding: gzip\r\n"),
                            cachetest::gzip(page)));
    browsers_.add_firefox_entry(first, cache2_entry(":https://example.org/style.css", firefox_head("text/css"), "p {}"));
    browsers_.add_firefox_entry(
        first, cache2_entry(":https://example.org/missing", "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\n", page));
    browsers_.add_firefox_entry(first, cache2_entry("predictor::https://example.org/", html, page));
    const std::string whole = cache2_entry(":https://example.org/cut", html, page);
    browsers_.add_firefox_entry(first, whole.substr(0, whole.size() - 10));
    browsers_.add_firefox_entry(first, cache2_entry(":https://example.org/logo.png", firefox_head("image/png"), "PNG"));
    const std::string c = browsers_.add_firefox_entry(
        first, cache2_entry("O^partitionKey=%28https%2Cexample.com%29,:http://example.com/notes.txt",
                            firefox_head("text/plain"), "plain notes", 1));
    const std::string d = browsers_.add_firefox_entry(
        first, cache2_entry(":https://example.org/paper.pdf", firefox_head("application/pdf"), "%PDF-1.4 ...", 2));
    browsers_.add_firefox_entry(second, cache2_entry(":https://example.org/lighthouse", html, page));
    const std::string e =
        browsers_.add_firefox_entry(second, cache2_entry(":https://example.net/", html, "<title>Net</title>"));

    const std::vector<CacheObjectFields> found = objects(16);
    std::vector<std::vector<std::string>> fields;
    for (const CacheObjectFields& object : found) fields.push_back(object.fields);
    const std::vector<std::vector<std::string>> expected = {
        {a, "https://example.org/lighthouse", "cache2", "text/html"},
        {b, "https://example.org/zipped", "cache2", "text/html"},
        {c, "http://example.com/notes.txt", "cache2", "text/plain"},
        {d, "https://example.org/paper.pdf", "cache2", "application/pdf"},
        {e, "https://example.net/", "cache2", "text/html"},
    };
    EXPECT_EQ(fields, expected);
}

TEST_F(CacheAgentTest, FirefoxPagesReadAsTheirBodyWithTitleLocationAndDate) {
    const std::string entries = browsers_.firefox_profile("abcd1234.default-release");
    const std::string path = browsers_.add_firefox_entry(
        entries, cache2_entry(":https://example.org/lighthouse", firefox_head("text/html; charset=utf-8"),
                              kLighthousePage, 3, {"alt-data", "", "net-response-time-onstart", "12"}));
    struct utimbuf when {1715000000, 1715000000};
    ASSERT_EQ(utime(path.c_str(), &when), 0);

    const std::vector<CacheObjectFields> found = objects();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(contents(found[0].handle, 7), kLighthousePage);
    std::int32_t date = 0;
    EXPECT_EQ(attributes(found[0].handle, &date),
              (std::vector<std::string>{"title", "The Lighthouse Keeper \x96 Caf\xE9 & Co", "location",
                                        path + ";https://example.org/lighthouse"}));
    EXPECT_EQ(date, 1715000000);
}

// Profiles of the classic folder and of the XDG configuration folder,
// relative or not; a profile's preferences may move its cache (user.js over
// prefs.js).
TEST_F(CacheAgentTest, FirefoxCachesAreFoundThroughTheProfilesAndTheirPreferences) {
    const std::string user = browsers_.dir();
    const std::string elsewhere = home_.path("elsewhere");
    const std::string absolute = home_.path("absolute-profile");
    testsupport::write_file(user + "/.mozilla/firefox/profiles.ini",
                            "[Install4F96D1932A9F858E]\nDefault=moved.default\n\n"
                            "[Profile0]\nName=moved\nIsRelative=1\nPath=moved.default\n\n"
                            "[Profile1]\nName=absolute\nIsRelative=0\nPath=" + absolute + "\n");
    testsupport::write_file(user + "/.mozilla/firefox/moved.default/prefs.js",
                            "user_pref(\"browser.cache.disk.parent_directory\", \"/ignored\");\n");
    testsupport::write_file(user + "/.mozilla/firefox/moved.default/user.js",
                            "user_pref(\"browser.cache.disk.parent_directory\", \"" + elsewhere + "\");\n");
    testsupport::write_file(user + "/.config/mozilla/firefox/profiles.ini",
                            "[Profile0]\nName=new\nIsRelative=1\nPath=Profiles/new.default\n");
    const std::string html = firefox_head("text/html");
    const std::string moved = browsers_.add_firefox_entry(
        elsewhere + "/cache2/entries", cache2_entry(":https://example.org/moved", html, "m"));
    const std::string own = browsers_.add_firefox_entry(
        absolute + "/cache2/entries", cache2_entry(":https://example.org/own", html, "o"));
    const std::string xdg = browsers_.add_firefox_entry(
        browsers_.cache_dir() + "/mozilla/firefox/Profiles/new.default/cache2/entries",
        cache2_entry(":https://example.org/xdg", html, "x"));
    // Not a profile's cache: not walked.
    browsers_.add_firefox_entry(browsers_.cache_dir() + "/mozilla/firefox/moved.default/cache2/entries",
                                cache2_entry(":https://example.org/stale", html, "s"));

    std::vector<std::string> paths;
    for (const CacheObjectFields& object : objects()) paths.push_back(object.fields[0]);
    EXPECT_EQ(paths, (std::vector<std::string>{moved, own, xdg}));
}

}  // namespace
