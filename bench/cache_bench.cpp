// Walking and converting a generated browser cache through the browser-cache
// agent, loaded with CAgent as the indexer and the worker load it.
//
//   bench_cache [--entries N]
//
// The cache holds N entries (20000 by default), half in a Firefox profile,
// half in a Chromium profile: HTML pages of 2 to 20 KB of text whose bodies
// are gzip (60 %), brotli (20 %), zstd (10 %) or plain (10 %); one entry in
// twenty is a style sheet or a picture, which are no objects. Reports the
// entries walked per second (the enumeration alone), the objects walked and
// converted per second (each opened through rIoConnect, converted by the
// kit and its text read, as the worker does), and the peak resident memory
// after each.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "cache_fixtures.h"
#include "convkit.h"
#include "ksd_agent.h"
#include "ksd_agntload.h"
#include "ksd_cmn.h"

namespace {

std::string page(std::mt19937& random, int n) {
    static const char* const words[] = {"harbour", "keeper", "lamp", "tide", "beacon", "stairs", "storm", "rope",
                                        "gull",    "reef",   "chart", "fog", "signal", "night", "boat", "quay"};
    std::uniform_int_distribution<std::size_t> size(2000, 20000);
    std::string html = "<html><head><title>Page " + std::to_string(n) + " of the harbour</title></head><body><p>";
    const std::size_t target = size(random);
    while (html.size() < target) {
        html += words[random() % 16];
        html += random() % 12 == 0 ? ".</p><p>" : " ";
    }
    return html + "</p></body></html>";
}

// The body and its Content-Encoding for entry n.
std::pair<std::string, std::string> encoded(const std::string& body, int n) {
    switch (n % 10) {
        case 0: case 1: case 2: case 3: case 4: case 5: return {cachetest::gzip(body), "gzip"};
        case 6: case 7: return {cachetest::brotli(body), "br"};
        case 8: return {cachetest::zstd(body), "zstd"};
        default: return {body, ""};
    }
}

std::size_t write_cache(cachetest::BrowserHome& browsers, int entries) {
    std::mt19937 random(20240506);
    const std::string firefox = browsers.firefox_profile("bench.default-release");
    const std::string chromium = browsers.chromium_profile("chromium", "Default");
    std::size_t objects = 0;
    for (int n = 0; n < entries; ++n) {
        const bool other = n % 20 == 19;
        const std::string type = other ? (n % 40 == 19 ? "text/css" : "image/png") : "text/html";
        const auto [body, encoding] = encoded(other ? std::string("p { margin: 0 }") : page(random, n), n);
        const std::string address = "https://example.org/harbour/" + std::to_string(n);
        const std::string field = encoding.empty() ? "" : "Content-Encoding: " + encoding + "\r\n";
        if (n % 2 == 0) {
            browsers.add_firefox_entry(
                firefox, cachetest::cache2_entry(":" + address,
                                                 "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\n" + field, body));
        } else {
            std::vector<std::string> fields = {"content-type:" + type};
            if (!encoding.empty()) fields.push_back("content-encoding:" + encoding);
            browsers.add_chromium_entry(
                chromium, cachetest::simple_entry("1/0/_dk_https://example.org https://example.org " + address,
                                                  cachetest::chromium_head("HTTP/1.1 200", fields), body));
        }
        objects += other ? 0 : 1;
    }
    return objects;
}

double peak_mib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Every object of one enumeration; `each` is called with its handle.
template <class Each>
std::size_t walk(AGENT_VECTORS& agent, Each&& each) {
    std::vector<unsigned char> storage(sizeof(OBJECT_HANDLE) + 4096);
    auto* object = reinterpret_cast<OBJECT_HANDLE*>(storage.data());
    std::size_t count = 0;
    object->length = 4096;
    FINDHANDLE find = 0;
    std::uint32_t result = agent.findFirstObjectHandle("", &find, object);
    while (result == 0) {
        ++count;
        each(object);
        object->length = 4096;
        result = agent.findNextObjectHandle(find, object);
    }
    if (find != AGENT_INVALID_HANDLE) agent.closeFindObjectHandle(find);
    return count;
}

// Converts one object as the worker does; the bytes of text it gives.
std::size_t convert(AGENT_VECTORS& agent, const OBJECT_HANDLE* handle) {
    const std::intptr_t io = rIoConnect(handle, &agent.read);
    if (io == AGENT_INVALID_HANDLE) return 0;
    DAHANDLE document = DA_INVALID_HANDLE;
    if (DAOpenDocument(&document, DA_SPEC_REDIRECT, reinterpret_cast<void*>(io), 0) != DA_OK) {
        rIoCloseObject(reinterpret_cast<void*>(io));
        return 0;
    }
    const std::uint16_t fallback = DA_FORMAT_STRINGS;
    DASetOption(document, DA_OPTION_FALLBACK_FORMAT, &fallback, sizeof fallback);
    TAHANDLE text = DA_INVALID_HANDLE;
    std::size_t bytes = 0;
    if (TAOpenText(document, &text) == DA_OK) {
        std::vector<unsigned char> buffer(64 * 1024);
        std::uint32_t count = 0;
        std::int32_t result = TAReadFirst(text, buffer.data(), static_cast<std::uint32_t>(buffer.size()), &count);
        bytes += count;
        while (result == DA_OK) {
            result = TAReadNext(text, buffer.data(), static_cast<std::uint32_t>(buffer.size()), &count);
            bytes += count;
        }
        TACloseText(text);
    }
    DACloseDocument(document);
    return bytes;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    int entries = 20000;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--entries") == 0 && i + 1 < argc) {
            entries = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: bench_cache [--entries N]\n");
            return 2;
        }
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "orvane-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    const std::string scratch = pattern;
    setenv("ORVANE_HOME", (scratch + "/home").c_str(), 1);
    std::size_t objects = 0;
    {
        cachetest::BrowserHome browsers(scratch + "/user");
        objects = write_cache(browsers, entries);
        std::printf("cache: %d entries, %zu of them pages, in %s\n", entries, objects, browsers.dir().c_str());
        const double generated = peak_mib();

        const std::string key = AgentsKeyPath() + "\\NSCache";
        SetRegValue(key.c_str(), "DLL", std::string("ksd_nsc"));
        SetRegValue(key.c_str(), "Type", std::uint32_t{7});
        SetRegValue(key.c_str(), "Enable", std::uint32_t{1});
        CAgent agents;
        if (!agents.Load(7)) {
            std::fprintf(stderr, "the browser-cache agent did not load\n");
            return 1;
        }
        AGENT_VECTORS& agent = *agents.entries[0].vectors;
        DAInit();

        auto started = std::chrono::steady_clock::now();
        const std::size_t walked = walk(agent, [](const OBJECT_HANDLE*) {});
        const double walkSeconds = seconds_since(started);
        const double afterWalk = peak_mib();

        started = std::chrono::steady_clock::now();
        std::size_t text = 0;
        const std::size_t converted = walk(agent, [&](const OBJECT_HANDLE* handle) { text += convert(agent, handle); });
        const double convertSeconds = seconds_since(started);
        DADeInit();

        std::printf("walk:             %zu objects in %.2f s, %.0f entries per second, peak %.1f MiB (%.1f before)\n",
                    walked, walkSeconds, entries / walkSeconds, afterWalk, generated);
        std::printf("walk and convert: %zu objects in %.2f s, %.0f entries per second, %.1f MB of text, peak %.1f MiB\n",
                    converted, convertSeconds, entries / convertSeconds, text / 1e6, peak_mib());
        if (walked != objects || converted != objects) std::fprintf(stderr, "not every page came out\n");
    }
    std::filesystem::remove_all(scratch);
    return 0;
}
