#include "platform/errors.h"
#include "platform/home.h"
#include "platform/process.h"
#include "platform/window_registry.h"

#include "temp_home.h"
#include "wait_for_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <future>

using namespace plat;

namespace {

constexpr const char* indexer_title = "Orvane Personal 97 Indexer";

std::vector<std::string> sockets_in_runtime_dir() {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(runtime_dir()))
        if (entry.path().extension() == ".sock") found.push_back(entry.path().string());
    return found;
}

}  // namespace

TEST(WindowRegistry, PostSendFindAndUnregister) {
    testsupport::TempHome home;
    std::promise<WindowMessage> posted;
    std::thread::id handler_thread;
    auto endpoint = WindowEndpoint::listen(indexer_title, [&](const WindowMessage& message) -> std::int64_t {
        handler_thread = std::this_thread::get_id();
        if (message.message == WM_APP + 2) posted.set_value(message);
        return static_cast<std::int64_t>(message.wparam) * 10 + message.lparam;
    });
    ASSERT_TRUE(endpoint);
    EXPECT_TRUE(find_window(indexer_title));
    EXPECT_FALSE(find_window("Orvane Personal 97 Run Object"));
    EXPECT_FALSE(find_window("orvane personal 97 indexer"));  // titles are exact

    auto result = send_message(indexer_title, WM_APP + 1, 0xC0001, -5);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, 0xC0001 * 10 - 5);
    EXPECT_NE(handler_thread, std::this_thread::get_id());

    ASSERT_TRUE(post_message(indexer_title, WM_APP + 2, 0xC0002, 0xC0002));
    auto future = posted.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    WindowMessage message = future.get();
    EXPECT_EQ(message.message, WM_APP + 2);
    EXPECT_EQ(message.wparam, 0xC0002u);
    EXPECT_EQ(message.lparam, 0xC0002);

    std::uint32_t error = 0;
    EXPECT_FALSE(WindowEndpoint::listen(indexer_title, [](const WindowMessage&) { return std::int64_t{0}; }, &error));
    EXPECT_EQ(error, ERROR_ALREADY_EXISTS);

    endpoint.reset();
    EXPECT_FALSE(find_window(indexer_title));
    EXPECT_FALSE(post_message(indexer_title, WM_CLOSE, 0, 0));
    EXPECT_FALSE(send_message(indexer_title, WM_CLOSE, 0, 0, 100));
    EXPECT_TRUE(sockets_in_runtime_dir().empty());
    EXPECT_TRUE(WindowEndpoint::listen(indexer_title, [](const WindowMessage&) { return std::int64_t{0}; }));
}

TEST(WindowRegistry, BetweenProcesses) {
    testsupport::TempHome home;
    std::string marker = home.path("listening");
    auto program = spawn_program(PLATFORM_TEST_HELPER, {"window", "Orvane Personal 97 Run Object", marker, "serve"});
    ASSERT_TRUE(program);
    ASSERT_TRUE(wait_for_file(marker));
    EXPECT_TRUE(find_window("Orvane Personal 97 Run Object"));
    auto result = send_message("Orvane Personal 97 Run Object", WM_APP + 1, 40, 2);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, 42);
    EXPECT_TRUE(post_message("Orvane Personal 97 Run Object", WM_CLOSE, 0, 0));
    int code = -1;
    ASSERT_TRUE(program->wait(30000, &code));
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(find_window("Orvane Personal 97 Run Object"));
}

TEST(WindowRegistry, StaleSocketOfADeadProgramIsRemoved) {
    testsupport::TempHome home;
    std::string marker = home.path("listening");
    auto program = spawn_program(PLATFORM_TEST_HELPER, {"window", indexer_title, marker, "die"});
    ASSERT_TRUE(program);
    ASSERT_TRUE(program->wait(30000));
    ASSERT_TRUE(std::filesystem::exists(marker));
    ASSERT_EQ(sockets_in_runtime_dir().size(), 1u);

    EXPECT_FALSE(find_window(indexer_title));
    EXPECT_TRUE(sockets_in_runtime_dir().empty());
    auto endpoint = WindowEndpoint::listen(indexer_title, [](const WindowMessage&) { return std::int64_t{7}; });
    ASSERT_TRUE(endpoint);
    EXPECT_EQ(send_message(indexer_title, 1, 0, 0), std::optional<std::int64_t>(7));
}

TEST(WindowRegistry, RequestForAnotherTitleNeverReachesTheHandler) {
    testsupport::TempHome home;
    std::atomic<int> calls{0};
    auto endpoint = WindowEndpoint::listen(indexer_title, [&](const WindowMessage&) {
        ++calls;
        return std::int64_t{1};
    });
    ASSERT_TRUE(endpoint);
    auto sockets = sockets_in_runtime_dir();
    ASSERT_EQ(sockets.size(), 1u);

    // A request that names another title, as a title of the same hash would.
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, sockets[0].c_str());
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::string title = "Some Other Window";
    unsigned char request[32] = {'O', 'R', 'V', 'W', 2, 0, 0, 0, 1, 0, 0, 0, static_cast<unsigned char>(title.size())};
    ASSERT_EQ(write(fd, request, sizeof request), 32);
    ASSERT_EQ(write(fd, title.data(), title.size()), static_cast<ssize_t>(title.size()));
    unsigned char reply[16] = {};
    ASSERT_EQ(read(fd, reply, sizeof reply), 16);
    close(fd);
    EXPECT_EQ(reply[4], 1);  // answered "other title"
    EXPECT_EQ(calls.load(), 0);
    EXPECT_TRUE(send_message(indexer_title, 1, 0, 0));
    EXPECT_EQ(calls.load(), 1);
}

TEST(WindowRegistry, EndpointMayCloseItselfFromItsHandler) {
    testsupport::TempHome home;
    std::unique_ptr<WindowEndpoint> endpoint;
    std::promise<void> closed;
    endpoint = WindowEndpoint::listen(indexer_title, [&](const WindowMessage& message) {
        if (message.message == WM_CLOSE) {
            endpoint.reset();
            closed.set_value();
        }
        return std::int64_t{0};
    });
    ASSERT_TRUE(endpoint);
    ASSERT_TRUE(post_message(indexer_title, WM_CLOSE, 0, 0));
    ASSERT_EQ(closed.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_FALSE(find_window(indexer_title));
}
