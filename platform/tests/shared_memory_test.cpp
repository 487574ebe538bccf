#include "platform/errors.h"
#include "platform/home.h"
#include "platform/process.h"
#include "platform/shared_memory.h"

#include "temp_home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

using namespace plat;

namespace {

bool object_exists(std::string_view name) { return std::filesystem::exists("/dev/shm" + object_name(name)); }

}  // namespace

TEST(SharedMemory, ZeroFilledSharedByNameAndUnlinkedByTheLastUser) {
    testsupport::TempHome home;
    auto first = SharedMemory::create("KsdTConvShrMem", 65536);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), 65536u);
    auto* bytes = static_cast<unsigned char*>(first->data());
    for (std::size_t i = 0; i < first->size(); i += 4096) EXPECT_EQ(bytes[i], 0);
    std::memcpy(bytes + 100, "hello", 6);

    auto second = SharedMemory::create("KsdTConvShrMem", 65536);
    ASSERT_TRUE(second);
    EXPECT_NE(second->data(), first->data());
    EXPECT_STREQ(static_cast<const char*>(second->data()) + 100, "hello");
    EXPECT_TRUE(object_exists("KsdTConvShrMem"));

    first.reset();
    EXPECT_TRUE(object_exists("KsdTConvShrMem"));
    EXPECT_STREQ(static_cast<const char*>(second->data()) + 100, "hello");
    second.reset();
    EXPECT_FALSE(object_exists("KsdTConvShrMem"));

    auto fresh = SharedMemory::create("KsdTConvShrMem", 4096);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(static_cast<const char*>(fresh->data())[100], 0);

    std::uint32_t error = 0;
    EXPECT_FALSE(SharedMemory::create("empty", 0, &error));
    EXPECT_EQ(error, ERROR_INVALID_PARAMETER);
}

TEST(SharedMemory, ALargerOpenGrowsTheBlock) {
    testsupport::TempHome home;
    auto small = SharedMemory::create("grow", 16);
    std::memcpy(small->data(), "abc", 4);
    auto large = SharedMemory::create("grow", 65536);
    ASSERT_TRUE(large);
    EXPECT_STREQ(static_cast<const char*>(large->data()), "abc");
    static_cast<char*>(large->data())[65535] = 'z';  // within the block: no fault
}

TEST(NamedEvent, AutoResetSemantics) {
    testsupport::TempHome home;
    auto event = NamedEvent::create("KsdTConvEventCmd");
    auto same = NamedEvent::create("KsdTConvEventCmd");
    ASSERT_TRUE(event && same);
    EXPECT_EQ(event->wait(0), NamedEvent::Wait::timeout);  // created not signalled
    EXPECT_TRUE(event->set());
    EXPECT_TRUE(event->set());  // setting a set event changes nothing
    EXPECT_EQ(same->wait(0), NamedEvent::Wait::signaled);
    EXPECT_EQ(event->wait(10), NamedEvent::Wait::timeout);
    EXPECT_TRUE(event->set());
    EXPECT_TRUE(same->reset());
    EXPECT_EQ(event->wait(0), NamedEvent::Wait::timeout);
}

TEST(NamedEvent, OneSetWakesExactlyOneWaiter) {
    testsupport::TempHome home;
    auto event = NamedEvent::create("wake one");
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            auto own = NamedEvent::create("wake one");
            if (own->wait(1500) == NamedEvent::Wait::signaled) ++woken;
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    event->set();
    for (auto& waiter : waiters) waiter.join();
    EXPECT_EQ(woken.load(), 1);
}

TEST(NamedEvent, CommandAndResponseBetweenProcesses) {
    testsupport::TempHome home;
    auto block = SharedMemory::create("channel", 65536);
    auto command = NamedEvent::create("cmd");
    auto response = NamedEvent::create("rsp");
    ASSERT_TRUE(block && command && response);
    constexpr int rounds = 200;
    auto worker = spawn_program(PLATFORM_TEST_HELPER, {"echo", std::to_string(rounds)});
    ASSERT_TRUE(worker);
    auto* bytes = static_cast<unsigned char*>(block->data());
    for (std::uint32_t i = 0; i < rounds; ++i) {
        std::memcpy(bytes, &i, 4);
        ASSERT_TRUE(command->set());
        ASSERT_EQ(response->wait(30000), NamedEvent::Wait::signaled) << i;
        std::uint32_t answer = 0;
        std::memcpy(&answer, bytes + 4, 4);
        ASSERT_EQ(answer, i + 1);
    }
    int code = -1;
    ASSERT_TRUE(worker->wait(30000, &code));
    EXPECT_EQ(code, 0);
}

TEST(NamedEvent, WaitSurvivesAPeerKilledMidConversation) {
    testsupport::TempHome home;
    auto block = SharedMemory::create("channel", 65536);
    auto command = NamedEvent::create("cmd");
    auto response = NamedEvent::create("rsp");
    auto worker = spawn_program(PLATFORM_TEST_HELPER, {"echo", "1000"});
    ASSERT_TRUE(worker);
    ASSERT_TRUE(command->set());
    ASSERT_EQ(response->wait(30000), NamedEvent::Wait::signaled);
    worker->kill();
    worker->wait(30000);
    ASSERT_TRUE(command->set());
    EXPECT_EQ(response->wait(50), NamedEvent::Wait::timeout);
    // A replacement worker picks up the pending command.
    auto replacement = spawn_program(PLATFORM_TEST_HELPER, {"echo", "1"});
    EXPECT_EQ(response->wait(30000), NamedEvent::Wait::signaled);
    EXPECT_TRUE(replacement->wait(30000));
}
