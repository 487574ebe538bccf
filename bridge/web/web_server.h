// The search page's server: static page files and the calls the page makes,
// on 127.0.0.1 only, every address under the per-run secret.
//
//   GET  /<secret>/                    the page (index.html, page.css, page.js)
//   GET  /<secret>/search?q=&what=&from=&to=&first=&count=
//                                      the bridge's answer lines (PageAnswer) for
//                                      the request ksd_query makes of the same
//                                      words, or "problem=" and its reason
//   POST /<secret>/open?id=            opens a result through the object runner
//   GET  /<secret>/text?id=            the result's text (quick view)
//   POST /<secret>/session             a browser page's session: "session=<token>"
//   POST /<secret>/session/renew?s=    keeps it open
//   POST /<secret>/session/close?s=    ends it
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "browser_sessions.h"
#include "object_text.h"
#include "result_ids.h"

namespace httplib {
class Server;
}

struct WebServerOptions {
    std::string secret;
    std::string pageDir;  // index.html, page.css, page.js
    BrowserSessions::Notify sessionChanged;
    std::chrono::seconds sessionLifetime{180};
};

class WebServer {
public:
    explicit WebServer(WebServerOptions options);
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // Reads the page files; false with *problem when one is missing.
    bool LoadPage(std::string* problem);

    // Listens on 127.0.0.1:`port` (0: a free port). False when it cannot.
    bool Bind(int port);
    int Port() const { return port_; }

    // Serves until Stop (from any thread, also before Serve).
    void Serve();
    void Stop();

    std::size_t Sessions() const { return sessions_.Count(); }

private:
    void Route();
    // Closes expired sessions while serving, and stops the listener once
    // asked (however early the asking came).
    void Maintain();

    WebServerOptions options_;
    std::unique_ptr<httplib::Server> http_;
    int port_ = 0;
    std::map<std::string, std::pair<std::string, std::string>> files_;  // path -> content, type
    ResultIds ids_;
    BrowserSessions sessions_;

    std::mutex stopLock_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    bool listening_ = false;  // Serve is inside the listener
};
