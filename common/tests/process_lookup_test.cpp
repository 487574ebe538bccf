// Finding running programs by name.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "ksd_proc.h"
#include "probe_run.h"
#include "temp_home.h"

namespace {

class ProcessLookup : public ::testing::Test {
protected:
    ProcessLookup() {
        // A name no other process on the machine has.
        name = "orvProbe" + std::to_string(getpid());
        probe::install(home.path(name + ".exe"));
        GetProcHandleFromNameInit();
    }
    ~ProcessLookup() override { GetProcHandleFromNameDeinit(); }

    // The child may still be starting: /proc shows the new program once it
    // has replaced the spawning one.
    static std::unique_ptr<plat::Process> find_soon(const std::string& program) {
        for (int attempt = 0; attempt < 500; ++attempt) {
            if (auto found = GetProcHandleFromName(program)) return found;
            usleep(10000);
        }
        return nullptr;
    }

    testsupport::TempHome home;
    std::string name;
};

TEST_F(ProcessLookup, FindsAProgramByNameRegardlessOfCaseAndEndsIt) {
    auto child = probe::start(home.path(name + ".exe"), {"wait"});
    ASSERT_TRUE(child);
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    auto found = find_soon(upper);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->pid(), child->pid());

    // A name with its extension never matches.
    EXPECT_EQ(GetProcHandleFromName(name + ".exe"), nullptr);
    EXPECT_EQ(GetProcHandleFromName(name + "x"), nullptr);

    ASSERT_TRUE(found->kill());
    int code = 0;
    ASSERT_TRUE(child->wait(plat::INFINITE, &code));
    EXPECT_EQ(code, 128 + 9);
    EXPECT_EQ(GetProcHandleFromName(name), nullptr);
}

TEST_F(ProcessLookup, NoneAfterDeinitialisation) {
    auto child = probe::start(home.path(name + ".exe"), {"wait"});
    ASSERT_TRUE(child);
    ASSERT_TRUE(find_soon(name));
    GetProcHandleFromNameDeinit();
    EXPECT_EQ(GetProcHandleFromName(name), nullptr);
    child->kill();
    child->wait(plat::INFINITE);
}

TEST_F(ProcessLookup, UnknownNameGivesNull) { EXPECT_EQ(GetProcHandleFromName("no-such-program-anywhere"), nullptr); }

}  // namespace
