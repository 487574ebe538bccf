// Objects of the Linux browsers' caches: content encodings and their limit,
// bodies that do not decode, entries that changed since the walk, pictures,
// reading and seeking, the names the agent reports, icons and running.
#include <unistd.h>

#include <filesystem>

#include "cache_agent_fixture.h"
#include "cache_object.h"
#include "ksd_cmn.h"
#include "platform/icons.h"
#include "testing_pages.h"

namespace {

using cachetest::cache2_entry;

TEST_F(CacheAgentTest, EveryContentEncodingDecodes) {
    const std::string entries = browsers_.firefox_profile("p.default");
    const std::string text = "deflated words " + std::string(5000, 'x');
    struct Case {
        const char* encoding;
        std::string body;
    };
    std::string rawDeflate;
    {
        // "deflate" without its zlib wrapper, as some servers send it.
        const std::string zipped = cachetest::gzip(text);
        rawDeflate = zipped.substr(10, zipped.size() - 18);
    }
    const Case cases[] = {
        {"gzip", cachetest::gzip(text)},
        {"x-gzip", cachetest::gzip(text)},
        {"br", cachetest::brotli(text)},
        {"zstd", cachetest::zstd(text)},
        {"deflate", rawDeflate},
        {"identity", text},
        {"gzip, br", cachetest::brotli(cachetest::gzip(text))},
        {"gzip", cachetest::gzip(text) + std::string(7, '\0')},
    };
    int n = 0;
    for (const Case& c : cases)
        browsers_.add_firefox_entry(
            entries, cache2_entry(":https://example.org/" + std::to_string(n++),
                                  firefox_head("text/plain", std::string("Content-Encoding: ") + c.encoding + "\r\n"),
                                  c.body));
    const std::vector<CacheObjectFields> found = objects();
    ASSERT_EQ(found.size(), std::size(cases));
    for (std::size_t i = 0; i < found.size(); ++i) EXPECT_EQ(contents(found[i].handle), text) << cases[i].encoding;
}

// A body that does not decode, or whose entry is no longer a page of its
// address, costs that object alone: it does not open.
TEST_F(CacheAgentTest, ObjectsThatNoLongerReadDoNotOpen) {
    const std::string entries = browsers_.firefox_profile("p.default");
    const std::string gzipHead = firefox_head("text/html", "Content-Encoding: gzip\r\n");
    const std::string zipped = cachetest::gzip(kLighthousePage);
    browsers_.add_firefox_entry(entries, cache2_entry(":https://example.org/damaged", gzipHead, "not gzip at all"));
    browsers_.add_firefox_entry(entries,
                                cache2_entry(":https://example.org/cut", gzipHead, zipped.substr(0, zipped.size() / 2)));
    browsers_.add_firefox_entry(
        entries, cache2_entry(":https://example.org/unknown", firefox_head("text/html", "Content-Encoding: lzma\r\n"), "x"));
    const std::string rewritten = browsers_.add_firefox_entry(
        entries, cache2_entry(":https://example.org/old", firefox_head("text/html"), kLighthousePage));
    const std::string removed = browsers_.add_firefox_entry(
        entries, cache2_entry(":https://example.org/gone", firefox_head("text/html"), kLighthousePage));
    const std::string good = browsers_.add_firefox_entry(
        entries, cache2_entry(":https://example.org/good", gzipHead, zipped));

    const std::vector<CacheObjectFields> found = objects();
    ASSERT_EQ(found.size(), 6u);
    testsupport::write_file(rewritten, cache2_entry(":https://example.org/other", firefox_head("text/html"), "x"));
    std::filesystem::remove(removed);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(contents(found[i].handle), "<open failed>") << found[i].fields[1];
    EXPECT_EQ(contents(found[5].handle), kLighthousePage);
    EXPECT_EQ(found[5].fields[0], good);
}

TEST_F(CacheAgentTest, DecodedBodiesStopAtTheLimit) {
    const std::string entries = browsers_.firefox_profile("p.default");
    // 80 MiB of text packs into a few dozen kilobytes.
    const std::string huge(80u << 20, 'a');
    browsers_.add_firefox_entry(
        entries, cache2_entry(":https://example.org/bomb", firefox_head("text/plain", "Content-Encoding: zstd\r\n"),
                              cachetest::zstd(huge)));
    const std::vector<CacheObjectFields> found = objects();
    ASSERT_EQ(found.size(), 1u);
    OBJHANDLE object = 0;
    ASSERT_EQ(agent_->read.openObject(&object, agenttest::make_handle(found[0].handle).get()), 0);
    ASSERT_EQ(agent_->read.seekObject(object, 2, 0), 0);
    std::uint32_t size = 0;
    EXPECT_EQ(agent_->read.tellObject(object, &size), 0);
    EXPECT_EQ(size, kMaxBody);
    EXPECT_EQ(agent_->read.closeObject(object), 0);
}

TEST_F(CacheAgentTest, PicturesComeOnlyWhenChosen) {
    const std::string entries = browsers_.firefox_profile("p.default");
    browsers_.add_firefox_entry(entries, cache2_entry(":https://example.org/a.gif", firefox_head("image/gif"), "GIF89a"));
    browsers_.add_firefox_entry(entries, cache2_entry(":https://example.org/b.jpg", firefox_head("image/jpeg"), "\xFF\xD8"));
    browsers_.add_firefox_entry(entries, cache2_entry(":https://example.org/c.html", firefox_head("text/html"), "page"));
    // Without a choice made on the settings page no picture is an object.
    const std::vector<CacheObjectFields> found = objects();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].fields[1], "https://example.org/c.html");
}

TEST_F(CacheAgentTest, ReadingSeekingAndTelling) {
    const std::string entries = browsers_.firefox_profile("p.default");
    browsers_.add_firefox_entry(entries, cache2_entry(":https://example.org/", firefox_head("text/plain"), "0123456789"));
    const std::vector<CacheObjectFields> found = objects();
    ASSERT_EQ(found.size(), 1u);
    OBJHANDLE object = 0;
    ASSERT_EQ(agent_->read.openObject(&object, agenttest::make_handle(found[0].handle).get()), 0);
    unsigned char buffer[4];
    std::uint32_t count = 0;
    std::uint32_t position = 0;
    EXPECT_EQ(agent_->read.seekObject(object, 0, 6), 0);
    EXPECT_EQ(agent_->read.readObject(object, buffer, 4, &count), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), count), "6789");
    EXPECT_EQ(agent_->read.readObject(object, buffer, 4, &count), AGENT_END_OF_DATA);
    EXPECT_EQ(agent_->read.seekObject(object, 2, -3), 0);
    EXPECT_EQ(agent_->read.tellObject(object, &position), 0);
    EXPECT_EQ(position, 7u);
    EXPECT_EQ(agent_->read.seekObject(object, 1, -8), AGENT_READ_FAILED);
    EXPECT_EQ(agent_->read.seekObject(object, 3, 0), AGENT_BAD_HANDLE);
    EXPECT_EQ(agent_->read.getInfoObject(object, 1, nullptr), -1);
    EXPECT_EQ(agent_->read.closeObject(object), 0);
    EXPECT_EQ(agent_->read.readObject(object, buffer, 4, &count), AGENT_BAD_HANDLE);
}

TEST_F(CacheAgentTest, SmallBuffersGiveTheNeededLengthAndTheSameObjectAgain) {
    const std::string entries = browsers_.firefox_profile("p.default");
    for (int i = 0; i < 3; ++i)
        browsers_.add_firefox_entry(
            entries, cache2_entry(":https://example.org/" + std::string(200 * i, 'p'), firefox_head("text/html"), "x"));
    std::vector<std::string> grown;
    for (const CacheObjectFields& object : objects(1)) grown.push_back(object.handle);
    std::vector<std::string> roomy;
    for (const CacheObjectFields& object : objects(4096)) roomy.push_back(object.handle);
    EXPECT_EQ(grown.size(), 3u);
    EXPECT_EQ(grown, roomy);
}

TEST_F(CacheAgentTest, NamesIconsAndHandlesThatAreNotOurs) {
    std::uint32_t needed = 0;
    std::uint32_t count = 0;
    EXPECT_EQ(agent_->getAttributeNames(nullptr, 0, &needed, &count), 122u);
    std::vector<unsigned char> buffer(needed);
    ASSERT_EQ(agent_->getAttributeNames(buffer.data(), needed, &needed, &count), 0u);
    std::vector<std::string> names;
    ASSERT_TRUE(ReadAgentTextBuffer(buffer.data(), needed, count, &names));
    EXPECT_EQ(names, (std::vector<std::string>{"title", "location"}));
    EXPECT_STREQ(agents_->entries[0].name.c_str(), "Browser Cache");

    int small = -1;
    int large = -1;
    const std::string page = std::string("/c/e") + '\0' + "https://x.org/" + '\0' + "cache2" + '\0' + "text/html" + '\0';
    ASSERT_EQ(agent_->getDisplayInfo(agenttest::make_handle(page).get(), &small, &large), 0u);
    EXPECT_EQ(small, large);
    EXPECT_EQ(plat::icon_name(small), plat::mime_type_icon_name("text/html"));
    const std::string cached = std::string("/c/M0ABCDEF.gif") + '\0' + "http://x.org/" + '\0';
    ASSERT_EQ(agent_->getDisplayInfo(agenttest::make_handle(cached).get(), &small, &large), 0u);
    EXPECT_EQ(plat::icon_name(small), plat::mime_icon_name("X.gif"));

    OBJHANDLE object = 0;
    for (const std::string& handle : {std::string("no zero"), std::string("/a") + '\0' + "b" + '\0' + "c" + '\0',
                                      std::string("/a") + '\0' + "b" + '\0' + "zip" + '\0' + "t" + '\0'}) {
        EXPECT_EQ(agent_->read.openObject(&object, agenttest::make_handle(handle).get()), 110);
        EXPECT_EQ(object, AGENT_INVALID_HANDLE);
    }
}

}  // namespace

namespace {

// Running a page hands its address to the browser of the "Browser" setting,
// or to the desktop's opener, as the one argument of a program.
TEST_F(CacheAgentTest, RunningOpensTheAddressInTheBrowser) {
    const std::string record = home_.path("opened");
    setenv("ORVANE_OPENER", FAKE_OPENER, 1);
    setenv("FAKE_OPENER_LOG", record.c_str(), 1);
    auto handle = [](const std::string& address) {
        return agenttest::make_handle(std::string("/c/e") + '\0' + address + '\0' + "cache2" + '\0' + "text/html" + '\0');
    };
    EXPECT_EQ(agent_->runObject(handle("https://example.org/a?b=c&d").get()), 0u);
    EXPECT_EQ(agent_->runObject(agenttest::make_handle(std::string("/c/M1.htm") + '\0' + "ftp://example.org/" + '\0').get()),
              0u);
    for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "-https://x", "https://a b"})
        EXPECT_EQ(agent_->runObject(handle(address).get()), 123u) << address;
    EXPECT_EQ(testsupport::read_file(record), "https://example.org/a?b=c&d\nftp://example.org/\n");

    // The setting's program, by path.
    ASSERT_TRUE(SetRegValue(agent_key().c_str(), "Browser", std::string(FAKE_OPENER)));
    setenv("ORVANE_OPENER", home_.path("no-opener").c_str(), 1);
    Reload();
    EXPECT_EQ(agent_->runObject(handle("http://example.net/").get()), 0u);
    EXPECT_EQ(testsupport::read_file(record), "https://example.org/a?b=c&d\nftp://example.org/\nhttp://example.net/\n");
    setenv("FAKE_OPENER_EXIT", "3", 1);
    EXPECT_EQ(agent_->runObject(handle("http://example.net/").get()), 1155u);
    for (const char* name : {"ORVANE_OPENER", "FAKE_OPENER_LOG", "FAKE_OPENER_EXIT"}) unsetenv(name);
}

}  // namespace
