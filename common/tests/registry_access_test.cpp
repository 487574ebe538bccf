// Typed settings reads and writes.
#include <gtest/gtest.h>

#include <string>

#include "ksd_cmn.h"
#include "platform/errors.h"
#include "temp_home.h"

namespace {

constexpr const char* kKey = "SOFTWARE\\KestrelSystems\\Orvane Search\\My Computer\\97 - 2.5\\Test";
constexpr const char* kMissingKey = "SOFTWARE\\KestrelSystems\\Orvane Search\\My Computer\\97 - 2.5\\Nowhere\\Deeper";

class RegistryAccess : public ::testing::Test {
protected:
    testsupport::TempHome home;
};

TEST_F(RegistryAccess, MissingValueLeavesOutputAndStoreAlone) {
    ASSERT_EQ(SetRegValue(kKey, "Present", std::uint32_t{1}), 1);
    const std::string hiveBefore = testsupport::read_file(plat::reg_hive_path(HKEY_LOCAL_MACHINE));

    struct Case {
        const char* key;
        const char* name;
    };
    for (const Case& c : {Case{kKey, "Absent"}, Case{kMissingKey, "Absent"}}) {
        std::uint32_t number = 1234;
        std::int32_t signedNumber = -5;
        std::string text = "default";
        unsigned char buffer[4] = {9, 9, 9, 9};
        std::uint32_t size = 77;

        plat::set_last_error(0);
        EXPECT_EQ(GetRegValue(c.key, c.name, &number), 0);
        EXPECT_EQ(plat::get_last_error(), plat::ERROR_FILE_NOT_FOUND);
        plat::set_last_error(0);
        EXPECT_EQ(GetRegValue(HKEY_LOCAL_MACHINE, c.key, c.name, &signedNumber), 0);
        EXPECT_EQ(plat::get_last_error(), plat::ERROR_FILE_NOT_FOUND);
        plat::set_last_error(0);
        EXPECT_EQ(GetRegValue(c.key, c.name, text), 0);
        EXPECT_EQ(plat::get_last_error(), plat::ERROR_FILE_NOT_FOUND);
        plat::set_last_error(0);
        EXPECT_EQ(GetRegValue(c.key, c.name, buffer, sizeof buffer, &size), 0);
        EXPECT_EQ(plat::get_last_error(), plat::ERROR_FILE_NOT_FOUND);

        EXPECT_EQ(number, 1234u);
        EXPECT_EQ(signedNumber, -5);
        EXPECT_EQ(text, "default");
        EXPECT_EQ(buffer[0], 9);
        EXPECT_EQ(size, 77u);
    }
    // No key was created on the way, not even for the key that did not exist.
    EXPECT_EQ(RegKeyExists(kMissingKey), 0);
    EXPECT_EQ(RegKeyExists("SOFTWARE\\KestrelSystems\\Orvane Search\\My Computer\\97 - 2.5\\Nowhere"), 0);
    EXPECT_EQ(testsupport::read_file(plat::reg_hive_path(HKEY_LOCAL_MACHINE)), hiveBefore);
}

TEST_F(RegistryAccess, StringsRoundTripWithTheirTerminatingZero) {
    for (const std::string& text : {std::string("C:/Orvane"), std::string(), std::string("Gr\xFC\xDF" "e \x80")}) {
        ASSERT_EQ(SetRegValue(kKey, "Text", text), 1);
        unsigned char raw[64];
        std::uint32_t size = 0;
        ASSERT_EQ(GetRegValue(kKey, "Text", raw, sizeof raw, &size), 1);
        EXPECT_EQ(size, text.size() + 1);
        EXPECT_EQ(raw[text.size()], 0);
        std::string back = "old";
        ASSERT_EQ(GetRegValue(kKey, "Text", back), 1);
        EXPECT_EQ(back, text);
    }
}

TEST_F(RegistryAccess, StringReadOfBytesWithoutZeroKeepsThemAll) {
    const unsigned char raw[3] = {'a', 'b', 'c'};
    ASSERT_EQ(SetRegValue(kKey, "Raw", raw, sizeof raw), 1);
    std::string text;
    ASSERT_EQ(GetRegValue(kKey, "Raw", text), 1);
    EXPECT_EQ(text, "abc");
}

TEST_F(RegistryAccess, NumbersRoundTripAsFourLittleEndianBytes) {
    ASSERT_EQ(SetRegValue(kKey, "Unsigned", std::uint32_t{0xA1B2C3D4}), 1);
    ASSERT_EQ(SetRegValue(kKey, "Signed", std::int32_t{-2}), 1);
    std::uint32_t u = 0;
    std::int32_t s = 0;
    EXPECT_EQ(GetRegValue(kKey, "Unsigned", &u), 1);
    EXPECT_EQ(u, 0xA1B2C3D4u);
    EXPECT_EQ(GetRegValue(HKEY_LOCAL_MACHINE, kKey, "Signed", &s), 1);
    EXPECT_EQ(s, -2);
    // The stored type is not examined: the signed value reads as unsigned.
    EXPECT_EQ(GetRegValue(kKey, "Signed", &u), 1);
    EXPECT_EQ(u, 0xFFFFFFFEu);

    unsigned char raw[8];
    std::uint32_t size = 0;
    ASSERT_EQ(GetRegValue(kKey, "Unsigned", raw, sizeof raw, &size), 1);
    ASSERT_EQ(size, 4u);
    EXPECT_EQ(raw[0], 0xD4);
    EXPECT_EQ(raw[3], 0xA1);
}

TEST_F(RegistryAccess, NumberReadOfALongerValueFails) {
    const unsigned char five[5] = {1, 2, 3, 4, 5};
    ASSERT_EQ(SetRegValue(kKey, "Five", five, sizeof five), 1);
    std::uint32_t number = 99;
    plat::set_last_error(0);
    EXPECT_EQ(GetRegValue(kKey, "Five", &number), 0);
    EXPECT_EQ(plat::get_last_error(), plat::ERROR_MORE_DATA);
    EXPECT_EQ(number, 99u);
}

TEST_F(RegistryAccess, NumberReadOfAShorterValueIsZeroExtended) {
    const unsigned char two[2] = {0x34, 0x12};
    ASSERT_EQ(SetRegValue(kKey, "Two", two, sizeof two), 1);
    std::uint32_t number = 0xFFFFFFFF;
    EXPECT_EQ(GetRegValue(kKey, "Two", &number), 1);
    EXPECT_EQ(number, 0x1234u);
}

TEST_F(RegistryAccess, RawReadReportsTheStoredSize) {
    const unsigned char data[6] = {0, 1, 2, 3, 4, 5};
    ASSERT_EQ(SetRegValue(kKey, "Blob", data, sizeof data), 1);

    unsigned char small[4] = {7, 7, 7, 7};
    std::uint32_t size = 0;
    plat::set_last_error(4242);
    EXPECT_EQ(GetRegValue(kKey, "Blob", small, sizeof small, &size), 0);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(small[0], 7);  // nothing read
    EXPECT_EQ(plat::get_last_error(), 4242u);

    // A size inquiry without a buffer.
    size = 0;
    EXPECT_EQ(GetRegValue(kKey, "Blob", nullptr, 0, &size), 0);
    EXPECT_EQ(size, 6u);

    unsigned char big[16] = {};
    EXPECT_EQ(GetRegValue(kKey, "Blob", big, sizeof big, &size), 1);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(big[5], 5);

    // Empty values are values too.
    ASSERT_EQ(SetRegValue(kKey, "Empty", nullptr, 0), 1);
    EXPECT_EQ(GetRegValue(kKey, "Empty", big, sizeof big, &size), 1);
    EXPECT_EQ(size, 0u);
}

TEST_F(RegistryAccess, BadArgumentsFailClearly) {
    plat::set_last_error(0);
    EXPECT_EQ(GetRegValue(kKey, "Blob", nullptr, 0, nullptr), 0);
    EXPECT_EQ(plat::get_last_error(), plat::ERROR_INVALID_PARAMETER);
    EXPECT_EQ(SetRegValue(kKey, "Blob", nullptr, 3), 0);
    EXPECT_EQ(plat::get_last_error(), plat::ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegKeyExists(kKey), 0);  // the failed write created nothing
    EXPECT_EQ(GetRegValue(kKey, "Number", static_cast<std::uint32_t*>(nullptr)), 0);
}

TEST_F(RegistryAccess, WritesCreateTheKeyPath) {
    EXPECT_EQ(RegKeyExists(kKey), 0);
    ASSERT_EQ(SetRegValue(kKey, "Name", std::string("value")), 1);
    EXPECT_EQ(RegKeyExists(kKey), 1);
    EXPECT_EQ(RegKeyExists(KSD_ROOT_KEY), 1);
    // Reads of the current user's hive go there, not to the machine's.
    std::string text;
    EXPECT_EQ(GetRegValue(HKEY_CURRENT_USER, kKey, "Name", text), 0);
    EXPECT_EQ(RegKeyExists(kKey, HKEY_CURRENT_USER), 0);
}

}  // namespace
