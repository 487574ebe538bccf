#include "conversion_link.h"

#include <strings.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

#include "INDEX.h"
#include "ksd_cmn.h"
#include "platform/home.h"
#include "platform/named_mutex.h"
#include "tamber_settings.h"

namespace {

// How often a call looks whether the worker is still there while it waits
// for the answer: a dead worker is noticed at once, not after the time-out.
constexpr std::uint32_t kDeathPollMs = 20;

// The program name of a program file: after the last '/', before the last '.'.
std::string program_name(const std::string& path) {
    std::string name = path.substr(path.rfind('/') + 1);
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The data home a worker serves: it is started with ORVANE_HOME set, so its
// environment tells. Workers of other homes (other users' sessions, parallel
// test runs) are none of this indexer's business.
bool serves_this_home(pid_t pid, const std::string& home) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    const std::string environment((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string wanted = "ORVANE_HOME=" + home;
    std::size_t at = 0;
    while (at < environment.size()) {
        const std::size_t end = environment.find('\0', at);
        const std::size_t stop = end == std::string::npos ? environment.size() : end;
        if (environment.compare(at, stop - at, wanted) == 0) return true;
        at = stop + 1;
    }
    return false;
}

}  // namespace

std::unique_ptr<CConversionLink> CConversionLink::Open() {
    auto channel = TConvChannel::open();
    if (!channel) return nullptr;
    std::uint32_t timeout = TAMBER_DEFAULT_TCONV_TIMEOUT;
    GetRegValue(TamberKeyPath().c_str(), TAMBER_TCONV_TIMEOUT, &timeout);
    return std::unique_ptr<CConversionLink>(new CConversionLink(std::move(channel), timeout));
}

CConversionLink::~CConversionLink() { StopWorker(); }

void CConversionLink::StartWorker() {
    // A command or answer left in an event by a worker that died would be
    // taken by the new one as its first.
    channel_->command_event().reset();
    channel_->response_event().reset();
    const std::vector<std::string> environment = {"ORVANE_HOME=" + plat::orvane_home(),
                                                  std::string(TCONV_PARENT_ENV) + "=" + std::to_string(getpid())};
    worker_ = plat::spawn_program("ksd_tconv", {}, nullptr, &environment);
    alive_ = worker_ != nullptr;
    ++starts_;
    // Always logged: a worker started again means one died or hung, and
    // that object is missing from the index.
    WriteLogEntry(__FILE__, __LINE__, "Starting tconv for the %dth time\n", starts_);
}

void CConversionLink::StopWorker() {
    if (worker_) {
        TConvBlock block = channel_->block();
        block.set_command(TCONV_CMD_EXIT);
        channel_->command_event().set();
        if (!worker_->wait(timeoutMs_)) {
            worker_->kill();
            worker_->wait(plat::INFINITE);
        }
        worker_.reset();
    }
    EndStrayWorkers();
    alive_ = false;
}

void CConversionLink::EndStrayWorkers() {
    const std::string home = plat::orvane_home();
    // Until none is left; a round that ends nothing stops the search, so a
    // process that cannot be ended never holds the indexer.
    for (bool ended = true; ended;) {
        ended = false;
        for (const plat::ProcessEntry& entry : plat::list_processes()) {
            if (strcasecmp(program_name(entry.program).c_str(), TCONV_PROGRAM_NAME) != 0) continue;
            if (!serves_this_home(entry.pid, home)) continue;
            auto process = plat::Process::open(entry.pid);
            if (process && process->kill() && process->wait(timeoutMs_)) ended = true;
        }
    }
}

void CConversionLink::EnsureWorker() {
    if (alive_) return;
    StopWorker();
    StartWorker();
}

bool CConversionLink::Call() {
    if (!alive_ || !worker_) return alive_ = false;
    channel_->command_event().set();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs_);
    for (;;) {
        const auto wait = channel_->response_event().wait(kDeathPollMs);
        if (wait == plat::NamedEvent::Wait::signaled) return true;
        if (wait == plat::NamedEvent::Wait::failed) break;
        if (!worker_->running()) {
            // It may have answered just before it ended.
            if (channel_->response_event().wait(0) == plat::NamedEvent::Wait::signaled) return true;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            WriteLogEntry(__FILE__, __LINE__, "tconv did not answer within %u ms\n", timeoutMs_);
            return alive_ = false;
        }
    }
    WriteLogEntry(__FILE__, __LINE__, "tconv ended without answering\n");
    return alive_ = false;
}
