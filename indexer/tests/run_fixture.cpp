#include "run_fixture.h"

#include <filesystem>

#include "install_defaults.h"
#include "ksd_agntload.h"
#include "ksd_cmn.h"
#include "platform/errors.h"
#include "ksd_idxquery.h"
#include "tamber_settings.h"
#include "test_agent_setup.h"

namespace pipeline_test {

void RunFixture::SetUp() {
    objects_ = home_.path("objects");
    std::filesystem::create_directories(objects_);
    RegisterTestAgent(objects_, kType);
    const std::string idx = std::string(KSD_ROOT_KEY) + "\\" + IDX_REG_SUBKEY;
    for (const char* name : {IDX_REG_INDEX_LOCATION, IDX_REG_SEARCH_LOCATION}) {
        const std::string directory = home_.path(name);
        std::filesystem::create_directories(directory);
        SetRegValue(idx.c_str(), name, directory);
    }
    ASSERT_TRUE(GetWordEnumPointers(&words_));
}

void RunFixture::AddObject(const std::string& name, const std::string& content) {
    testsupport::write_file(objects_ + "/" + name, content);
}

void RunFixture::ReleaseHangingObject() { testsupport::write_file(home_.home() + "/release", ""); }

void RunFixture::AddBulkyObjects() {
    for (int i = 0; i < 200; ++i) {
        std::string text;
        for (int k = 0; k < 300; ++k)
            text.append(1, 'u').append(std::to_string(i)).append(1, 'x').append(std::to_string(k)).append(1, ' ');
        AddObject(std::string(1, 'b').append(std::to_string(i)).append(".txt"), text);
    }
}

void RunFixture::Install(const std::string& documents) {
    const std::string test = AgentsKeyPath() + "\\Test";
    SetRegValue(test.c_str(), "Enable", std::uint32_t{0});
    SetRegValue(test.c_str(), "Type", std::uint32_t{70});
    std::filesystem::create_directories(documents);
    std::string problem;
    ASSERT_EQ(installer::install_defaults(documents, &problem), 0u) << problem;
}

void RunFixture::SetWorkers(std::uint32_t workers) {
    SetRegValue(TamberKeyPath().c_str(), TAMBER_TCONV_WORKERS, workers);
}

std::map<std::string, std::string> RunFixture::SearchableIndexFiles() {
    std::string directory;
    GetRegValue((std::string(KSD_ROOT_KEY) + "\\" + IDX_REG_SUBKEY).c_str(), IDX_REG_SEARCH_LOCATION, directory);
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        if (entry.is_regular_file())
            files[entry.path().filename().string()] = testsupport::read_file(entry.path().string());
    return files;
}

RunResult RunFixture::Run() {
    CAgent agents;
    agents.Load();
    CWaitingIndexOwner owner;
    CIndex run(owner, agents, words_);
    EXPECT_TRUE(owner.WaitEnded(kRunLimitMs));
    RunResult result{run.GetOutcome(), 0, 0, run.GetFailure()};
    std::string item;
    run.GetProgress(&item, &result.objects, &result.words);
    EXPECT_EQ(owner.Failure(), 0u);
    return result;
}

std::vector<Found> RunFixture::Search(const std::string& query) {
    std::vector<Found> found;
    void* search = nullptr;
    std::uint32_t total = 0;
    const std::uint32_t started = IdxStartSearch(&search, query.c_str(), nullptr, &total);
    if (started == plat::ERROR_NO_DATA) return found;
    EXPECT_EQ(started, 0u) << query;
    if (started != 0) return found;
    std::vector<unsigned char> buffer(70000);
    for (std::uint32_t i = 0; i < total && i < IDX_MAX_RESULTS; ++i) {
        std::uint32_t needed = 0;
        auto* record = reinterpret_cast<KSDSEARCHRESULT*>(buffer.data());
        if (IdxGetSearchResult(search, record, static_cast<std::uint32_t>(buffer.size()), &needed) != 0) break;
        const KSDOPAQUEDATA* opaque = &record->opaque;
        found.push_back({opaque->agentType,
                         std::string(reinterpret_cast<const char*>(KsdOpaqueObjectHandle(opaque)),
                                     opaque->objectHandleLength),
                         KsdOpaqueTitle(opaque), KsdOpaqueSubject(opaque), KsdOpaqueAuthor(opaque),
                         KsdOpaqueLocation(opaque), KsdOpaqueText(opaque)});
    }
    IdxEndSearch(search);
    return found;
}

}  // namespace pipeline_test
