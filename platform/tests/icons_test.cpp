#include "platform/icons.h"

#include "temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace plat;

TEST(Icons, IndexesAreStableAndTurnBackIntoNames) {
    int folder = icon_index("folder");
    int text = icon_index("text-x-generic");
    EXPECT_NE(folder, text);
    EXPECT_EQ(icon_index("folder"), folder);
    EXPECT_EQ(icon_name(folder), "folder");
    EXPECT_EQ(icon_name(text), "text-x-generic");
    EXPECT_EQ(icon_name(-1), "");
    EXPECT_EQ(icon_name(1 << 30), "");
}

TEST(Icons, TypesAndIconsOfFiles) {
    testsupport::TempHome home;
    testsupport::write_file(home.path("notes"), "plain words\n");
    testsupport::write_file(home.path("blob"), std::string("\x7f" "ELF\0\0\1", 7));
    testsupport::write_file(home.path("run"), "#!/bin/sh\n");
    std::filesystem::permissions(home.path("run"), std::filesystem::perms::owner_all);
    std::filesystem::create_directories(home.path("dir.txt"));
    struct Case {
        std::string path;
        std::string type;
        std::string icon;
    } cases[] = {
        {home.path("dir.txt"), "inode/directory", "folder"},
        {"/nowhere/Report.PDF", "application/pdf", "x-office-document"},
        {"/nowhere/readme.txt", "text/plain", "text-x-generic"},
        {"/nowhere/photo.jpeg", "image/jpeg", "image-x-generic"},
        {"/nowhere/archive.tar.gz", "application/x-compressed-tar", "package-x-generic"},
        {"/nowhere/Makefile", "text/x-makefile", "text-x-generic"},
        {home.path("notes"), "text/plain", "text-x-generic"},
        {home.path("blob"), "application/octet-stream", "unknown"},
        {home.path("run"), "application/x-executable", "application-x-executable"},
        {"/nowhere/no-extension", "application/octet-stream", "unknown"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mime_type_for_file(c.path), c.type) << c.path;
        EXPECT_EQ(mime_icon_name(c.path), c.icon) << c.path;
    }
}

// The File Types dialog's lines: a type by name alone, and its description.
TEST(Icons, TypesByNameAndTheirDescriptions) {
    EXPECT_EQ(mime_type_for_name("x.doc"), "application/msword");
    EXPECT_EQ(mime_type_for_name("x.WK3"), "application/vnd.lotus-1-2-3");
    EXPECT_EQ(mime_type_for_name("x.no-such-extension"), "");
    EXPECT_EQ(mime_type_description("application/pdf"), "PDF document");
    EXPECT_EQ(mime_type_description("Text/HTML"), "HTML document");
    EXPECT_EQ(mime_type_description("application/x-no-such-type"), "");
    EXPECT_EQ(mime_type_description("../../etc/passwd"), "");
}
