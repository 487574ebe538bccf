// The road of cached web pages into the index: an installation's settings,
// the browser-cache agent walking the user's browser caches, the worker
// reading each page through the agent, the engine storing its words; found
// again through the bridge's command line.
#include <gtest/gtest.h>

#include <string>

#include "cache_fixtures.h"
#include "program_run.h"
#include "run_fixture.h"

namespace pipeline_test {
namespace {

constexpr const char* kPage =
    "<html><head><title>The Lighthouse Keeper</title></head>"
    "<body><p>The keeper climbed the spiral staircase to the beacon.</p></body></html>";

class IndexCacheTest : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        Install(home_.path("documents"));
    }

    cachetest::BrowserHome browsers_{home_.path("user")};
};

TEST_F(IndexCacheTest, CachedPagesAreFoundByTheirWordsTitleAndAddress) {
    const std::string firefox = browsers_.firefox_profile("abcd1234.default-release");
    const std::string page = browsers_.add_firefox_entry(
        firefox, cachetest::cache2_entry(":https://example.org/lighthouse",
                                         "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Encoding: gzip\r\n",
                                         cachetest::gzip(kPage)));
    browsers_.add_firefox_entry(
        firefox, cachetest::cache2_entry(":https://example.org/notes.txt",
                                         "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n", "sourdough starter notes"));
    const std::string chromium = browsers_.chromium_profile("chromium", "Default");
    const std::string recipe = browsers_.add_chromium_entry(
        chromium,
        cachetest::simple_entry("1/0/_dk_https://example.com https://example.com https://example.com/bread",
                                cachetest::chromium_head("HTTP/1.1 200", {"content-type:text/html", "content-encoding:br"}),
                                cachetest::brotli("<title>Rye Bread</title><p>proofing basket and sourdough</p>")));

    const RunResult result = Run();
    EXPECT_EQ(result.outcome, RunOutcome::used);
    EXPECT_EQ(result.objects, 3u);

    const std::vector<Found> found = Search("ksda: xx7 and beacon");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].agentType, 7u);
    EXPECT_EQ(found[0].title, "The Lighthouse Keeper");
    EXPECT_EQ(found[0].location, page + ";https://example.org/lighthouse");
    EXPECT_EQ(Search("title: lighthouse").size(), 1u);
    const std::vector<Found> bread = Search("proofing");
    ASSERT_EQ(bread.size(), 1u);
    EXPECT_EQ(bread[0].title, "Rye Bread");
    EXPECT_EQ(bread[0].location, recipe + ";https://example.com/bread");
    EXPECT_EQ(Search("sourdough").size(), 2u);

    const testsupport::ProgramOutcome query = testsupport::run_program(
        testsupport::app_dir() + "/ksd_query", {"ksd_query", "--what", "cache", "staircase"}, home_.dir());
    EXPECT_EQ(query.code, 0) << query.err;
    EXPECT_NE(query.out.find("The Lighthouse Keeper"), std::string::npos) << query.out;
    EXPECT_NE(query.out.find("https://example.org/lighthouse"), std::string::npos) << query.out;
    const testsupport::ProgramOutcome docs = testsupport::run_program(
        testsupport::app_dir() + "/ksd_query", {"ksd_query", "--what", "docs", "staircase"}, home_.dir());
    EXPECT_EQ(docs.code, 1) << docs.out;
}

}  // namespace
}  // namespace pipeline_test
