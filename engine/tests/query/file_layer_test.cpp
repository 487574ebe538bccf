// The file layer under the readers: reads larger than a stream's buffer,
// which go straight to the caller's memory, and held files, which tell
// whether a path still names the file they hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "os.h"
#include "temp_home.h"
#include "xstdio.h"

namespace {

std::string pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
}

TEST(FileLayerTest, LargeReadsAgreeWithTheFile) {
    testsupport::TempHome home;
    const std::string content = pattern(600000);  // read through the buffer, not mapped
    testsupport::write_file(home.path("big"), content);
    wx7_xstream_ptr s(wx7_xfopen(home.path("big"), "rb"));
    ASSERT_TRUE(s);
    ASSERT_FALSE(wx7_xwhole(s.get()));
    const struct {
        std::int64_t at;
        std::size_t n;
    } reads[] = {{0, 8191}, {5, 8192}, {8000, 20000}, {123457, 100000}, {0, 600000}, {599990, 8192}, {600000, 9000}};
    for (const auto& r : reads) {
        ASSERT_EQ(wx7_xseek(s.get(), r.at, SEEK_SET), 0);
        // A byte read first leaves part of the request in the window.
        const int first = wx7_xgetc(s.get());
        std::vector<char> got(r.n);
        const std::size_t n = wx7_xread(s.get(), got.data(), r.n);
        const std::size_t start = static_cast<std::size_t>(r.at) + (first < 0 ? 0 : 1);
        const std::size_t expected = std::min(r.n, content.size() - start);
        ASSERT_EQ(n, expected) << r.at << " " << r.n;
        EXPECT_EQ(std::string(got.data(), n), content.substr(start, n)) << r.at << " " << r.n;
        EXPECT_EQ(wx7_xtell(s.get()), static_cast<std::int64_t>(start + n));
        EXPECT_EQ(s->eof, n < r.n);
        // Reading on continues right after.
        const int next = wx7_xgetc(s.get());
        EXPECT_EQ(next, start + n < content.size() ? static_cast<unsigned char>(content[start + n]) : -1);
    }
}

TEST(FileLayerTest, PositionedReadsLeaveTheStreamWhereItWas) {
    testsupport::TempHome home;
    const std::string content = pattern(600000);
    testsupport::write_file(home.path("big"), content);
    testsupport::write_file(home.path("small"), content.substr(0, 1000));
    for (const char* name : {"big", "small"}) {
        wx7_xstream_ptr s(wx7_xfopen(home.path(name), "rb"));
        ASSERT_TRUE(s);
        const std::size_t size = name[0] == 'b' ? content.size() : 1000;
        ASSERT_EQ(wx7_xseek(s.get(), 100, SEEK_SET), 0);
        ASSERT_EQ(wx7_xgetc(s.get()), static_cast<unsigned char>(content[100]));
        // Inside the window, outside it, across the end, past the end.
        const std::int64_t offsets[] = {200, 300000, static_cast<std::int64_t>(size) - 10, static_cast<std::int64_t>(size) + 5};
        for (const std::int64_t at : offsets) {
            std::vector<char> got(512);
            const std::size_t n = wx7_xpread(s.get(), at, got.data(), got.size());
            const std::size_t expected = at >= static_cast<std::int64_t>(size) ? 0 : std::min<std::size_t>(512, size - at);
            ASSERT_EQ(n, expected) << name << " " << at;
            EXPECT_EQ(std::string(got.data(), n), content.substr(static_cast<std::size_t>(std::min<std::int64_t>(at, size)), n));
            EXPECT_EQ(wx7_xtell(s.get()), 101);
        }
        EXPECT_EQ(wx7_xgetc(s.get()), static_cast<unsigned char>(content[101]));
    }
}

TEST(FileLayerTest, HeldFileFollowsItsPath) {
    testsupport::TempHome home;
    const std::string path = home.path("dataset");
    EXPECT_FALSE(wx7_os_held_file(path).named_by(path));  // nothing to hold
    testsupport::write_file(path, "one");
    wx7_os_held_file held(path);
    EXPECT_TRUE(held.named_by(path));
    EXPECT_FALSE(held.named_by(home.path("other")));
    // Replaced whole, as the parameter file is saved: even with the same text.
    testsupport::write_file(home.path("dataset.tmp"), "one");
    ASSERT_EQ(std::rename(home.path("dataset.tmp").c_str(), path.c_str()), 0);
    EXPECT_FALSE(held.named_by(path));
    wx7_os_held_file moved = std::move(held);
    EXPECT_TRUE(wx7_os_held_file(path).named_by(path));
    std::remove(path.c_str());
    EXPECT_FALSE(moved.named_by(path));
}

}  // namespace
