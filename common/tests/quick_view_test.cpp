// The temporary copies of quick view and the choice of viewer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ksd_agent.h"
#include "ksd_cmn.h"
#include "ksd_quickview.h"
#include "temp_home.h"

namespace {

// A stand-in object of 2500 bytes, more than one piece of the copy.
std::string content;
std::size_t position = 0;

std::int32_t fakeOpen(OBJHANDLE* out, const OBJECT_HANDLE*) {
    *out = 1;
    position = 0;
    return 0;
}
std::int32_t fakeRead(OBJHANDLE, unsigned char* buffer, std::uint32_t size, std::uint32_t* count) {
    *count = 0;
    while (*count < size && position < content.size()) buffer[(*count)++] = static_cast<unsigned char>(content[position++]);
    return *count ? 0 : AGENT_END_OF_DATA;
}
std::int32_t fakeClose(OBJHANDLE) { return 0; }

const READ_VECTORS kVectors = {fakeOpen, fakeRead, nullptr, nullptr, nullptr, nullptr, fakeClose};

class QuickView : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* previous = std::getenv("TMPDIR")) previousTmp_ = previous;
        tmp_ = home_.path("tmp");
        std::filesystem::create_directories(tmp_);
        setenv("TMPDIR", tmp_.c_str(), 1);
        content.clear();
        for (int i = 0; i < 2500; ++i) content += static_cast<char>(i % 251);
    }
    void TearDown() override {
        if (previousTmp_) setenv("TMPDIR", previousTmp_->c_str(), 1);
        else unsetenv("TMPDIR");
    }

    // A copy of the stand-in object, made through the redirected input.
    std::string Copy() {
        OBJECT_HANDLE handle{};
        const std::intptr_t io = rIoConnect(&handle, &kVectors);
        EXPECT_NE(io, AGENT_INVALID_HANDLE);
        std::string path = CopyObjectToTemporary(reinterpret_cast<void*>(io));
        rIoCloseObject(reinterpret_cast<void*>(io));
        return path;
    }

    testsupport::TempHome home_;
    std::string tmp_;
    std::optional<std::string> previousTmp_;
};

TEST_F(QuickView, CopiesHoldTheObjectsBytesInAPrivateKsdFile) {
    const std::string first = Copy();
    const std::string second = Copy();
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    for (const std::string& path : {first, second}) {
        const std::filesystem::path file(path);
        EXPECT_EQ(file.parent_path(), std::filesystem::path(tmp_));
        EXPECT_TRUE(file.filename().string().starts_with("KSD")) << path;
        EXPECT_EQ(file.extension(), ".tmp");
        EXPECT_EQ(testsupport::read_file(path), content);
        struct stat info;
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
}

TEST_F(QuickView, NoTemporaryDirectoryGivesNoCopyAndAReason) {
    setenv("TMPDIR", home_.path("missing").c_str(), 1);
    errno = 0;
    EXPECT_EQ(Copy(), "");
    EXPECT_NE(errno, 0);
}

TEST_F(QuickView, StaleCopiesGoAndEverythingElseStays) {
    const std::string copy = Copy();
    const std::string other = tmp_ + "/KSDnotes.txt";
    const std::string folder = tmp_ + "/KSDfolder.tmp";
    const std::string link = tmp_ + "/KSDlink.tmp";
    testsupport::write_file(other, "keep");
    std::filesystem::create_directories(folder);
    std::filesystem::create_symlink(other, link);
    DeleteStaleObjectCopies();
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_TRUE(std::filesystem::exists(other));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
}

TEST_F(QuickView, QuickViewPlusIsFoundThroughItsWindows1252InstallPath) {
    // The store names the folder in Windows-1252; on disk it is UTF-8.
    const std::string folder = home_.path("Vu\xc3\xa9");
    std::filesystem::create_directories(folder + "/program");
    const std::string record = home_.path("viewer.txt");
    testsupport::write_file(folder + "/program/qvp32", "#!/bin/sh\necho \"$1\" > '" + record + "'\n");
    std::filesystem::permissions(folder + "/program/qvp32", std::filesystem::perms::owner_all);
    ASSERT_TRUE(SetRegValue("SOFTWARE\\Inso\\Quick View Plus\\CurrentVersion", "InstallPath", home_.path("Vu\xe9")));

    // Words for the find box are only for the installation's own viewer.
    const std::unique_ptr<plat::Process> viewer = StartQuickViewer("/some/file.tmp", "lighthouse");
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(viewer->wait(plat::INFINITE));
    EXPECT_EQ(testsupport::read_file(record), "/some/file.tmp\n");
}

TEST_F(QuickView, TheInstallationsViewerGetsTheFindBoxText) {
    EXPECT_EQ(QuickViewerArguments("/f.txt", ""), std::vector<std::string>{"/f.txt"});
    EXPECT_EQ(QuickViewerArguments("/f.txt", "lighthouse keeper"),
              (std::vector<std::string>{"--find", "lighthouse keeper", "/f.txt"}));
    // A file whose name looks like the option is still the file.
    EXPECT_EQ(QuickViewerArguments("--find", ""), std::vector<std::string>{"--find"});
}

}  // namespace
