// ksd_web under load: clients at once (8 by default) send search requests,
// each over its own kept-alive connection as a browser does, to a server
// searching an index of 20000 documents. Reports the requests per second
// and the median and 90th percentile of the answer time, and for
// comparison the answer time of one client alone. The installation and its
// index are those of bench_ksd_query (installed_corpus).
//
//   bench_ksd_web <directory> [documents] [clients] [seconds]
//
// The directory keeps the settings home and the index, so a second run
// reuses the index.
#include <httplib.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "installed_corpus.h"
#include "corpus_generator.h"
#include "platform/codepage.h"
#include "platform/process.h"
#include "web_access.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kQueries = 64;
constexpr int kAlone = 300;

struct Server {
    int port = 0;
    std::string base;  // "/<secret>/"
};

// Waits for the address file of the server just started.
bool ReadAddress(const std::string& file, plat::Process& process, Server* server) {
    for (int i = 0; i < 3000 && process.running(); ++i) {
        if (const std::string address = ReadAddressFile(file); !address.empty()) {
            const std::size_t portStart = address.find(':', 5) + 1;
            const std::size_t slash = address.find('/', portStart);
            server->port = std::stoi(address.substr(portStart, slash - portStart));
            server->base = address.substr(slash);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// A word of the corpus (Windows-1252) as a browser puts it in an address:
// UTF-8, percent-encoded.
std::string Encoded(const std::string& word) {
    std::string out;
    for (const unsigned char byte : plat::cp1252_to_utf8(word)) {
        char escaped[4];
        std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
        out += std::isalnum(byte) && byte < 0x80 ? std::string(1, static_cast<char>(byte)) : escaped;
    }
    return out;
}

// Two words of middling frequency per query, different for every query, a
// page of ten results each.
std::vector<std::string> Queries() {
    corpus::Generator generator;
    std::vector<std::string> queries;
    for (int i = 0; i < kQueries; ++i)
        queries.push_back("search?count=10&q=" + Encoded(generator.word(100 + i * 7)) + "+" +
                          Encoded(generator.word(300 + i * 11)));
    return queries;
}

double Milliseconds(Clock::duration time) { return std::chrono::duration<double, std::milli>(time).count(); }

double Percentile(std::vector<double>& times, int percent) {
    std::sort(times.begin(), times.end());
    return times.empty() ? 0 : times[times.size() * percent / 100];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_ksd_web <directory> [documents] [clients] [seconds]\n");
        return 2;
    }
    const std::string dir = std::filesystem::absolute(argv[1]).string();
    const long documents = argc > 2 ? std::atol(argv[2]) : 20000;
    const int clients = argc > 3 ? std::atoi(argv[3]) : 8;
    const int seconds = argc > 4 ? std::atoi(argv[4]) : 10;
    corpus::use_bench_home(dir);
    if (!corpus::install_with_index(dir, documents)) return 1;

    const std::string addressFile = AddressFilePath();
    std::filesystem::remove(addressFile);
    auto process = plat::spawn_program(std::string(ORVANE_APPDIR) + "/ksd_web", {"--port", "0"});
    Server server;
    if (!process || !ReadAddress(addressFile, *process, &server)) {
        std::fprintf(stderr, "ksd_web did not start\n");
        return 1;
    }
    const std::vector<std::string> queries = Queries();
    std::atomic<long> failures{0};
    auto ask = [&](httplib::Client& client, const std::string& query) {
        const auto start = Clock::now();
        auto reply = client.Get((server.base + query).c_str());
        if (!reply || reply->status != 200 || !reply->body.starts_with("docs=")) {
            if (failures++ == 0)
                std::fprintf(stderr, "failed: %s -> %s\n", query.c_str(),
                             reply ? (std::to_string(reply->status) + " " + reply->body.substr(0, 80)).c_str()
                                   : httplib::to_string(reply.error()).c_str());
        }
        return Milliseconds(Clock::now() - start);
    };

    // One client alone: the time a search takes without waiting for others.
    std::vector<double> alone;
    {
        httplib::Client client("127.0.0.1", server.port);
        client.set_keep_alive(true);
        client.set_tcp_nodelay(true);
        client.set_url_encode(false);
        for (int i = 0; i < kAlone; ++i) alone.push_back(ask(client, queries[i % kQueries]));
    }

    std::vector<std::vector<double>> times(clients);
    std::atomic<bool> go{false};
    Clock::time_point deadline;
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", server.port);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            client.set_url_encode(false);
            while (!go) std::this_thread::yield();
            for (int i = c; Clock::now() < deadline; ++i) times[c].push_back(ask(client, queries[i % kQueries]));
        });
    }
    const auto start = Clock::now();
    deadline = start + std::chrono::seconds(seconds);
    go = true;
    for (std::thread& thread : threads) thread.join();
    const double elapsed = Milliseconds(Clock::now() - start) / 1000;

    kill(process->pid(), SIGTERM);
    process->wait(60000);

    std::vector<double> all;
    for (const auto& client : times) all.insert(all.end(), client.begin(), client.end());
    std::printf("documents           %ld\n", documents);
    std::printf("clients             %d, %d s, %zu requests, %ld failed\n", clients, seconds, all.size(),
                failures.load());
    std::printf("requests/s          %.0f\n", all.size() / elapsed);
    std::printf("answer median       %.2f ms\n", Percentile(all, 50));
    std::printf("answer p90          %.2f ms\n", Percentile(all, 90));
    std::printf("one client, median  %.2f ms\n", Percentile(alone, 50));
    return failures == 0 ? 0 : 1;
}
