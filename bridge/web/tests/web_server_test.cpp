// ksd_web as a process, asked with a real HTTP client: its answers against
// ksd_query's for the same searches, what it refuses, opening and reading
// results, browser sessions, its address file and its ending.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "agent_fixture.h"
#include "brlink_response.h"
#include "index_builder.h"
#include "platform/codepage.h"
#include "platform/process.h"
#include "program_run.h"
#include "temp_home.h"

namespace {

constexpr std::uint32_t kTestType = 4;  // a mail source to the bridge ("xx4")

// The file the server writes its address to and removes when it stops. It is read from
// ORVANE_HOME, which the fixture's TempHome is expected to have set.
std::string AddressFile() { return std::string(std::getenv("ORVANE_HOME")) + "/web/address"; }

// One ksd_web of the test's home, on a free port.
class WebProcess {
public:
    explicit WebProcess(std::vector<std::string> args = {}, std::vector<std::string> environment = {}) {
        args.insert(args.begin(), {"--port", "0"});
        process_ = plat::spawn_program(testsupport::app_dir() + "/ksd_web", args, nullptr, &environment);
        const std::string file = AddressFile();
        started_ = process_ && testsupport::eventually([&] {
                       address_ = testsupport::read_file(file);
                       return !address_.empty() || !process_->running();
                   }) && !address_.empty();
        if (!started_) return;
        address_.pop_back();  // its line end
        const std::size_t portStart = address_.find(':', 5) + 1;
        const std::size_t slash = address_.find('/', portStart);
        port_ = std::stoi(address_.substr(portStart, slash - portStart));
        base_ = address_.substr(slash);  // "/<secret>/"
    }
    // The process is signalled only if it still runs, so a test that already called Stop is not
    // signalled twice.
    ~WebProcess() {
        if (process_ && process_->running()) Stop();
    }

    bool started() const { return started_; }
    const std::string& address() const { return address_; }
    const std::string& base() const { return base_; }
    int port() const { return port_; }
    plat::Process& process() { return *process_; }

    // Ends it as a desktop session would; its exit code.
    int Stop() {
        kill(process_->pid(), SIGTERM);
        int code = -1;
        process_->wait(60000, &code);
        return code;
    }

    // A new client is made for each call, aimed at the loopback address and this process's port,
    // with a 60-second read timeout.
    httplib::Client Client() const {
        httplib::Client client("127.0.0.1", port_);
        client.set_read_timeout(60, 0);
        // The paths are written encoded, as a browser sends them ('+' a blank).
        client.set_url_encode(false);
        return client;
    }

    // Only a 200 answer's body is returned. Anything else yields "no answer", so a failed request
    // shows up as a mismatch in the comparisons.
    std::string Search(const std::string& params) {
        auto reply = Client().Get((base_ + "search?" + params).c_str());
        return reply && reply->status == 200 ? reply->body : "no answer";
    }

private:
    std::unique_ptr<plat::Process> process_;
    bool started_ = false;
    std::string address_, base_;
    int port_ = 0;
};

// Each test gets a fresh home. That home has the test agent registered for kTestType and an index
// of three documents, each containing "roast".
class WebServer : public ::testing::Test {
protected:
    void SetUp() override {
        // No display: ksd_web serves without the tray.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) unsetenv(name);
        testsupport::register_agent("Test", kTestType, testsupport::test_agent_path());
        std::vector<testsupport::IndexDocument> documents;
        // Opening this document's "ran:" object makes the agent write "ran\n" to ran.txt in the
        // home. The open test waits for that file.
        documents.push_back({kTestType, "ran:" + home_.path("ran.txt"), "Caf\xe9 notes", "Beans", "Ann",
                             "/docs/caf\xe9.txt", "Dark <b>roast</b> & more", "coffee beans roast", 946728000});
        documents.push_back({kTestType, "text:hello web viewer", "Tea notes", "", "", "/docs/tea.txt", "",
                             "tea leaves roast", 0});
        documents.push_back({kTestType, "text:x", "Cocoa", "", "", "/docs/cocoa.txt", "", "cocoa roast beans", 0});
        ASSERT_TRUE(testsupport::BuildIndex(home_.path("index"), documents));
    }

    // ksd_query's raw answer for the same search.
    testsupport::ProgramOutcome Query(std::vector<std::string> args) {
        args.insert(args.begin(), {"ksd_query", "--raw"});
        return testsupport::run_program(testsupport::app_dir() + "/ksd_query", args, home_.dir());
    }

    // The id of the first result of a search.
    static std::string FirstId(const std::string& answer) {
        const std::size_t at = answer.find("\nid=");
        return at == std::string::npos ? "" : answer.substr(at + 4, answer.find('\n', at + 4) - at - 4);
    }

    testsupport::TempHome home_;
};

// Each page search is compared with ksd_query --raw for the matching arguments. Cases without
// count pass --count 10, which the server's default must match. A "problem=" page means the server
// refused the query as typed, and then ksd_query must exit 2 with the same reason.
TEST_F(WebServer, AnswersAsKsdQueryDoes) {
    WebProcess web;
    ASSERT_TRUE(web.started());
    struct Case {
        std::string params;
        std::vector<std::string> query;
    };
    for (const Case& c : std::vector<Case>{
             {"q=roast&count=10", {"--count", "10", "roast"}},
             {"q=%2Bcoffee+beans&count=10", {"--count", "10", "+coffee", "beans"}},
             {"q=roast&first=2&count=1", {"--first", "2", "--count", "1", "roast"}},
             {"q=roast&count=0", {"--count", "0", "roast"}},
             {"q=roast&what=mail&count=10", {"--what", "mail", "--count", "10", "roast"}},
             {"q=roast&what=docs&count=10", {"--what", "docs", "--count", "10", "roast"}},
             {"q=roast&from=1999-12-01&to=2000-01-31&count=10",
              {"--from", "1999-12-01", "--to", "2000-01-31", "--count", "10", "roast"}},
             {"q=zebra", {"--count", "10", "zebra"}},
             // A bad date: the bridge's error line.
             {"q=roast&from=someday", {"--from", "someday", "--count", "10", "roast"}},
             // Queries that cannot find anything as typed: ksd_query's reason.
             {"q=%2Bab*", {"--count", "10", "+ab*"}},
             {"q=", {"--count", "10", ""}},
             {"q=roast+AND", {"--count", "10", "roast", "AND"}},
             {"q=%2Broast+%26what%3Dmail", {"--count", "10", "+roast", "&what=mail"}},
         }) {
        SCOPED_TRACE(c.params);
        const std::string page = web.Search(c.params);
        const testsupport::ProgramOutcome asked = Query(c.query);
        if (page.starts_with("problem=")) {
            EXPECT_EQ(asked.code, 2);
            // substr(8, size - 9) strips "problem=" and the trailing line end. For example,
            // "problem=x\n" has size 10 and gives "x".
            EXPECT_NE(asked.err.find("ksd_query: " + page.substr(8, page.size() - 9) + "\n"), std::string::npos)
                << page << "\n---\n" << asked.err;
            continue;
        }
        // ksd_query's raw output uses single-byte characters while the page's is UTF-8, so it is
        // converted before parsing.
        const std::string query = plat::cp1252_to_utf8(asked.out);
        const BrlinkResponse fromPage = ReadBrlinkResponse(page);
        const BrlinkResponse fromQuery = ReadBrlinkResponse(query);
        EXPECT_EQ(fromPage.first, fromQuery.first) << page << "\n---\n" << query;
        EXPECT_EQ(fromPage.last, fromQuery.last);
        EXPECT_EQ(fromPage.total, fromQuery.total);
        EXPECT_EQ(fromPage.error, fromQuery.error);
        ASSERT_EQ(fromPage.terms.size(), fromQuery.terms.size());
        for (std::size_t i = 0; i < fromPage.terms.size(); ++i) {
            EXPECT_EQ(fromPage.terms[i].text, fromQuery.terms[i].text);
            EXPECT_EQ(fromPage.terms[i].frequency, fromQuery.terms[i].frequency);
        }
        ASSERT_EQ(fromPage.results.size(), fromQuery.results.size());
        for (std::size_t i = 0; i < fromPage.results.size(); ++i) {
            const BrlinkResult& a = fromPage.results[i];
            const BrlinkResult& b = fromQuery.results[i];
            // std::tie compares all shown fields in one expectation, so a mismatch prints them
            // together.
            EXPECT_EQ(std::tie(a.title, a.text, a.author, a.subject, a.location, a.rank, a.date),
                      std::tie(b.title, b.text, b.author, b.subject, b.location, b.rank, b.date));
            EXPECT_TRUE(a.objectId.empty());  // never handed to the page
        }
        // Every result has its number instead.
        std::size_t numbers = 0;
        // Counts the "\nid=" lines; there must be exactly one per parsed result.
        for (std::size_t at = page.find("\nid="); at != std::string::npos; at = page.find("\nid=", at + 1)) ++numbers;
        EXPECT_EQ(numbers, fromPage.results.size());
    }
    // Searching the refused query again gives the same problem line.
    EXPECT_TRUE(web.Search("q=%2Bab*").starts_with("problem=")) << web.Search("q=%2Bab*");
    // A date that would add request parameters is no date.
    EXPECT_EQ(web.Search("q=roast&from=1%26what%3Dmail"), "error=-536608236");
    // Bad request parameters are the server's own refusals.
    for (const char* params : {"q=roast&first=0", "q=roast&first=201", "q=roast&count=x", "q=roast&first=1&first=2",
                               "q=roast&objectid=4:ab", "q=roast&stq=5", "q=roast&what=everything"}) {
        // Each of these must get 400: first out of range at 0 or 201, a count that is not a
        // number, a repeated parameter, objectid or stq passed straight through, and an unknown
        // what.
        auto reply = web.Client().Get((web.base() + "search?" + params).c_str());
        ASSERT_TRUE(reply) << params;
        EXPECT_EQ(reply->status, 400) << params;
    }
}

// Only a path under "/<secret>/" with an allowed Host reaches a handler. The secret in a query
// parameter, a prefix of it, an extension of it or a one-digit change all get 403.
TEST_F(WebServer, RefusesRequestsWithoutTheSecretOrForAnotherHost) {
    WebProcess web;
    ASSERT_TRUE(web.started());
    // base is "/<secret>/", so this drops the first and the last slash.
    const std::string secret = web.base().substr(1, web.base().size() - 2);
    httplib::Client client = web.Client();
    struct Case {
        std::string path;
        httplib::Headers headers;
        int status;
    };
    // The "../" case shows that a path which would point back under the secret after normalising
    // is answered 404, not served.
    for (const Case& c : std::vector<Case>{
             {web.base(), {}, 200},
             {web.base() + "search?q=roast", {}, 200},
             {web.base() + "search?q=roast", {{"Host", "localhost:" + std::to_string(web.port())}}, 200},
             {"/", {}, 403},
             {"/search?q=roast", {}, 403},
             {"/search?q=roast&secret=" + secret, {}, 403},
             {"/" + secret.substr(0, 63) + "/search?q=roast", {}, 403},
             {"/" + secret + "0/search?q=roast", {}, 403},
             // The secret with its first digit changed (it may itself be "0").
             {(secret[0] == '0' ? "/1" : "/0") + secret.substr(1) + "/", {}, 403},
             // A DNS rebinding page: its own name, pointing at this machine.
             {web.base() + "search?q=roast", {{"Host", "attacker.example:" + std::to_string(web.port())}}, 403},
             {web.base() + "search?q=roast", {{"Host", "127.0.0.1"}}, 403},
             {web.base() + "page.js", {}, 200},
             {web.base() + "../" + secret + "/page.js", {}, 404},
             {web.base() + "nothing", {}, 404},
         }) {
        // Headers in a case are sent with the request, so its Host entries put to the server a
        // name other than the one the client was made with.
        auto reply = client.Get(c.path.c_str(), c.headers);
        ASSERT_TRUE(reply) << c.path;
        EXPECT_EQ(reply->status, c.status) << c.path;
        if (c.status == 403) {
            // A refused request must carry no search results in its body.
            EXPECT_EQ(reply->body.find("docs="), std::string::npos);
        }
    }
    // Every answer says what it is and may not be sniffed, framed or cached.
    auto page = client.Get(web.base().c_str());
    // The page itself is checked for type, sniffing, framing policy, caching and the presence of
    // its search form.
    ASSERT_TRUE(page);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(page->get_header_value("X-Content-Type-Options"), "nosniff");
    // Only the default-src 'none' part of the policy is checked here.
    EXPECT_NE(page->get_header_value("Content-Security-Policy").find("default-src 'none'"), std::string::npos);
    EXPECT_EQ(page->get_header_value("Cache-Control"), "no-store");
    EXPECT_NE(page->body.find("<form id=\"form\""), std::string::npos);
    auto answer = client.Get((web.base() + "search?q=roast").c_str());
    // Search answers are plain UTF-8 text, not HTML.
    EXPECT_EQ(answer->get_header_value("Content-Type"), "text/plain; charset=utf-8");
}

// An open needs an id number the server itself handed out. A raw object string, in objectid or in
// id, gets 400; an unknown number gets 404; a foreign or "null" Origin gets 403. The forged object
// string names a file that must never be created.
TEST_F(WebServer, OpensOnlyResultsTheIndexReturned) {
    WebProcess web;
    ASSERT_TRUE(web.started());
    const std::string id = FirstId(web.Search("q=coffee"));
    ASSERT_FALSE(id.empty());
    httplib::Client client = web.Client();
    const std::string forged = testsupport::object_string(kTestType, "ran:" + home_.path("forged.txt"));
    const std::string own = "http://127.0.0.1:" + std::to_string(web.port());
    struct Case {
        std::string params;
        httplib::Headers headers;
        int status;
    };
    for (const Case& c : std::vector<Case>{
             {"objectid=" + forged, {}, 400},
             {"id=" + id + "&objectid=" + forged, {}, 400},
             {"id=" + forged, {}, 400},
             {"id=999999", {}, 404},
             {"id=-1", {}, 400},
             {"id=", {}, 400},
             {"", {}, 400},
             {"id=" + id, {{"Origin", "http://attacker.example"}}, 403},
             {"id=" + id, {{"Origin", "null"}}, 403},
         }) {
        auto reply = client.Post((web.base() + "open?" + c.params).c_str(), c.headers, "", "text/plain");
        ASSERT_TRUE(reply) << c.params;
        EXPECT_EQ(reply->status, c.status) << c.params;
    }
    // Sending the server's own origin passes the Origin check, as the page's own POST would.
    auto opened = client.Post((web.base() + "open?id=" + id).c_str(), {{"Origin", own}}, "", "text/plain");
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->body, "error=0");
    // The agent runs apart from the reply, so the test polls until it has written the file.
    EXPECT_TRUE(testsupport::eventually([&] { return testsupport::read_file(home_.path("ran.txt")) == "ran\n"; }));
    EXPECT_FALSE(std::filesystem::exists(home_.path("forged.txt")));
    // Only by POST: a link or a prefetch cannot open anything.
    auto fetched = client.Get((web.base() + "open?id=" + id).c_str());
    ASSERT_TRUE(fetched);
    // Open exists only as POST, so a GET on it is not found.
    EXPECT_EQ(fetched->status, 404);
}

// "+tea" finds only the document whose object is "text:hello web viewer", and the text route shows
// that object's text. Unknown ids, paths given as ids and a path parameter must all fail without
// showing any file content.
TEST_F(WebServer, QuickViewShowsTheObjectsText) {
    WebProcess web;
    ASSERT_TRUE(web.started());
    const std::string id = FirstId(web.Search("q=%2Btea"));
    ASSERT_FALSE(id.empty());
    auto text = web.Client().Get((web.base() + "text?id=" + id).c_str());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->status, 200);
    EXPECT_NE(text->body.find("hello web viewer"), std::string::npos) << text->body;
    EXPECT_EQ(text->get_header_value("Content-Type"), "text/plain; charset=utf-8");
    for (const std::string params : {"id=999999", "id=/etc/passwd", "path=/etc/passwd"}) {
        auto refused = web.Client().Get((web.base() + "text?" + params).c_str());
        ASSERT_TRUE(refused);
        EXPECT_NE(refused->status, 200) << params;
        EXPECT_EQ(refused->body.find("root:"), std::string::npos);
    }
}

// The answer is "session=<token>\n", and substr(8, size - 9) takes the token. After a close, both
// renew and close answer 404 for that token.
TEST_F(WebServer, SessionsOpenRenewAndClose) {
    WebProcess web;
    ASSERT_TRUE(web.started());
    httplib::Client client = web.Client();
    auto opened = client.Post((web.base() + "session").c_str(), "", "text/plain");
    ASSERT_TRUE(opened);
    ASSERT_TRUE(opened->body.starts_with("session=")) << opened->body;
    const std::string token = opened->body.substr(8, opened->body.size() - 9);
    EXPECT_EQ(client.Post((web.base() + "session/renew?s=" + token).c_str(), "", "text/plain")->status, 200);
    EXPECT_EQ(client.Post((web.base() + "session/close?s=" + token).c_str(), "", "text/plain")->status, 200);
    EXPECT_EQ(client.Post((web.base() + "session/renew?s=" + token).c_str(), "", "text/plain")->status, 404);
    EXPECT_EQ(client.Post((web.base() + "session/close?s=" + token).c_str(), "", "text/plain")->status, 404);
}

TEST_F(WebServer, TheAddressIsTheUsersAloneAndEndsWithTheServer) {
    const std::string record = home_.path("opened.txt");
    // With --open, the opener is a helper that appends its arguments to the record file.
    WebProcess web({"--open"},
                   {"ORVANE_OPENER=" + testsupport::record_args_path(), "ORVANE_RECORD=" + record});
    ASSERT_TRUE(web.started());
    EXPECT_EQ(web.address(), "http://127.0.0.1:" + std::to_string(web.port()) + web.base());
    // The base is 64 hex digits between two slashes.
    EXPECT_EQ(web.base().size(), 66u);  // 32 random bytes in hexadecimal
    struct stat info;
    ASSERT_EQ(stat(AddressFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The opener may run after the address file appears, so the record is polled.
    EXPECT_TRUE(testsupport::eventually([&] { return testsupport::read_file(record) == web.address() + "\n"; }));

    // No display: Qt is never loaded.
    const std::string maps = testsupport::read_file("/proc/" + std::to_string(web.process().pid()) + "/maps");
    EXPECT_NE(maps.find("libksd_brlink"), std::string::npos);
    EXPECT_EQ(maps.find("libQt"), std::string::npos);
    EXPECT_EQ(maps.find("ksddll"), std::string::npos);

    // A second one of the same home only opens the running one's page.
    const auto again = testsupport::run_program(testsupport::app_dir() + "/ksd_web", {"ksd_web"}, home_.dir());
    // A second instance for the same home refuses with exit code 3. With --open it exits 0 and
    // opens the running instance's address instead, adding a second line to the record.
    EXPECT_EQ(again.code, 3);
    EXPECT_NE(again.err.find("already running"), std::string::npos) << again.err;
    const auto reopen = testsupport::run_program(
        testsupport::app_dir() + "/ksd_web", {"ksd_web", "--open"}, home_.dir(),
        {"ORVANE_OPENER=" + testsupport::record_args_path(), "ORVANE_RECORD=" + record});
    EXPECT_EQ(reopen.code, 0) << reopen.err;
    EXPECT_EQ(testsupport::read_file(record), web.address() + "\n" + web.address() + "\n");

    // A SIGTERM stop exits 0 and removes the address file.
    EXPECT_EQ(web.Stop(), 0);
    EXPECT_FALSE(std::filesystem::exists(AddressFile()));
}

TEST_F(WebServer, WithADisplayTheTrayIsLoadedAndToldOfSessions) {
    // A display is present here, so the tray library is loaded a little after startup. The test
    // polls the process's mapped files for it.
    WebProcess web({}, {"QT_QPA_PLATFORM=offscreen"});
    ASSERT_TRUE(web.started());
    const std::string maps = "/proc/" + std::to_string(web.process().pid()) + "/maps";
    EXPECT_TRUE(testsupport::eventually([&] { return testsupport::read_file(maps).find("/ksddll.so") != std::string::npos; }));
    httplib::Client client = web.Client();
    std::vector<std::string> tokens;
    // Two sessions are opened and one is closed, so the tray sees both kinds of event.
    for (int i = 0; i < 2; ++i) {
        auto opened = client.Post((web.base() + "session").c_str(), "", "text/plain");
        ASSERT_TRUE(opened && opened->status == 200);
        tokens.push_back(opened->body.substr(8, opened->body.size() - 9));
    }
    EXPECT_EQ(client.Post((web.base() + "session/close?s=" + tokens[0]).c_str(), "", "text/plain")->status, 200);
    // Searches go on whatever the tray does.
    EXPECT_TRUE(web.Search("q=roast").starts_with("docs=1 3 3\n"));
    // The tray's window thread ends with the process, cleanly.
    EXPECT_EQ(web.Stop(), 0);
}

// Each bad command line exits 2 with the usage text: a port above 65535, --port with no value, or
// an unknown option.
TEST_F(WebServer, BadCommandLinesAndTakenPortsAreReported) {
    const std::string program = testsupport::app_dir() + "/ksd_web";
    for (const std::vector<std::string>& args : {std::vector<std::string>{"ksd_web", "--port", "70000"},
                                                 {"ksd_web", "--port"}, {"ksd_web", "--frobnicate"}}) {
        const auto outcome = testsupport::run_program(program, args, home_.dir());
        EXPECT_EQ(outcome.code, 2);
        EXPECT_NE(outcome.err.find("usage: ksd_web"), std::string::npos) << outcome.err;
    }
    WebProcess web;
    ASSERT_TRUE(web.started());
    // Another data home, the same port.
    testsupport::TempHome other;
    const auto taken =
        testsupport::run_program(program, {"ksd_web", "--port", std::to_string(web.port())}, other.dir());
    EXPECT_EQ(taken.code, 1);
    EXPECT_NE(taken.err.find("cannot listen on 127.0.0.1 port " + std::to_string(web.port())), std::string::npos)
        << taken.err;
}

}  // namespace
