#include "conversion_link.h"

#include <unistd.h>

#include <chrono>
#include <map>
#include <string>

#include "INDEX.h"
#include "ksd_cmn.h"
#include "ksd_proc.h"
#include "platform/home.h"
#include "platform/named_mutex.h"
#include "tamber_settings.h"

namespace {

// How often a call looks whether the worker is still there while it waits
// for the answer: a dead worker is noticed at once, not after the time-out.
constexpr std::uint32_t kDeathPollMs = 20;

// The data home and the channel a worker serves: it is started with
// ORVANE_HOME and ORVANE_TCONV_CHANNEL set, so its environment tells (a
// worker without the channel variable serves channel 0). Workers of other
// homes (other users' sessions, parallel test runs), and those of the run's
// other channels while one is replaced, are none of the caller's business.
bool serves(pid_t pid, const std::string& home, std::optional<std::uint32_t> number) {
    const std::map<std::string, std::string> environment = plat::process_environment(pid);
    const auto served = environment.find("ORVANE_HOME");
    if (served == environment.end() || served->second != home) return false;
    const auto channel = environment.find(TCONV_CHANNEL_ENV);
    return !number || (channel == environment.end() ? "0" : channel->second) == std::to_string(*number);
}

}  // namespace

std::unique_ptr<CConversionLink> CConversionLink::Open(std::uint32_t number, std::atomic<std::uint32_t>& starts) {
    auto channel = TConvChannel::open(number);
    if (!channel) return nullptr;
    std::uint32_t timeout = TAMBER_DEFAULT_TCONV_TIMEOUT;
    GetRegValue(TamberKeyPath().c_str(), TAMBER_TCONV_TIMEOUT, &timeout);
    return std::unique_ptr<CConversionLink>(new CConversionLink(std::move(channel), number, starts, timeout));
}

CConversionLink::~CConversionLink() { StopWorker(); }

void CConversionLink::StartWorker() {
    // A command or answer left in an event by a worker that died would be
    // taken by the new one as its first.
    channel_->command_event().reset();
    channel_->response_event().reset();
    const std::vector<std::string> environment = {"ORVANE_HOME=" + plat::orvane_home(),
                                                  std::string(TCONV_PARENT_ENV) + "=" + std::to_string(getpid()),
                                                  std::string(TCONV_CHANNEL_ENV) + "=" + std::to_string(number_)};
    worker_ = plat::spawn_program("ksd_tconv", {}, nullptr, &environment);
    alive_ = worker_ != nullptr;
    const std::uint32_t start = ++starts_;
    // Always logged: a worker started again means one died or hung, and
    // that object is missing from the index.
    WriteLogEntry(__FILE__, __LINE__, "Starting tconv for the %dth time\n", start);
}

void CConversionLink::StopWorker() {
    if (worker_) {
        TConvBlock block = channel_->block();
        block.set_command(TCONV_CMD_EXIT);
        channel_->command_event().set();
        // A worker stuck in a conversion never reads the exit command:
        // waiting for it would cost the time-out a second time.
        if (hung_ || !worker_->wait(timeoutMs_)) {
            worker_->kill();
            worker_->wait(plat::INFINITE);
        }
        worker_.reset();
    }
    hung_ = false;
    EndStrayWorkers(number_, timeoutMs_);
    alive_ = false;
}

void CConversionLink::EndStrayWorkers(std::optional<std::uint32_t> number, std::uint32_t timeoutMs) {
    const std::string home = plat::orvane_home();
    // Until none is left; a round that ends nothing stops the search, so a
    // process that cannot be ended never holds the indexer.
    for (bool ended = true; ended;) {
        ended = false;
        for (const plat::ProcessEntry& entry : plat::list_processes()) {
            if (!ProgramHasName(entry.program, TCONV_PROGRAM_NAME)) continue;
            if (!serves(entry.pid, home, number)) continue;
            auto process = plat::Process::open(entry.pid);
            if (process && process->kill() && process->wait(timeoutMs)) ended = true;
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
            hung_ = true;
            return alive_ = false;
        }
    }
    WriteLogEntry(__FILE__, __LINE__, "tconv ended without answering\n");
    return alive_ = false;
}
