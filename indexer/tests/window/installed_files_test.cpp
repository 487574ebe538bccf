// The indexer's installed files (help pages, animation) and the completion
// sound's file.
#include "installed_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "completion_sound.h"
#include "platform/errors.h"
#include "platform/registry.h"
#include "temp_home.h"

namespace {

bool Exists(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

TEST(TamberInstalledFilesTest, EveryHelpTopicHasItsPageAndTheAnimationIsThere) {
    EXPECT_EQ(HelpPagePath(HELP_CONTENTS), testsupport::app_dir() + "/help/ksd_tamber.html");
    EXPECT_EQ(HelpPagePath(HELP_HIDE), testsupport::app_dir() + "/help/ksd_tamber-1503.html");
    for (std::uint32_t topic : {0u, 1501u, 1502u, 1503u, 1504u, 1505u, 1506u, 1513u, 1514u, 1515u, 1516u, 1517u,
                                1518u, 1519u, 1520u, 1521u})
        EXPECT_TRUE(Exists(HelpPagePath(topic))) << topic;
    EXPECT_TRUE(Exists(AppPathFile(TAMBER_ANIMATION)));
}

TEST(TamberInstalledFilesTest, HelpOpensThroughXdgOpenOrSaysWhy) {
    testsupport::TempHome home;
    const std::string bin = home.path("bin");
    testsupport::write_file(bin + "/xdg-open", "#!/bin/sh\necho \"$*\" > '" + home.path("opened") + "'\n");
    chmod((bin + "/xdg-open").c_str(), 0755);
    const std::string path = std::getenv("PATH");
    setenv("PATH", bin.c_str(), 1);
    EXPECT_EQ(OpenHelpPage(HELP_SOURCES), 0u);
    EXPECT_EQ(OpenHelpPage(4711), plat::ERROR_FILE_NOT_FOUND);
    for (int i = 0; i < 6000 && testsupport::read_file(home.path("opened")).empty(); ++i) usleep(10000);
    EXPECT_EQ(testsupport::read_file(home.path("opened")), HelpPagePath(HELP_SOURCES) + "\n");
    // No xdg-open, or one that finds no browser (its exit status 3).
    setenv("PATH", home.path("nothing").c_str(), 1);
    EXPECT_EQ(OpenHelpPage(HELP_SOURCES), plat::ERROR_NO_ASSOCIATION);
    testsupport::write_file(bin + "/xdg-open", "#!/bin/sh\nexit 3\n");
    setenv("PATH", bin.c_str(), 1);
    EXPECT_EQ(OpenHelpPage(HELP_SOURCES), plat::ERROR_NO_ASSOCIATION);
    setenv("PATH", path.c_str(), 1);
}

TEST(TamberInstalledFilesTest, SoundSchemeEntryNamesAnAbsoluteFile) {
    testsupport::TempHome home;
    const std::string wav = home.path("done.wav");
    testsupport::write_file(wav, "RIFF");
    std::string fallback;
    {
        testsupport::TempHome empty;
        fallback = CompletionSoundFile();  // the desktop's own sound, if it has one
    }
    struct Case {
        std::string value;
        bool used;
    };
    for (const Case& c : {Case{wav, true}, Case{"done.wav", false}, Case{home.path("missing.wav"), false},
                          Case{home.dir(), false}, Case{"-h", false}}) {
        plat::HKEY key = nullptr;
        ASSERT_EQ(plat::reg_create_key(plat::HKEY_CURRENT_USER, INDEX_FINISHED_SOUND_KEY, &key), 0u);
        plat::reg_set_value(key, "", plat::REG_SZ, c.value.c_str(), static_cast<std::uint32_t>(c.value.size() + 1));
        plat::reg_close_key(key);
        EXPECT_EQ(CompletionSoundFile(), c.used ? wav : fallback) << c.value;
    }
}

}  // namespace
