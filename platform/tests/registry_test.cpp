#include "platform/errors.h"
#include "platform/process.h"
#include "platform/registry.h"

#include "temp_home.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>

using namespace plat;

namespace {

struct Key {
    HKEY handle = nullptr;
    ~Key() {
        if (handle) reg_close_key(handle);
    }
};

std::uint32_t set_text(HKEY key, std::string_view name, const std::string& text) {
    return reg_set_value(key, name, REG_SZ, text.c_str(), static_cast<std::uint32_t>(text.size() + 1));
}

std::string get_text(HKEY key, std::string_view name) {
    char buffer[4096];
    std::uint32_t size = sizeof buffer;
    std::uint32_t type = 0;
    if (reg_query_value(key, name, &type, buffer, &size) != ERROR_SUCCESS || type != REG_SZ) return "<missing>";
    return std::string(buffer, size ? size - 1 : 0);
}

std::vector<std::string> sub_keys(HKEY key) {
    std::vector<std::string> names;
    std::string name;
    for (std::uint32_t i = 0; reg_enum_key(key, i, &name) == ERROR_SUCCESS; ++i) names.push_back(name);
    return names;
}

// A key path of `levels` keys.
std::string nested_path(int levels) {
    std::string path = "k";
    for (int i = 1; i < levels; ++i) path += "\\k";
    return path;
}

}  // namespace

TEST(Registry, KeysAndValuesCompareWithoutCaseAndKeepIt) {
    testsupport::TempHome home;
    Key key;
    std::uint32_t disposition = 0;
    ASSERT_EQ(reg_create_key(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kestrel\\Caf\xC9", &key.handle, &disposition), 0u);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    ASSERT_EQ(set_text(key.handle, "IndexLocation", "/data/index1"), 0u);
    ASSERT_EQ(set_text(key.handle, "INDEXLOCATION", "/data/index2"), 0u);  // replaces, keeps the first case

    Key again;
    ASSERT_EQ(reg_create_key(HKEY_LOCAL_MACHINE, "software\\KESTREL\\caf\xE9", &again.handle, &disposition), 0u);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    EXPECT_EQ(get_text(again.handle, "indexlocation"), "/data/index2");
    std::string name;
    ASSERT_EQ(reg_enum_value(again.handle, 0, &name, nullptr, nullptr), 0u);
    EXPECT_EQ(name, "IndexLocation");
    EXPECT_EQ(reg_enum_value(again.handle, 1, &name, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    Key software;
    ASSERT_EQ(reg_open_key(HKEY_LOCAL_MACHINE, "Software\\kestrel", &software.handle), 0u);
    EXPECT_EQ(sub_keys(software.handle), std::vector<std::string>{"Caf\xC9"});
    // The user hive is a separate store.
    Key user;
    EXPECT_EQ(reg_open_key(HKEY_CURRENT_USER, "SOFTWARE", &user.handle), ERROR_FILE_NOT_FOUND);
}

TEST(Registry, TypedValuesAndTheSizeProtocol) {
    testsupport::TempHome home;
    Key key;
    ASSERT_EQ(reg_create_key(HKEY_CURRENT_USER, "Idx", &key.handle), 0u);
    std::uint32_t number = 0x1a;
    const unsigned char bytes[] = {0, 1, 2, 0xFF, '\n'};
    ASSERT_EQ(reg_set_value(key.handle, "Count", REG_DWORD, &number, 4), 0u);
    ASSERT_EQ(reg_set_value(key.handle, "Blob", REG_BINARY, bytes, sizeof bytes), 0u);
    ASSERT_EQ(reg_set_value(key.handle, "", REG_SZ, "default", 8), 0u);
    ASSERT_EQ(reg_set_value(key.handle, "Empty", REG_BINARY, nullptr, 0), 0u);
    EXPECT_EQ(reg_set_value(key.handle, "Bad", REG_BINARY, nullptr, 3), ERROR_INVALID_PARAMETER);

    std::uint32_t type = 0;
    std::uint32_t size = 0;
    ASSERT_EQ(reg_query_value(key.handle, "Blob", &type, nullptr, &size), 0u);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(size, sizeof bytes);

    unsigned char small[2] = {0x77, 0x77};
    size = sizeof small;
    EXPECT_EQ(reg_query_value(key.handle, "Blob", &type, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, sizeof bytes);
    EXPECT_EQ(small[0], 0x77);  // nothing copied

    unsigned char whole[8] = {};
    size = sizeof whole;
    ASSERT_EQ(reg_query_value(key.handle, "Blob", &type, whole, &size), 0u);
    EXPECT_EQ(std::memcmp(whole, bytes, sizeof bytes), 0);

    std::uint32_t read_number = 0;
    size = 4;
    ASSERT_EQ(reg_query_value(key.handle, "count", &type, &read_number, &size), 0u);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(read_number, 0x1au);
    EXPECT_EQ(get_text(key.handle, ""), "default");
    size = 0;
    EXPECT_EQ(reg_query_value(key.handle, "Empty", &type, whole, &size), 0u);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(reg_query_value(key.handle, "Missing", &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(reg_delete_value(key.handle, "BLOB"), 0u);
    EXPECT_EQ(reg_delete_value(key.handle, "Blob"), ERROR_FILE_NOT_FOUND);
}

TEST(Registry, ExchangeSwapsTwoValuesInOneWrite) {
    testsupport::TempHome home;
    Key key;
    ASSERT_EQ(reg_create_key(HKEY_CURRENT_USER, "Idx", &key.handle), 0u);
    const std::uint32_t number = 7;
    ASSERT_EQ(set_text(key.handle, "IndexLocation", "/data/a"), 0u);
    ASSERT_EQ(reg_set_value(key.handle, "SearchLocation", REG_DWORD, &number, 4), 0u);

    ASSERT_EQ(reg_exchange_values(key.handle, "indexlocation", "SEARCHLOCATION"), 0u);
    EXPECT_EQ(get_text(key.handle, "SearchLocation"), "/data/a");
    std::uint32_t type = 0, read = 0, size = 4;
    ASSERT_EQ(reg_query_value(key.handle, "IndexLocation", &type, &read, &size), 0u);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(read, 7u);
    std::string name;
    ASSERT_EQ(reg_enum_value(key.handle, 0, &name, nullptr, nullptr), 0u);
    EXPECT_EQ(name, "IndexLocation");  // names stay where they were

    EXPECT_EQ(reg_exchange_values(key.handle, "IndexLocation", "Missing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(get_text(key.handle, "SearchLocation"), "/data/a");
}

TEST(Registry, EnumerationDeletionAndHandles) {
    testsupport::TempHome home;
    Key root;
    ASSERT_EQ(reg_create_key(HKEY_LOCAL_MACHINE, "Agents\\", &root.handle), 0u);
    for (const char* name : {"ksd_file", "ksd_mapi", "ksd_nsc"}) {
        Key agent;
        ASSERT_EQ(reg_create_key(root.handle, std::string(name) + "\\Roots\\0", &agent.handle), 0u);
        ASSERT_EQ(set_text(agent.handle, "Path", name), 0u);
    }
    EXPECT_EQ(sub_keys(root.handle), (std::vector<std::string>{"ksd_file", "ksd_mapi", "ksd_nsc"}));

    Key doomed;
    ASSERT_EQ(reg_open_key(root.handle, "KSD_MAPI\\roots", &doomed.handle), 0u);
    EXPECT_EQ(reg_delete_key(root.handle, "ksd_mapi"), 0u);
    EXPECT_EQ(sub_keys(root.handle), (std::vector<std::string>{"ksd_file", "ksd_nsc"}));
    EXPECT_EQ(reg_enum_key(doomed.handle, 0, nullptr), ERROR_KEY_DELETED);
    EXPECT_EQ(set_text(doomed.handle, "x", "y"), ERROR_KEY_DELETED);
    EXPECT_EQ(reg_delete_key(root.handle, "ksd_mapi"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(reg_delete_key(root.handle, ""), ERROR_INVALID_PARAMETER);

    Key bad;
    EXPECT_EQ(reg_create_key(root.handle, "a\\\\b", &bad.handle), ERROR_BAD_PATHNAME);
    EXPECT_EQ(reg_open_key(root.handle, "\\a", &bad.handle), ERROR_BAD_PATHNAME);

    // An empty key survives in the file.
    Key empty;
    ASSERT_EQ(reg_create_key(HKEY_LOCAL_MACHINE, "Gui", &empty.handle), 0u);
    EXPECT_NE(testsupport::read_file(reg_hive_path(HKEY_LOCAL_MACHINE)).find("\n[Gui]\n"), std::string::npos);

    HKEY closed = nullptr;
    ASSERT_EQ(reg_open_key(HKEY_LOCAL_MACHINE, "", &closed), 0u);
    EXPECT_EQ(reg_close_key(closed), 0u);
    EXPECT_EQ(reg_close_key(closed), ERROR_INVALID_HANDLE);
    EXPECT_EQ(reg_close_key(HKEY_LOCAL_MACHINE), 0u);
}

TEST(Registry, EveryByteRoundTripsThroughTheFile) {
    testsupport::TempHome home;
    std::string all;
    for (int byte = 1; byte < 256; ++byte)
        if (byte != '\\') all += static_cast<char>(byte);
    std::string text = all + std::string("\\\"%@=[]");
    std::string odd_text("a\0b", 3);  // a text with an inner zero and none at the end
    {
        Key key;
        ASSERT_EQ(reg_create_key(HKEY_CURRENT_USER, all + "\\%41]", &key.handle), 0u);
        ASSERT_EQ(set_text(key.handle, text, text), 0u);
        ASSERT_EQ(reg_set_value(key.handle, "odd", REG_SZ, odd_text.data(), 3), 0u);
        ASSERT_EQ(reg_set_value(key.handle, "multi", 7, "a\0b\0\0", 5), 0u);
        ASSERT_EQ(reg_set_value(key.handle, "short dword", REG_DWORD, "ab", 2), 0u);
        ASSERT_EQ(set_text(HKEY_CURRENT_USER, "at root", "yes"), 0u);
    }
    std::string file = testsupport::read_file(reg_hive_path(HKEY_CURRENT_USER));
    for (unsigned char c : file) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << int(c);

    // A second home holding a copy of the file parses it afresh.
    testsupport::TempHome copy;
    testsupport::write_file(reg_hive_path(HKEY_CURRENT_USER), file);
    Key key;
    ASSERT_EQ(reg_open_key(HKEY_CURRENT_USER, all + "\\%41]", &key.handle), 0u);
    EXPECT_EQ(get_text(key.handle, text), text);
    char buffer[8];
    std::uint32_t size = sizeof buffer;
    std::uint32_t type = 0;
    ASSERT_EQ(reg_query_value(key.handle, "odd", &type, buffer, &size), 0u);
    EXPECT_EQ(std::string(buffer, size), odd_text);
    size = sizeof buffer;
    ASSERT_EQ(reg_query_value(key.handle, "multi", &type, buffer, &size), 0u);
    EXPECT_EQ(type, 7u);
    EXPECT_EQ(std::string(buffer, size), std::string("a\0b\0\0", 5));
    size = sizeof buffer;
    ASSERT_EQ(reg_query_value(key.handle, "short dword", &type, buffer, &size), 0u);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(get_text(HKEY_CURRENT_USER, "at root"), "yes");
    EXPECT_EQ(testsupport::read_file(reg_hive_path(HKEY_CURRENT_USER)), file);
}

TEST(Registry, MalformedHiveIsReportedAndLeftAlone) {
    testsupport::TempHome home;
    struct Case {
        const char* name;
        std::string content;
    } cases[] = {
        {"no header", "[Idx]\n\"a\"=dword:00000001\n"},
        {"empty", ""},
        {"bad dword", "ORVANE REGISTRY 1\n[Idx]\n\"a\"=dword:1\n"},
        {"value outside key", "ORVANE REGISTRY 1\n\"a\"=\"b\"\n"},
        {"bad escape", "ORVANE REGISTRY 1\n[Idx]\n\"a\"=\"\\q\"\n"},
        {"twice", "ORVANE REGISTRY 1\n[Idx]\n\"a\"=\"1\"\n\"A\"=\"2\"\n"},
        {"empty key name", "ORVANE REGISTRY 1\n[Idx\\\\x]\n"},
        {"escaped backslash in a key name", "ORVANE REGISTRY 1\n[Idx%5cx]\n"},
        {"key deeper than 512 levels", "ORVANE REGISTRY 1\n[" + nested_path(513) + "]\n"},
    };
    for (const Case& c : cases) {
        std::string path = reg_hive_path(HKEY_LOCAL_MACHINE);
        testsupport::write_file(path, c.content);
        testing::internal::CaptureStderr();
        Key key;
        EXPECT_EQ(reg_open_key(HKEY_LOCAL_MACHINE, "Idx", &key.handle), ERROR_BADDB) << c.name;
        EXPECT_EQ(reg_create_key(HKEY_LOCAL_MACHINE, "Other", &key.handle), ERROR_BADDB) << c.name;
        EXPECT_EQ(set_text(HKEY_LOCAL_MACHINE, "v", "x"), ERROR_BADDB) << c.name;
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(path), std::string::npos) << c.name;
        EXPECT_EQ(said.find(path), said.rfind(path)) << c.name << ": said more than once";
        EXPECT_EQ(testsupport::read_file(path), c.content) << c.name;
        // The other hive is unaffected.
        EXPECT_EQ(set_text(HKEY_CURRENT_USER, "v", "x"), 0u);
        std::filesystem::remove(path);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Deeper keys are refused when created, so that the file stays readable.
TEST(Registry, KeysNestAtMost512LevelsDeep) {
    testsupport::TempHome home;
    Key deepest, beyond;
    ASSERT_EQ(reg_create_key(HKEY_CURRENT_USER, nested_path(512), &deepest.handle), 0u);
    EXPECT_EQ(reg_create_key(deepest.handle, "x", &beyond.handle), ERROR_BAD_PATHNAME);
    EXPECT_EQ(reg_create_key(HKEY_CURRENT_USER, nested_path(513), &beyond.handle), ERROR_BAD_PATHNAME);
    ASSERT_EQ(set_text(deepest.handle, "v", "kept"), 0u);

    const std::string file = testsupport::read_file(reg_hive_path(HKEY_CURRENT_USER));
    testsupport::TempHome copy;
    testsupport::write_file(reg_hive_path(HKEY_CURRENT_USER), file);
    Key reopened;
    ASSERT_EQ(reg_open_key(HKEY_CURRENT_USER, nested_path(512), &reopened.handle), 0u);
    EXPECT_EQ(get_text(reopened.handle, "v"), "kept");
}

TEST(Registry, ConcurrentWriterProcessesLoseNothing) {
    testsupport::TempHome home;
    constexpr int writers = 6;
    constexpr int values = 15;
    std::vector<std::unique_ptr<Process>> children;
    for (int i = 0; i < writers; ++i) {
        children.push_back(spawn_program(PLATFORM_TEST_HELPER, {"reg-write", "w" + std::to_string(i), std::to_string(values)}));
        ASSERT_TRUE(children.back());
    }
    for (auto& child : children) {
        int code = -1;
        ASSERT_TRUE(child->wait(60000, &code));
        EXPECT_EQ(code, 0);
    }
    Key key;
    ASSERT_EQ(reg_open_key(HKEY_CURRENT_USER, "Concurrency", &key.handle), 0u);
    for (int w = 0; w < writers; ++w) {
        for (int v = 0; v < values; ++v) {
            std::uint32_t number = 99;
            std::uint32_t size = 4;
            std::string name = "w" + std::to_string(w) + "-" + std::to_string(v);
            ASSERT_EQ(reg_query_value(key.handle, name, nullptr, &number, &size), 0u) << name;
            EXPECT_EQ(number, static_cast<std::uint32_t>(v));
        }
    }
    Key writers_key;
    ASSERT_EQ(reg_open_key(key.handle, "Writers", &writers_key.handle), 0u);
    EXPECT_EQ(sub_keys(writers_key.handle).size(), static_cast<std::size_t>(writers));
}

TEST(Registry, WriterKilledMidWriteLeavesAWholeFile) {
    testsupport::TempHome home;
    std::mt19937 random(12345);
    std::uint32_t last_counter = 0;
    for (int round = 0; round < 12; ++round) {
        reg_delete_key(HKEY_CURRENT_USER, "Loop");
        auto writer = spawn_program(PLATFORM_TEST_HELPER, {"reg-loop"});
        ASSERT_TRUE(writer);
        // The kill lands while the writer writes, however slowly it starts.
        for (std::vector<unsigned char> counter;
             reg_read_value(HKEY_CURRENT_USER, "Loop", "Counter", nullptr, &counter) != 0;)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 40));
        ASSERT_TRUE(writer->kill());
        int code = 0;
        ASSERT_TRUE(writer->wait(10000, &code));
        EXPECT_EQ(code, 128 + SIGKILL);

        Key key;
        std::uint32_t status = reg_open_key(HKEY_CURRENT_USER, "Loop", &key.handle);
        ASSERT_EQ(status, 0u);
        std::uint32_t counter = 0;
        std::uint32_t size = 4;
        status = reg_query_value(key.handle, "Counter", nullptr, &counter, &size);
        if (status == ERROR_FILE_NOT_FOUND) continue;
        ASSERT_EQ(status, 0u);
        // Each new writer restarts its count; what matters is a whole,
        // readable file with a value the writer really wrote.
        EXPECT_GT(counter, 0u);
        last_counter = counter;
        std::string name;
        std::uint32_t type = 0;
        std::vector<unsigned char> data;
        for (std::uint32_t i = 0; reg_enum_value(key.handle, i, &name, &type, &data) == 0; ++i) {
            if (type != REG_SZ) continue;
            ASSERT_GE(data.size(), 101u) << name;
            EXPECT_EQ(data.back(), 0);
            EXPECT_EQ(std::count(data.begin(), data.end() - 1, data[0]), static_cast<long>(data.size() - 1)) << name;
        }
    }
    EXPECT_GT(last_counter, 0u);
}
