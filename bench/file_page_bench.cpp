// Showing the file agent's settings page over a home folder that holds
// 100000 files in 1000 folders, as the configuration dialog shows it: the
// agent loaded with CAgent, the page created in a host window, activated
// (the tree and the root's content read) and drawn. The page reads folders
// only when they are shown, so the time must not grow with the files below
// the home folder.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ksd_agntload.h"
#include "ksd_cmn.h"

namespace {

constexpr int kTopFolders = 10;
constexpr int kFoldersEach = 100;
constexpr int kFilesEach = 100;

// A scratch data home, and a home folder of 10 folders of 100 folders of 100
// files each, with the file agent's root at the home folder.
struct Home {
    std::string dir;
    std::string rootKey;

    Home() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvane-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        dir = pattern;
        setenv("ORVANE_HOME", (dir + "/data").c_str(), 1);
        const std::string user = dir + "/user";
        setenv("HOME", user.c_str(), 1);
        const char* const types[] = {"txt", "doc", "pdf", "jpg"};
        for (int top = 0; top < kTopFolders; ++top)
            for (int folder = 0; folder < kFoldersEach; ++folder) {
                const std::string sub = user + "/Folder " + std::to_string(top) + "/Part " + std::to_string(folder);
                std::filesystem::create_directories(sub);
                for (int file = 0; file < kFilesEach; ++file)
                    std::ofstream(sub + "/note " + std::to_string(file) + "." + types[file % 4]) << "x";
            }
        const std::string agent = AgentsKeyPath() + "\\File";
        SetRegValue(agent.c_str(), "DLL", std::string("ksd_file"));
        SetRegValue(agent.c_str(), "Type", std::uint32_t{0});
        SetRegValue(agent.c_str(), "Enable", std::uint32_t{1});
        for (const char* extension : {"TXT", "DOC", "PDF"})
            SetRegValue((agent + "\\IndexedExtensions").c_str(), extension, std::uint32_t{1});
        CreateNextRootKey(agent.c_str(), user, rootKey);
    }
    ~Home() { std::filesystem::remove_all(dir); }
};

void BM_ShowPage(benchmark::State& state) {
    Home home;
    CAgent agents;
    if (!agents.Load(0)) {
        state.SkipWithError("the file agent did not load");
        return;
    }
    AGENT_VECTORS* agent = agents.entries[0].vectors;
    QWidget host;
    host.resize(1000, 700);
    host.show();
    QApplication::processEvents();
    for (auto _ : state) {
        void* page = nullptr;
        if (agent->createPropertyPage(&host, home.rootKey.c_str(), &page) != 0 || !page) {
            state.SkipWithError("no page");
            return;
        }
        auto* widget = static_cast<QWidget*>(page);
        widget->setGeometry(0, 0, 1000, 700);
        widget->show();
        agent->activatePropertyPage();
        benchmark::DoNotOptimize(host.grab());
        state.PauseTiming();
        agent->destroyPropertyPage();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ShowPage)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
