#include "platform/errors.h"
#include "platform/library.h"

#include "temp_home.h"

#include <gtest/gtest.h>

using namespace plat;

TEST(Library, BareNameLoadsFromTheInstallationDirectory) {
    for (const char* name : {"platform_test_plugin", "platform_test_plugin.so", "platform_test_plugin.dll"}) {
        std::uint32_t error = 99;
        auto library = Library::load(name, &error);
        ASSERT_TRUE(library) << name;
        EXPECT_EQ(error, ERROR_SUCCESS);
        auto answer = library->function<int (*)(int)>("platform_test_plugin_answer");
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer(20), 41);
        EXPECT_EQ(library->path(), testsupport::app_dir() + "/platform_test_plugin.so");
        EXPECT_EQ(library->symbol("no_such_symbol"), nullptr);
    }
}

TEST(Library, SystemLoaderIsTheFallback) {
    auto library = Library::load("libm.so.6");
    ASSERT_TRUE(library);
    EXPECT_NE(library->symbol("cos"), nullptr);
}

TEST(Library, MissingAndDamagedObjects) {
    testsupport::TempHome home;
    std::uint32_t error = 0;
    std::string detail;
    EXPECT_FALSE(Library::load("no_such_library_anywhere", &error, &detail));
    EXPECT_EQ(error, ERROR_MOD_NOT_FOUND);
    EXPECT_FALSE(detail.empty());

    std::string damaged = home.path("damaged.so");
    testsupport::write_file(damaged, "this is not an ELF object");
    EXPECT_FALSE(Library::load(damaged, &error, &detail));
    EXPECT_EQ(error, ERROR_BAD_FORMAT);
    EXPECT_FALSE(detail.empty());

    EXPECT_FALSE(Library::load(home.path("absent.so"), &error));
    EXPECT_EQ(error, ERROR_MOD_NOT_FOUND);
    EXPECT_FALSE(Library::load("", &error));
    EXPECT_EQ(error, ERROR_MOD_NOT_FOUND);
}
