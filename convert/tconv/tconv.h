// The conversion worker: a windowless process that serves the conversion
// channel for the indexer. For each object it opens the object through its
// own copy of the agent, has the conversion kit identify and convert it, and
// hands back the object's date, attributes and text in pieces. Everything
// that can hang or crash on a malformed document happens here, so that it
// costs only this process.
#pragma once

#include <cstdint>
#include <memory>

#include "convkit.h"
#include "ksd_agntload.h"
#include "tconv_channel.h"

struct TConvWorker {
    std::unique_ptr<CAgent> agents;
    std::intptr_t object = AGENT_INVALID_HANDLE;  // the open object's rIo record
    DAHANDLE document = DA_INVALID_HANDLE;
    TAHANDLE text = DA_INVALID_HANDLE;
    bool firstRead = false;  // the next read starts the text
    std::uint64_t textBytes = 0;  // delivered for the open object
    bool debug = false;      // diagnostics in the worker's log
    std::unique_ptr<TConvChannel> channel;
    // Where the agent writes an attribute answer before it goes into the
    // block: aligned for the agent's pointer table, which the block is not.
    std::unique_ptr<unsigned char[]> answer{new unsigned char[TCONV_ATTRIBUTE_AREA_SIZE]};
};

// What the serve loop does after a command.
enum class TConvNext {
    answer,  // signal the response event and wait for the next command
    exit,    // end the process without an answer
    idle,    // stop serving: never answer again
};

// Carries out the command in the block.
TConvNext TConvExecute(TConvWorker& worker, TConvBlock block);

// The program: start, serve until TCONV_CMD_EXIT or a quit request (SIGTERM,
// SIGINT, SIGHUP), release everything. Returns the exit code.
int TConvMain();
