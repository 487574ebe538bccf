#include "web_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <charconv>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <optional>
#include <sstream>

#include "brlink_state.h"
#include "ksd_brlink.h"
#include "ksd_cmn.h"
#include "ksd_idxquery.h"
#include "page_answer.h"
#include "query_command.h"
#include "web_access.h"

namespace {

constexpr const char* kPlainText = "text/plain; charset=utf-8";
// Objects a page may name by number; far more than a user pages through.
constexpr std::size_t kRememberedResults = 50000;
constexpr std::size_t kMostSessions = 256;
constexpr std::size_t kMostText = 1 << 20;
constexpr int kHttpThreads = 16;
constexpr int kMostResults = static_cast<int>(IDX_MAX_RESULTS);
constexpr auto kExpiryTick = std::chrono::seconds(10);

struct PageFile {
    const char* path;  // below /<secret>/
    const char* file;
    const char* type;
};
constexpr PageFile kPageFiles[] = {
    {"", "index.html", "text/html; charset=utf-8"},
    {"page.css", "page.css", "text/css; charset=utf-8"},
    {"page.js", "page.js", "text/javascript; charset=utf-8"},
};

// The page is our own and loads nothing from elsewhere; nothing of it may
// be framed, sniffed, cached or named to another site.
const httplib::Headers kSafetyHeaders = {
    {"Content-Security-Policy",
     "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; img-src 'self'; "
     "base-uri 'none'; form-action 'none'; frame-ancestors 'none'"},
    {"X-Content-Type-Options", "nosniff"},
    {"X-Frame-Options", "DENY"},
    {"Referrer-Policy", "same-origin"},
    {"Cache-Control", "no-store"},
    {"Cross-Origin-Resource-Policy", "same-origin"},
    {"Cross-Origin-Opener-Policy", "same-origin"},
};

void Answer(httplib::Response& res, int status, const std::string& text) {
    res.status = status;
    res.set_content(text, kPlainText);
}

// True when the request has no parameters but `allowed`: a request that
// names anything else was not made by the page.
bool OnlyParameters(const httplib::Request& req, std::initializer_list<std::string_view> allowed) {
    for (const auto& [name, value] : req.params) {
        bool known = false;
        for (std::string_view key : allowed) known = known || name == key;
        if (!known) return false;
    }
    return true;
}

// A parameter that is a whole decimal number within [lowest, highest];
// `fallback` when the parameter is absent.
bool NumberParameter(const httplib::Request& req, const char* name, long lowest, long highest, long fallback,
                     long* out) {
    if (!req.has_param(name) || req.get_param_value_count(name) != 1) {
        *out = fallback;
        return !req.has_param(name);
    }
    const std::string text = req.get_param_value(name);
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < lowest || value > highest) return false;
    *out = value;
    return true;
}

}  // namespace

WebServer::WebServer(WebServerOptions options)
    : options_(std::move(options)),
      http_(std::make_unique<httplib::Server>()),
      ids_(kRememberedResults),
      sessions_(options_.sessionChanged, options_.sessionLifetime, kMostSessions) {
    http_->new_task_queue = [] { return new httplib::ThreadPool(kHttpThreads); };
    // Address reuse only: never a port shared with another listener.
    http_->set_socket_options([](int socket) {
        const int on = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    });
    // Answers go out whole at once: waiting to fill a packet (Nagle) while
    // the browser delays its acknowledgement costs 40 ms a request.
    http_->set_tcp_nodelay(true);
    http_->set_keep_alive_max_count(1000);
    http_->set_payload_max_length(64 * 1024);
    http_->set_default_headers(kSafetyHeaders);
    Route();
}

WebServer::~WebServer() = default;

bool WebServer::LoadPage(std::string* problem) {
    for (const PageFile& page : kPageFiles) {
        const std::string path = options_.pageDir + "/" + page.file;
        std::ifstream file(path, std::ios::binary);
        std::ostringstream content;
        content << file.rdbuf();
        if (!file) {
            *problem = "the page file " + path + " cannot be read";
            return false;
        }
        files_["/" + options_.secret + "/" + page.path] = {content.str(), page.type};
    }
    return true;
}

bool WebServer::Bind(int port) {
    if (port == 0) {
        port_ = http_->bind_to_any_port("127.0.0.1");
        return port_ > 0;
    }
    port_ = port;
    return http_->bind_to_port("127.0.0.1", port);
}

void WebServer::Serve() {
    {
        std::lock_guard guard(stopLock_);
        listening_ = true;
    }
    std::thread maintenance([this] { Maintain(); });
    http_->listen_after_bind();
    {
        std::lock_guard guard(stopLock_);
        listening_ = false;
    }
    stopped_.notify_all();
    maintenance.join();
}

void WebServer::Stop() {
    {
        std::lock_guard guard(stopLock_);
        stopping_ = true;
    }
    stopped_.notify_all();
}

void WebServer::Maintain() {
    std::unique_lock guard(stopLock_);
    while (listening_) {
        if (stopping_) {
            // The listener may not have started yet: ask again until it ends.
            guard.unlock();
            http_->stop();
            guard.lock();
            stopped_.wait_for(guard, std::chrono::milliseconds(20), [this] { return !listening_; });
        } else if (!stopped_.wait_for(guard, kExpiryTick, [this] { return stopping_ || !listening_; })) {
            guard.unlock();
            sessions_.Expire(BrowserSessions::Clock::now());
            guard.lock();
        }
    }
}

void WebServer::Route() {
    // Every request: meant for this server by name, and carrying the
    // secret. Refusals say no more than that.
    http_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        using Result = httplib::Server::HandlerResponse;
        if (!HostAllowed(req.get_header_value("Host"), port_)) {
            Answer(res, 403, "This server answers only requests for 127.0.0.1.\n");
            return Result::Handled;
        }
        const std::string_view path = req.path;
        const std::size_t end = path.find('/', 1);
        if (!path.starts_with('/') || !SameSecret(path.substr(1, end == std::string_view::npos ? end : end - 1),
                                                   options_.secret)) {
            Answer(res, 403, "The address lacks this run's key; open the address ksd_web gave.\n");
            return Result::Handled;
        }
        if (end == std::string_view::npos) {
            res.set_redirect(std::string(path) + "/");
            return Result::Handled;
        }
        if (req.method != "GET" && req.method != "HEAD" && !OriginAllowed(req.get_header_value("Origin"), port_)) {
            Answer(res, 403, "Requests from other sites are refused.\n");
            return Result::Handled;
        }
        return Result::Unhandled;
    });

    const std::string base = "/" + options_.secret + "/";
    for (const PageFile& page : kPageFiles) {
        http_->Get(base + page.path, [this](const httplib::Request& req, httplib::Response& res) {
            const auto& [content, type] = files_.at(req.path);
            res.set_content(content, type.c_str());
        });
    }

    http_->Get(base + "search", [this](const httplib::Request& req, httplib::Response& res) {
        long first = 0;
        long count = 0;
        if (!OnlyParameters(req, {"q", "what", "from", "to", "first", "count"}))
            return Answer(res, 400, "The search names parameters the page does not send.\n");
        if (!NumberParameter(req, "first", 1, kMostResults, 1, &first))
            return Answer(res, 400, "first takes a number from 1 to 200.\n");
        if (!NumberParameter(req, "count", 0, kMostResults, 10, &count))
            return Answer(res, 400, "count takes a number from 0 to 200.\n");
        QueryOptions options;
        options.what = req.get_param_value("what");
        if (options.what == "all") options.what.clear();
        if (!options.what.empty() && options.what != "docs" && options.what != "mail" && options.what != "cache")
            return Answer(res, 400, "what takes all, docs, mail or cache.\n");
        options.from = req.get_param_value("from");
        options.to = req.get_param_value("to");
        // A request has no escapes: a '&' would begin another parameter.
        // No date has one, so it is answered as the bridge answers a date
        // it cannot read.
        if (options.from.find('&') != std::string::npos) return Answer(res, 200, ErrorLine(BRLINK_E_DATE0));
        if (options.to.find('&') != std::string::npos) return Answer(res, 200, ErrorLine(BRLINK_E_DATE1));
        options.words = {req.get_param_value("q")};
        // The request ksd_query makes of the same words; a query that
        // cannot find anything as typed is answered with ksd_query's reason.
        const QueryRequest request = MakeQueryRequest(options, static_cast<int>(first - 1));
        if (!request.problem.empty()) return Answer(res, 200, "problem=" + request.problem + "\n");
        const BrlinkText answer(submitQuery(request.text.c_str(), static_cast<int>(count)));
        Answer(res, 200, PageAnswer(answer ? answer.get() : "", ids_));
    });

    // The object of a result the page names by number; null (with the
    // answer written) when the request names anything else.
    auto result = [this](const httplib::Request& req, httplib::Response& res) -> std::optional<std::string> {
        long id = 0;
        if (!OnlyParameters(req, {"id"}) || !req.has_param("id") ||
            !NumberParameter(req, "id", 1, std::numeric_limits<long>::max(), 0, &id)) {
            Answer(res, 400, "A result is named by its number alone.\n");
            return std::nullopt;
        }
        std::optional<std::string> object = ids_.Find(static_cast<std::uint64_t>(id));
        if (!object) Answer(res, 404, "This result is no longer known; search again.\n");
        return object;
    };

    http_->Post(base + "open", [this, result](const httplib::Request& req, httplib::Response& res) {
        const std::optional<std::string> object = result(req, res);
        if (!object) return;
        const BrlinkText answer(runApp(0, object->c_str()));
        Answer(res, 200, answer ? answer.get() : "");
    });

    http_->Get(base + "text", [this, result](const httplib::Request& req, httplib::Response& res) {
        const std::optional<std::string> object = result(req, res);
        if (!object) return;
        const ObjectText text = ReadFoundObjectText(*object, kMostText);
        if (!text.read) return Answer(res, 422, text.problem + "\n");
        if (text.cut) res.set_header("X-Text-Cut", std::to_string(kMostText));
        Answer(res, 200, text.text);
    });

    http_->Post(base + "session", [this](const httplib::Request& req, httplib::Response& res) {
        if (!OnlyParameters(req, {})) return Answer(res, 400, "A session is opened without parameters.\n");
        Answer(res, 200, "session=" + sessions_.Open(BrowserSessions::Clock::now()) + "\n");
    });
    http_->Post(base + "session/(renew|close)", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string token = req.get_param_value("s");
        if (!OnlyParameters(req, {"s"}) || token.empty()) return Answer(res, 400, "A session is named by s=.\n");
        const bool known = req.matches[1] == "renew" ? sessions_.Renew(token, BrowserSessions::Clock::now())
                                                     : sessions_.Close(token);
        Answer(res, known ? 200 : 404, known ? "session=" + token + "\n" : "This session is not open.\n");
    });
}
