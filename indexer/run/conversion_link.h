// The indexer's end of the conversion channel: starts the conversion worker,
// calls it with a time-out, notices when it hangs or dies, replaces it, and
// stops it. Used by the indexing thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/process.h"
#include "tconv_channel.h"

// The program name of the worker, as processes are looked up.
inline constexpr const char* TCONV_PROGRAM_NAME = "KSD_tconv";

class CConversionLink {
public:
    // Creates or opens the channel objects and reads the time-out
    // (TAMBER_TCONV_TIMEOUT). Null when
    // the channel cannot be had.
    static std::unique_ptr<CConversionLink> Open();
    ~CConversionLink();  // stops the worker
    CConversionLink(const CConversionLink&) = delete;
    CConversionLink& operator=(const CConversionLink&) = delete;

    // Starts a worker (each start is counted, and logged while the run's
    // debug logging is on); when that fails the worker is not alive and every
    // call fails at once.
    void StartWorker();

    // Asks the worker held to exit (waiting up to the time-out, then ending
    // it by force), then ends every other worker process of this data home.
    void StopWorker();

    // Before each object: replaces a worker that is not alive.
    void EnsureWorker();

    // Signals the command in the block and waits for the answer, the end of
    // the worker, or the time-out. False marks the worker not alive; the
    // block's out fields are valid only after true.
    bool Call();

    TConvBlock Block() const { return channel_->block(); }
    bool Alive() const { return alive_; }

private:
    CConversionLink(std::unique_ptr<TConvChannel> channel, std::uint32_t timeoutMs)
        : channel_(std::move(channel)), timeoutMs_(timeoutMs) {}
    void EndStrayWorkers();

    std::unique_ptr<TConvChannel> channel_;
    std::unique_ptr<plat::Process> worker_;
    bool alive_ = false;
    std::uint32_t starts_ = 0;
    std::uint32_t timeoutMs_;
};
