// A stand-in indexer for the worker tests: starts a conversion worker through
// the indexer's own link and, when given an object of the test agent, opens
// it and asks for its attributes without waiting for the answer. Then it
// writes "ready" to the file named by its first argument and waits to be
// killed.
//
//   tconv_parent_helper READY_FILE [AGENT_TYPE OBJECT_PATH]
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "conversion_link.h"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) return 2;
    std::atomic<std::uint32_t> starts{0};
    auto link = CConversionLink::Open(0, starts);
    if (!link) return 1;
    link->StartWorker();
    if (!link->Alive()) return 1;
    if (argc == 4) {
        const auto length = static_cast<std::uint32_t>(std::strlen(argv[3]) + 1);
        std::vector<unsigned char> handle(4 + length);
        std::memcpy(handle.data(), &length, 4);
        std::memcpy(handle.data() + 4, argv[3], length);
        TConvBlock block = link->Block();
        block.set_open(static_cast<std::uint32_t>(std::atol(argv[2])), reinterpret_cast<const OBJECT_HANDLE*>(handle.data()));
        if (!link->Call() || block.open_result() != TCONV_OK) return 1;
        block.set_command(TCONV_CMD_ATTRIBUTES);
        auto channel = TConvChannel::open();
        if (!channel || !channel->command_event().set()) return 1;
    }
    std::ofstream(argv[1]) << "ready\n";
    for (;;) pause();
}
