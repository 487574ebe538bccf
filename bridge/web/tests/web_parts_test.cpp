// The server's parts without a server: result numbers, the page's answer
// lines, browser sessions, the access checks and the address file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "browser_sessions.h"
#include "page_answer.h"
#include "result_ids.h"
#include "temp_home.h"
#include "web_access.h"

namespace {

// ResultIds(2) holds two objects at a time. Remembering "0:aa" again hands back its old number and
// makes it the most recent, so "0:cc" pushes out "0:bb", the one returned longest ago. Find(0)
// finds nothing, and a forgotten object that comes back gets a fresh number, not b.
TEST(ResultIds, OneNumberPerObjectAndTheLeastRecentlyReturnedIsForgotten) {
    ResultIds ids(2);
    const std::uint64_t a = ids.Remember("0:aa");
    const std::uint64_t b = ids.Remember("0:bb");
    EXPECT_NE(a, b);
    EXPECT_EQ(ids.Remember("0:aa"), a);  // "0:aa" is now the most recent
    const std::uint64_t c = ids.Remember("0:cc");
    EXPECT_EQ(ids.Find(a), "0:aa");
    EXPECT_EQ(ids.Find(b), std::nullopt);
    EXPECT_EQ(ids.Find(c), "0:cc");
    EXPECT_EQ(ids.Find(0), std::nullopt);
    EXPECT_NE(ids.Remember("0:bb"), b);  // numbers are never given twice
}

// PageAnswer rewrites the bridge's lines for the page. Single-byte characters become their
// two-byte UTF-8 form. Each objectidlen/objectid pair is dropped and replaced by one id= line
// whose number comes from ids. Every other line passes through in order, blank record ends
// included.
TEST(PageAnswer, ObjectStringsBecomeNumbersAndTextsUtf8) {
    ResultIds ids(10);
    const std::string bridge =
        "docs=1 2 2\nterm=y 2 caf\xe9\ntitle=Caf\xe9 notes\nlocation=/d/a\nobjectidlen=5\nobjectid=4:abc\n\n"
        "title=Tea\nobjectidlen=5\nobjectid=4:def\n\n";
    const std::string answer = PageAnswer(bridge, ids);
    // Remember on an object that is already held returns its number, so these calls read back the
    // numbers PageAnswer gave without adding entries.
    const std::uint64_t first = ids.Remember("4:abc");
    const std::uint64_t second = ids.Remember("4:def");
    EXPECT_EQ(answer, "docs=1 2 2\nterm=y 2 caf\xc3\xa9\ntitle=Caf\xc3\xa9 notes\nlocation=/d/a\nid=" +
                          std::to_string(first) + "\n\ntitle=Tea\nid=" + std::to_string(second) + "\n\n");
    EXPECT_EQ(answer.find("objectid"), std::string::npos);
    // An error line has no line end, and stays as the bridge wrote it.
    EXPECT_EQ(PageAnswer("error=-536608232", ids), "error=-536608232");
}

// The callback is told true on every open and false on every close, eviction, expiry or
// destruction. The timeout is 3 minutes and at most 2 sessions are held. Trace: a, b open (true,
// true); c evicts b (false), then opens (true); c closes (false); a expires (false); a new one
// opens (true); the destructor closes it (false).
TEST(BrowserSessions, OpensRenewalsClosesAndExpiriesAreTold) {
    std::vector<bool> told;
    const auto start = BrowserSessions::Clock::now();
    const auto minute = std::chrono::minutes(1);
    {
        BrowserSessions sessions([&](bool opened) { told.push_back(opened); }, 3 * minute, 2);
        const std::string a = sessions.Open(start);
        const std::string b = sessions.Open(start + minute);
        EXPECT_NE(a, b);
        // Tokens are 32 characters long.
        EXPECT_EQ(a.size(), 32u);
        EXPECT_TRUE(sessions.Renew(a, start + 2 * minute));
        EXPECT_FALSE(sessions.Renew("nonsense", start));
        // A third page: the session renewed longest ago (b) makes room.
        const std::string c = sessions.Open(start + 2 * minute);
        EXPECT_FALSE(sessions.Renew(b, start + 2 * minute));
        EXPECT_TRUE(sessions.Close(c));
        EXPECT_FALSE(sessions.Close(c));
        // Expiry is strictly past the timeout: a session exactly 3 minutes old survives, and one
        // second later it is gone.
        sessions.Expire(start + 5 * minute);  // a, renewed 3 minutes ago, stays
        EXPECT_EQ(sessions.Count(), 1u);
        sessions.Expire(start + 5 * minute + std::chrono::seconds(1));
        EXPECT_EQ(sessions.Count(), 0u);
        sessions.Open(start);
    }  // the last one closes with the sessions
    EXPECT_EQ(told, (std::vector<bool>{true, true, false, true, false, false, true, false}));
}

TEST(WebAccess, HostAndOriginMustNameThisServer) {
    struct Case {
        const char* host;
        bool allowed;
    };
    for (const Case& c : {Case{"127.0.0.1:8123", true}, {"localhost:8123", true}, {"127.0.0.1", false},
                          {"127.0.0.1:8124", false}, {"evil.example:8123", false}, {"", false},
                          {"127.0.0.1:8123.evil.example", false}, {"LOCALHOST:8123 ", false}}) {
        EXPECT_EQ(HostAllowed(c.host, 8123), c.allowed) << c.host;
        EXPECT_EQ(OriginAllowed(std::string("http://") + c.host, 8123), c.allowed) << c.host;
    }
    // A request with no Origin passes this check, but the literal "null" origin and the https
    // scheme do not.
    EXPECT_TRUE(OriginAllowed("", 8123));
    EXPECT_FALSE(OriginAllowed("null", 8123));
    EXPECT_FALSE(OriginAllowed("https://127.0.0.1:8123", 8123));
}

// RandomToken(32) gives 64 lowercase hex digits, two per byte, and 100 draws are all distinct.
// SameSecret is true only for equal length and content: a one-shorter prefix, a one-longer
// extension and an empty string all fail.
TEST(WebAccess, SecretsAreLongRandomAndComparedWhole) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) seen.insert(RandomToken(32));
    EXPECT_EQ(seen.size(), 100u);
    const std::string secret = *seen.begin();
    EXPECT_EQ(secret.size(), 64u);
    EXPECT_EQ(secret.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_TRUE(SameSecret(secret, secret));
    EXPECT_FALSE(SameSecret(secret.substr(0, 63), secret));
    EXPECT_FALSE(SameSecret(secret + "0", secret));
    EXPECT_FALSE(SameSecret("", secret));
    EXPECT_EQ(PageAddress(8123, secret), "http://127.0.0.1:8123/" + secret + "/");
}

// TempHome points AddressFilePath at <home>/web/address. WriteAddressFile replaces an existing
// world-readable file and leaves the result 0600 with the new address. The stat on the web
// directory only checks that it exists.
TEST(WebAccess, TheAddressFileIsTheUsersAlone) {
    testsupport::TempHome home;
    const std::string path = AddressFilePath();
    EXPECT_EQ(path, home.home() + "/web/address");
    // A file found in place, even one readable by all, is replaced.
    testsupport::write_file(path, "old\n");
    chmod(path.c_str(), 0644);
    std::string problem;
    ASSERT_TRUE(WriteAddressFile(path, "http://127.0.0.1:1/s/", &problem)) << problem;
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((home.home() + "/web").c_str(), &info), 0);
    EXPECT_EQ(ReadAddressFile(path), "http://127.0.0.1:1/s/");
}

}  // namespace
