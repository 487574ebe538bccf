// One command and its answer between the indexer and a real conversion
// worker, through the channel: the fixed cost of every call of a run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "platform/named_mutex.h"
#include "platform/process.h"
#include "tconv_channel.h"

namespace {

void BM_ChannelRoundTrip(benchmark::State& state) {
    std::string home = (std::filesystem::temp_directory_path() / "orvane-bench-XXXXXX").string();
    if (!mkdtemp(home.data())) return state.SkipWithError("no scratch directory");
    setenv("ORVANE_HOME", home.c_str(), 1);
    auto channel = TConvChannel::open();
    auto worker = plat::spawn_program("ksd_tconv", {});
    if (!channel || !worker) return state.SkipWithError("no channel or worker");
    TConvBlock block = channel->block();
    for (auto _ : state) {
        // A close with nothing open: the worker's least work.
        block.set_command(TCONV_CMD_CLOSE);
        channel->command_event().set();
        if (channel->response_event().wait(10000) != plat::NamedEvent::Wait::signaled)
            return state.SkipWithError("no answer");
    }
    block.set_command(TCONV_CMD_EXIT);
    channel->command_event().set();
    worker->wait(10000);
    std::filesystem::remove_all(home);
}
BENCHMARK(BM_ChannelRoundTrip)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
