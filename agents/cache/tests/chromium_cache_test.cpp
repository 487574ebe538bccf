// Chromium's simple cache through the agent: the profiles of the browsers
// of the family, entry files read by their key and header stream.
#include "cache_agent_fixture.h"
#include "testing_pages.h"

namespace {

using cachetest::chromium_head;
using cachetest::simple_entry;

TEST_F(CacheAgentTest, ChromiumPagesComeOutByTheAddressInTheirKey) {
    const std::string chromium = browsers_.chromium_profile("chromium", "Default");
    const std::string chrome = browsers_.chromium_profile("google-chrome", "Profile 1");
    const std::string html = chromium_head("HTTP/1.1 200", {"content-type:text/html; charset=utf-8"});
    const std::string a = browsers_.add_chromium_entry(
        chromium, simple_entry("1/0/_dk_https://example.org https://example.org https://example.org/lighthouse", html,
                               kLighthousePage));
    const std::string b = browsers_.add_chromium_entry(
        chromium, simple_entry("https://example.org/zipped",
                               chromium_head("HTTP/1.1 200 OK", {"content-type:text/html", "content-encoding:br"}),
                               cachetest::brotli(kLighthousePage), false));
    browsers_.add_chromium_entry(chromium, simple_entry("https://example.org/app.js",
                                                        chromium_head("HTTP/1.1 200", {"content-type:text/javascript"}),
                                                        "var x;"));
    browsers_.add_chromium_entry(chromium, simple_entry("_dk_https://example.org https://example.org", html, "no"));
    const std::string whole = simple_entry("https://example.org/cut", html, kLighthousePage);
    browsers_.add_chromium_entry(chromium, whole.substr(0, whole.size() - 30));
    testsupport::write_file(chromium + "/index", "not an entry");
    testsupport::write_file(chromium + "/0123456789abcdef_1", "stream 2");
    browsers_.add_chromium_entry(chrome, simple_entry("https://example.org/lighthouse", html, kLighthousePage));
    const std::string c = browsers_.add_chromium_entry(
        chrome, simple_entry("https://example.org/notes.txt",
                             chromium_head("HTTP/1.1 200", {"Content-Type: text/plain", "content-encoding: zstd"}),
                             cachetest::zstd("plain notes")));

    std::vector<std::vector<std::string>> fields;
    for (const CacheObjectFields& object : objects()) fields.push_back(object.fields);
    const std::vector<std::vector<std::string>> expected = {
        {a, "https://example.org/lighthouse", "simple", "text/html"},
        {b, "https://example.org/zipped", "simple", "text/html"},
        {c, "https://example.org/notes.txt", "simple", "text/plain"},
    };
    EXPECT_EQ(fields, expected);

    const std::vector<CacheObjectFields> found = objects();
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(contents(found[0].handle), kLighthousePage);
    EXPECT_EQ(contents(found[1].handle, 100), kLighthousePage);
    EXPECT_EQ(contents(found[2].handle), "plain notes");
    EXPECT_EQ(attributes(found[1].handle)[1], "The Lighthouse Keeper \x96 Caf\xE9 & Co");
}

// Firefox's caches come before Chromium's; an address cached by both
// browsers is one object.
TEST_F(CacheAgentTest, AnAddressCachedByBothBrowsersIsOneObject) {
    const std::string firefox = browsers_.firefox_profile("abcd1234.default-release");
    const std::string chromium = browsers_.chromium_profile("chromium", "Default");
    const std::string page = "<title>Both</title>";
    const std::string fromFirefox = browsers_.add_firefox_entry(
        firefox, cachetest::cache2_entry(":https://example.org/both", firefox_head("text/html"), page));
    browsers_.add_chromium_entry(
        chromium, simple_entry("https://example.org/both", chromium_head("HTTP/1.1 200", {"content-type:text/html"}),
                               page));
    const std::vector<CacheObjectFields> found = objects();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].fields[0], fromFirefox);
}

}  // namespace
