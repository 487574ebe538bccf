// The indexer's end of one conversion channel: starts its conversion worker,
// calls it with a time-out, notices when it hangs or dies, replaces it, and
// stops it. Used by one thread at a time; a run has one link per worker.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/process.h"
#include "tconv_channel.h"

// The program name of the worker, as processes are looked up.
inline constexpr const char* TCONV_PROGRAM_NAME = "KSD_tconv";

class CConversionLink {
public:
    // Creates or opens the objects of channel `number` and reads the
    // time-out (TAMBER_TCONV_TIMEOUT). `starts` counts the starts of every
    // link of the run, for the log. Null when the channel cannot be had.
    static std::unique_ptr<CConversionLink> Open(std::uint32_t number, std::atomic<std::uint32_t>& starts);
    ~CConversionLink();  // stops the worker
    CConversionLink(const CConversionLink&) = delete;
    CConversionLink& operator=(const CConversionLink&) = delete;

    // Starts a worker (each start is counted, and logged while the run's
    // debug logging is on); when that fails the worker is not alive and every
    // call fails at once.
    void StartWorker();

    // Asks the worker held to exit (waiting up to the time-out, then ending
    // it by force; one that let a call time out is ended at once), then ends
    // every other worker process of this data home that serves this link's
    // channel.
    void StopWorker();

    // Ends every worker process of this data home that serves channel
    // `number`, or every one of them when no number is given.
    static void EndStrayWorkers(std::optional<std::uint32_t> number, std::uint32_t timeoutMs);

    // Before each object: replaces a worker that is not alive.
    void EnsureWorker();

    // Signals the command in the block and waits for the answer, the end of
    // the worker, or the time-out. False marks the worker not alive; the
    // block's out fields are valid only after true.
    bool Call();

    TConvBlock Block() const { return channel_->block(); }
    bool Alive() const { return alive_; }
    std::uint32_t TimeoutMs() const { return timeoutMs_; }

private:
    CConversionLink(std::unique_ptr<TConvChannel> channel, std::uint32_t number, std::atomic<std::uint32_t>& starts,
                    std::uint32_t timeoutMs)
        : channel_(std::move(channel)), number_(number), starts_(starts), timeoutMs_(timeoutMs) {}

    std::unique_ptr<TConvChannel> channel_;
    std::unique_ptr<plat::Process> worker_;
    bool alive_ = false;
    // The worker let a call time out: it cannot read an exit command.
    bool hung_ = false;
    const std::uint32_t number_;
    std::atomic<std::uint32_t>& starts_;
    std::uint32_t timeoutMs_;
};
