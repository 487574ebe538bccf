// The search page in a real browser: headless Chromium, driven through its
// DevTools protocol over a pipe, loads the page of a ksd_web that serves an
// index of the built-in sample, searches, pages, shows a quick view and
// opens a result with a stand-in for the desktop's opener. Skipped when
// Chromium is not installed. With ORVANE_SCREENSHOTS naming a folder, the
// README's pictures of the page are written there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "agent_fixture.h"
#include "platform/process.h"
#include "program_run.h"
#include "temp_home.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* kChromium = "/usr/bin/chromium";
constexpr const char* kSampleKey =
    "SOFTWARE\\KestrelSystems\\Orvane Search\\My Computer\\97 - 2.5\\Agents\\NSCache";

// A JSON string literal for `text`.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// The string value that follows `"key":` in a JSON text, decoded; only the
// escapes the browser writes in strings are read.
std::string StringField(const std::string& json, const std::string& key) {
    const std::string marker = "\"" + key + "\":\"";
    std::size_t at = json.find(marker);
    if (at == std::string::npos) return {};
    std::string value;
    for (at += marker.size(); at < json.size() && json[at] != '"'; ++at) {
        if (json[at] != '\\') {
            value += json[at];
            continue;
        }
        const char escaped = json[++at];
        if (escaped == 'n') value += '\n';
        else if (escaped == 't') value += '\t';
        else if (escaped == 'u') {
            const unsigned code = std::stoul(json.substr(at + 1, 4), nullptr, 16);
            at += 4;
            // UTF-8 of a character of the basic plane.
            if (code < 0x80) {
                value += static_cast<char>(code);
            } else if (code < 0x800) {
                value += static_cast<char>(0xC0 | (code >> 6));
                value += static_cast<char>(0x80 | (code & 0x3F));
            } else {
                value += static_cast<char>(0xE0 | (code >> 12));
                value += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                value += static_cast<char>(0x80 | (code & 0x3F));
            }
        } else {
            value += escaped;
        }
    }
    return value;
}

// Headless Chromium with its DevTools protocol on the pipe of descriptors
// 3 (commands) and 4 (answers and events), one page attached.
class Browser {
public:
    explicit Browser(const std::string& profile) {
        // A browser that ended is reported by the failed write, not by
        // SIGPIPE ending the test.
        std::signal(SIGPIPE, SIG_IGN);
        int commands[2], answers[2];
        if (pipe2(commands, O_CLOEXEC) != 0 || pipe2(answers, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, commands[0], 3);
        posix_spawn_file_actions_adddup2(&actions, answers[1], 4);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, (profile + ".log").c_str(), O_WRONLY | O_CREAT, 0600);
        std::vector<std::string> args = {kChromium,
                                         "--headless",
                                         "--no-sandbox",
                                         "--disable-gpu",
                                         "--disable-quic",
                                         "--no-first-run",
                                         "--disable-background-networking",
                                         "--disable-component-update",
                                         "--disable-sync",
                                         "--user-data-dir=" + profile,
                                         "--remote-debugging-pipe",
                                         "about:blank"};
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        const int spawned = posix_spawn(&pid_, kChromium, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(commands[0]);
        close(answers[1]);
        toBrowser_ = commands[1];
        fromBrowser_ = answers[0];
        if (spawned != 0) throw std::runtime_error("chromium cannot be started");
    }

    ~Browser() {
        close(toBrowser_);  // the browser ends when its pipe closes
        int status = 0;
        for (int i = 0; i < 500 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (waitpid(pid_, &status, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        close(fromBrowser_);
    }

    // Sends a command and returns its answer (a JSON text); throws for an
    // error answer or after a minute without one.
    std::string Call(const std::string& method, const std::string& params = "{}") {
        const int id = next_++;
        std::string message = "{\"id\":" + std::to_string(id) + ",\"method\":\"" + method + "\",\"params\":" + params;
        if (!session_.empty()) message += ",\"sessionId\":\"" + session_ + "\"";
        message += "}";
        message.push_back('\0');
        if (write(toBrowser_, message.data(), message.size()) != static_cast<ssize_t>(message.size()))
            throw std::runtime_error("the browser went away");
        const std::string prefix = "{\"id\":" + std::to_string(id) + ",";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        for (;;) {
            for (std::size_t end; (end = buffer_.find('\0')) != std::string::npos;) {
                std::string answer = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                if (!answer.starts_with(prefix)) continue;  // an event, or an earlier answer
                if (answer.find("\"error\":") != std::string::npos && answer.find("\"result\":") == std::string::npos)
                    throw std::runtime_error(method + ": " + answer);
                return answer;
            }
            if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error(method + ": no answer");
            pollfd ready{fromBrowser_, POLLIN, 0};
            if (poll(&ready, 1, 1000) <= 0) continue;
            char piece[65536];
            const ssize_t got = read(fromBrowser_, piece, sizeof piece);
            if (got <= 0) throw std::runtime_error("the browser went away");
            buffer_.append(piece, static_cast<std::size_t>(got));
        }
    }

    // Opens a page at `address` and directs the following commands to it.
    void Open(const std::string& address) {
        const std::string target = StringField(Call("Target.createTarget", "{\"url\":" + Quoted(address) + "}"),
                                               "targetId");
        session_ = StringField(
            Call("Target.attachToTarget", "{\"targetId\":" + Quoted(target) + ",\"flatten\":true}"), "sessionId");
        Call("Emulation.setDeviceMetricsOverride",
             "{\"width\":1000,\"height\":860,\"deviceScaleFactor\":1,\"mobile\":false}");
    }

    // The value of a JavaScript expression that gives a string.
    std::string Evaluate(const std::string& expression) {
        const std::string answer = Call("Runtime.evaluate", "{\"expression\":" + Quoted(expression) +
                                                                ",\"returnByValue\":true,\"awaitPromise\":true}");
        if (answer.find("\"exceptionDetails\"") != std::string::npos)
            throw std::runtime_error(expression + ": " + answer);
        return StringField(answer, "value");
    }

    // Waits (a minute at most) until the expression gives "yes". While a
    // page loads it has no context to evaluate in yet: not yet, too.
    bool Until(const std::string& condition) {
        return testsupport::eventually([&] {
            try {
                return Evaluate("(" + condition + ") ? 'yes' : 'no'") == "yes";
            } catch (const std::runtime_error&) {
                return false;
            }
        });
    }

    // A real click of the mouse in the middle of the element, scrolled
    // into view first.
    void Click(const std::string& selector) {
        const std::string where = Evaluate("(() => { const e = document.querySelector(" + Quoted(selector) +
                                           "); e.scrollIntoView({block: 'center'}); const r = "
                                           "e.getBoundingClientRect(); return (r.x + r.width / 2) + ',' + "
                                           "(r.y + r.height / 2); })()");
        const std::string x = where.substr(0, where.find(','));
        const std::string y = where.substr(where.find(',') + 1);
        for (const char* type : {"mousePressed", "mouseReleased"})
            Call("Input.dispatchMouseEvent", std::string("{\"type\":\"") + type + "\",\"x\":" + x + ",\"y\":" + y +
                                                 ",\"button\":\"left\",\"clickCount\":1}");
    }

    void Type(const std::string& text) { Call("Input.insertText", "{\"text\":" + Quoted(text) + "}"); }

    // The page as a PNG file, when pictures are asked for.
    void Picture(const std::string& name) {
        const char* folder = std::getenv("ORVANE_SCREENSHOTS");
        if (!folder) return;
        const std::string data = StringField(Call("Page.captureScreenshot", "{\"format\":\"png\"}"), "data");
        static constexpr std::string_view kDigits =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string bytes;
        unsigned bits = 0;
        int count = 0;
        for (const char c : data) {
            const std::size_t digit = kDigits.find(c);
            if (digit == std::string_view::npos) continue;
            bits = (bits << 6) | static_cast<unsigned>(digit);
            if ((count += 6) >= 8) bytes += static_cast<char>((bits >> (count -= 8)) & 0xFF);
        }
        testsupport::write_file(std::string(folder) + "/" + name, bytes);
    }

private:
    pid_t pid_ = 0;
    int toBrowser_ = -1;
    int fromBrowser_ = -1;
    int next_ = 1;
    std::string session_;
    std::string buffer_;
};

class WebBrowser : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kChromium)) GTEST_SKIP() << "Chromium is not installed (Debian package chromium)";
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) unsetenv(name);
        // The built-in sample, indexed as ./dev.sh sample indexes it.
        const std::string app = testsupport::app_dir();
        ASSERT_EQ(testsupport::run_program(app + "/ksd_setup", {"ksd_setup", ORVANE_SAMPLE_DOCUMENTS}, home_.dir()).code, 0);
        ASSERT_EQ(testsupport::run_program(app + "/ksd_reg", {"ksd_reg", "set", kSampleKey, "Enable", "dword", "0"},
                                           home_.dir())
                      .code,
                  0);
        const auto indexed = testsupport::run_program(app + "/ksd_tamber", {"ksd_tamber", "-safull"}, home_.dir());
        ASSERT_EQ(indexed.code, 0) << indexed.err;
    }

    testsupport::TempHome home_;
};

// Types the words into an empty search box and submits them with `count`
// results a page; true once the status begins with `status`.
bool Search(Browser& browser, const std::string& words, const std::string& count, const std::string& status) {
    browser.Evaluate("document.getElementById('q').value = ''; document.getElementById('count').value = '" + count +
                     "'; ''");
    browser.Click("#q");
    browser.Type(words);
    browser.Click("#submit");
    const bool shown = browser.Until("document.getElementById('status').textContent.startsWith('" + status + "')");
    if (!shown) ADD_FAILURE() << browser.Evaluate("document.getElementById('status').textContent");
    return shown;
}

// ksd_web with a stand-in for the desktop's opener, ended with the test.
class WebServerProcess {
public:
    explicit WebServerProcess(const std::string& record) {
        std::vector<std::string> environment = {"ORVANE_OPENER=" + testsupport::record_args_path(),
                                                "ORVANE_RECORD=" + record};
        process_ = plat::spawn_program(testsupport::app_dir() + "/ksd_web", {"--port", "0"}, nullptr, &environment);
    }
    ~WebServerProcess() {
        if (process_ && process_->running()) Stop();
    }
    bool started() const { return process_ != nullptr; }
    int Stop() {
        kill(process_->pid(), SIGTERM);
        int code = -1;
        process_->wait(60000, &code);
        return code;
    }

private:
    std::unique_ptr<plat::Process> process_;
};

TEST_F(WebBrowser, SearchesPagesViewsAndOpensTheSample) {
    const std::string record = home_.path("opened.txt");
    WebServerProcess web(record);
    ASSERT_TRUE(web.started());
    std::string address;
    ASSERT_TRUE(testsupport::eventually([&] {
        address = testsupport::read_file(home_.home() + "/web/address");
        return !address.empty();
    }));
    address.pop_back();

    Browser browser(home_.path("profile"));
    browser.Open(address);
    ASSERT_TRUE(browser.Until("document.readyState === 'complete' && document.getElementById('q')"));
    EXPECT_EQ(browser.Evaluate("document.title"), "Orvane Search");

    // Five a page: ranked by three words, the sample's documents that have
    // "the" (all eight) fill two.
    ASSERT_TRUE(Search(browser, "the lighthouse keeper", "5", "Results 1\\u20135 of "));
    EXPECT_EQ(browser.Evaluate("String(document.querySelectorAll('#results .result').length)"), "5");
    EXPECT_EQ(browser.Evaluate("String(document.getElementById('pages').hidden)"), "false");
    browser.Picture("web-results.png");

    browser.Click("#next");
    ASSERT_TRUE(browser.Until("document.getElementById('status').textContent.startsWith('Results 6\\u2013')"))
        << browser.Evaluate("document.getElementById('status').textContent");
    EXPECT_EQ(browser.Evaluate("document.querySelector('#results .title').textContent.split('.')[0]"), "6");
    browser.Click("#previous");
    ASSERT_TRUE(browser.Until("document.getElementById('status').textContent.startsWith('Results 1\\u2013')"));

    // A query of its own for the lighthouse document: quick view, then Open.
    ASSERT_TRUE(Search(browser, "+lighthouse +keeper", "10", "Results 1\\u20131 of 1"));
    const std::string location = browser.Evaluate("document.querySelector('#results .location').textContent");
    EXPECT_TRUE(location.ends_with("lighthouse-keepers.txt")) << location;

    browser.Click("#results .view");
    ASSERT_TRUE(browser.Until("document.getElementById('viewer-text').textContent.includes('spiral staircase')"))
        << browser.Evaluate("document.getElementById('viewer-note').textContent");
    browser.Picture("web-quickview.png");
    browser.Click("#viewer-close");
    ASSERT_TRUE(browser.Until("document.getElementById('viewer').hidden"));

    browser.Click("#results .open");
    ASSERT_TRUE(browser.Until("document.getElementById('status').textContent.startsWith('Opening ')"))
        << browser.Evaluate("document.getElementById('status').textContent");
    EXPECT_TRUE(testsupport::eventually([&] { return testsupport::read_file(record).starts_with(location + "\n"); }))
        << testsupport::read_file(record);

    EXPECT_EQ(web.Stop(), 0);
}

}  // namespace
