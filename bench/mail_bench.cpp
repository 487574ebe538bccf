// The mail agent over a generated mbox of 100000 messages: walking it
// through the loaded agent, and a full indexing run in which the worker
// opens and converts every message and attachment.
//
//   bench_mail [--messages N] [--walk-only] [--keep DIR]
//
// The mbox is the user's "~/mail/Inbox" (the "Unix Mail" profile) in a
// scratch home: messages of 1-6 KB of text, every tenth with a text
// attachment and every fiftieth with an HTML body only. Reports messages
// (and items: messages and attachments) per second, the CPU time of both
// processes and the peak resident memory of the indexer and the worker.
// Targets: 2000 messages per second through the worker, under 64 MB each.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "INDEX.h"
#include "install_defaults.h"
#include "ksd_agntload.h"
#include "ksd_cmn.h"
#include "scratch_home.h"
#include "waiting_owner.h"

namespace {

// Writes the mbox one message at a time; returns its size in bytes.
std::uint64_t write_mbox(const std::string& path, int messages) {
    std::mt19937 random(4711);
    std::vector<std::string> words;
    for (int i = 0; i < 4000; ++i) words.push_back("w" + std::to_string(i * 7919 % 100003));
    auto sentence = [&](std::size_t bytes) {
        std::string text;
        while (text.size() < bytes) {
            const double u = std::uniform_real_distribution<double>(0, 1)(random);
            text += words[static_cast<std::size_t>(u * u * words.size())];
            text += text.size() % 72 < 8 ? '\n' : ' ';
        }
        return text + "\n";
    };
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < messages; ++i) {
        const std::size_t size = std::uniform_int_distribution<std::size_t>(1024, 6144)(random);
        out << "From sender" << i % 500 << "@example.org Mon Jan  2 10:" << (i / 60) % 60 / 10 << (i / 60) % 10
            << ":" << i % 60 / 10 << i % 10 << " 2023\n"
            << "From: Sender " << i % 500 << " <sender" << i % 500 << "@example.org>\n"
            << "To: User <user@example.org>\n"
            << "Subject: Message " << i << " about " << words[i % words.size()] << "\n"
            << "Date: Mon, 02 Jan 2023 10:00:00 +0000\n"
            << "Message-ID: <" << i << "@example.org>\n"
            << "Received: from mx by mail; Mon, 02 Jan 2023 10:00:05 +0000\n"
            << "MIME-Version: 1.0\n";
        if (i % 10 == 0) {
            out << "Content-Type: multipart/mixed; boundary=\"part\"\n\n--part\n"
                << "Content-Type: text/plain; charset=utf-8\n\n"
                << sentence(size) << "--part\nContent-Type: text/plain; name=\"notes.txt\"\n"
                << "Content-Disposition: attachment; filename=\"notes.txt\"\n\n"
                << sentence(1024) << "--part--\n\n";
        } else if (i % 50 == 1) {
            out << "Content-Type: text/html; charset=utf-8\n\n<html><body><p>" << sentence(size)
                << "</p></body></html>\n\n";
        } else {
            out << "Content-Type: text/plain; charset=utf-8\n\n" << sentence(size) << "\n";
        }
    }
    out.close();
    return std::filesystem::file_size(path);
}

double seconds_of(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// Every item of the mail agent's root, as the run enumerates them.
std::uint64_t walk(const AGENT_VECTORS& agent, const std::string& rootKey) {
    std::vector<unsigned char> storage(sizeof(OBJECT_HANDLE) + 4096);
    auto* object = reinterpret_cast<OBJECT_HANDLE*>(storage.data());
    object->length = 4096;
    FINDHANDLE find = AGENT_INVALID_HANDLE;
    std::uint64_t items = 0;
    for (std::uint32_t result = agent.findFirstObjectHandle(rootKey.c_str(), &find, object); result == 0;
         result = agent.findNextObjectHandle(find, object)) {
        ++items;
        object->length = 4096;
    }
    if (find != AGENT_INVALID_HANDLE) agent.closeFindObjectHandle(find);
    return items;
}

}  // namespace

int main(int argc, char** argv) {
    int messages = 100000;
    bool walkOnly = false;
    std::string keep;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--messages") == 0 && i + 1 < argc) {
            messages = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--walk-only") == 0) {
            walkOnly = true;
        } else if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc) {
            keep = argv[++i];
        } else {
            std::fprintf(stderr, "usage: bench_mail [--messages N] [--walk-only] [--keep DIR]\n");
            return 2;
        }
    }
    const std::string scratch = bench::enter_scratch_home(keep);
    if (scratch.empty()) return 1;
    const std::string mbox = scratch + "/user/mail/Inbox";
    std::uint64_t bytes = std::filesystem::exists(mbox) ? std::filesystem::file_size(mbox) : 0;
    if (!bytes) bytes = write_mbox(mbox, messages);
    const std::string documents = scratch + "/documents";
    std::filesystem::create_directories(documents);
    std::string problem;
    if (installer::install_defaults(documents, &problem) != 0) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 1;
    }
    // The mail alone, not the browser caches of whoever runs the benchmark.
    SetRegValue((AgentsKeyPath() + "\\NSCache").c_str(), "Enable", std::uint32_t{0});
    std::printf("mbox: %d messages, %.1f MB\n", messages, static_cast<double>(bytes) / 1e6);

    CAgent agents;
    agents.Load();
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const auto started = std::chrono::steady_clock::now();
    std::uint64_t items = 0;
    std::uint32_t objects = 0;
    bool used = true;
    if (walkOnly) {
        std::uint32_t index = 0;
        if (!agents.GetIndexEnabled(1, &index)) return 1;
        items = walk(*agents.entries[index].vectors, agents.entries[index].root);
    } else {
        WORDENUM_VECTORS words;
        if (!GetWordEnumPointers(&words)) return 1;
        CWaitingIndexOwner owner;
        auto run = std::make_unique<CIndex>(owner, agents, words);
        while (!owner.WaitEnded(1000)) {
        }
        std::string item;
        std::uint32_t wordCount = 0;
        run->GetProgress(&item, &objects, &wordCount);
        used = run->GetOutcome() == RunOutcome::used;
        items = objects;
        std::printf("indexed: %u objects, %u words, index %s\n", objects, wordCount, used ? "searchable" : "NOT USED");
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    rusage self{};
    rusage children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    const double indexer = seconds_of(self.ru_utime) + seconds_of(self.ru_stime) - seconds_of(before.ru_utime) -
                           seconds_of(before.ru_stime);
    const double worker = seconds_of(children.ru_utime) + seconds_of(children.ru_stime);
    std::printf("%s: %llu items in %.2f s: %.0f messages per second, %.0f items per second\n",
                walkOnly ? "walk" : "run", static_cast<unsigned long long>(items), seconds, messages / seconds,
                static_cast<double>(items) / seconds);
    std::printf("CPU: indexer %.2f s, worker %.2f s\n", indexer, worker);
    std::printf("peak memory: indexer %.1f MB, worker %.1f MB\n", self.ru_maxrss / 1024.0,
                children.ru_maxrss / 1024.0);
    if (keep.empty()) std::filesystem::remove_all(scratch);
    const std::uint64_t expected = static_cast<std::uint64_t>(messages) + (messages + 9) / 10;
    return used && items == expected ? 0 : 1;
}
