#include "platform/errors.h"
#include "platform/named_mutex.h"
#include "platform/process.h"

#include "temp_home.h"
#include "wait_for_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

using namespace plat;
using Wait = NamedMutex::Wait;

TEST(NamedMutex, RecursivePerThreadAndSharedByName) {
    testsupport::TempHome home;
    auto first = NamedMutex::open("Idx Private Mutex");
    auto second = NamedMutex::open("Idx Private Mutex");
    auto unrelated = NamedMutex::open("Idx Private Mutex 2");
    ASSERT_TRUE(first && second && unrelated);

    EXPECT_EQ(first->lock(), Wait::acquired);
    EXPECT_EQ(second->lock(0), Wait::acquired);  // same thread: recursive across objects
    Wait other_thread = Wait::failed;
    std::thread([&] { other_thread = second->lock(30); }).join();
    EXPECT_EQ(other_thread, Wait::timeout);
    std::thread([&] {
        EXPECT_FALSE(first->unlock());  // not the owner
        EXPECT_EQ(unrelated->lock(0), Wait::acquired);
        EXPECT_TRUE(unrelated->unlock());
    }).join();

    EXPECT_TRUE(first->unlock());
    std::thread([&] { other_thread = second->lock(0); }).join();
    EXPECT_EQ(other_thread, Wait::timeout);  // still held once
    EXPECT_TRUE(second->unlock());
    EXPECT_FALSE(second->unlock());

    std::thread([&] {
        other_thread = second->lock(1000);
        second->unlock();
    }).join();
    EXPECT_EQ(other_thread, Wait::acquired);
}

TEST(NamedMutex, WaitingThreadGetsItOnRelease) {
    testsupport::TempHome home;
    auto mutex = NamedMutex::open("handover");
    ASSERT_EQ(mutex->lock(), Wait::acquired);
    Wait waited = Wait::failed;
    std::thread waiter([&] {
        auto own = NamedMutex::open("handover");
        waited = own->lock(INFINITE);
        own->unlock();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(mutex->unlock());
    waiter.join();
    EXPECT_EQ(waited, Wait::acquired);
}

TEST(NamedMutex, ThreadEndingWhileOwningAbandonsIt) {
    testsupport::TempHome home;
    auto mutex = NamedMutex::open("abandoned by thread");
    std::thread([&] { EXPECT_EQ(mutex->lock(), Wait::acquired); }).join();
    EXPECT_EQ(mutex->lock(1000), Wait::abandoned);
    EXPECT_TRUE(mutex->unlock());
    EXPECT_EQ(mutex->lock(0), Wait::acquired);
    EXPECT_TRUE(mutex->unlock());
}

TEST(NamedMutex, ExcludesOtherProcesses) {
    testsupport::TempHome home;
    auto mutex = NamedMutex::open("KSD_TAMBER KSD_CMN LogFile mutex");
    ASSERT_TRUE(mutex);
    std::string marker = home.path("locked");
    auto holder = spawn_program(PLATFORM_TEST_HELPER, {"mutex", "KSD_TAMBER KSD_CMN LogFile mutex", marker, "300"});
    ASSERT_TRUE(holder);
    ASSERT_TRUE(wait_for_file(marker));
    EXPECT_EQ(mutex->lock(20), Wait::timeout);
    EXPECT_EQ(mutex->lock(30000), Wait::acquired);
    int code = -1;
    ASSERT_TRUE(holder->wait(30000, &code));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(mutex->unlock());
}

TEST(NamedMutex, HolderThatDiesLeavesItAbandoned) {
    testsupport::TempHome home;
    std::string marker = home.path("locked");
    auto holder = spawn_program(PLATFORM_TEST_HELPER, {"mutex", "Idx Private Mutex", marker, "die"});
    ASSERT_TRUE(holder);
    ASSERT_TRUE(holder->wait(30000));
    ASSERT_TRUE(std::filesystem::exists(marker));
    auto mutex = NamedMutex::open("Idx Private Mutex");
    EXPECT_EQ(mutex->lock(1000), Wait::abandoned);
    EXPECT_TRUE(mutex->unlock());
    EXPECT_EQ(mutex->lock(1000), Wait::acquired);
    EXPECT_TRUE(mutex->unlock());
}

TEST(NamedMutex, OtherHomesDoNotMeet) {
    testsupport::TempHome first;
    auto mutex = NamedMutex::open("shared name");
    ASSERT_EQ(mutex->lock(), Wait::acquired);
    testsupport::TempHome second;
    auto elsewhere = NamedMutex::open("shared name");
    Wait taken = Wait::failed;
    std::thread([&] {
        taken = elsewhere->lock(0);
        elsewhere->unlock();
    }).join();
    EXPECT_EQ(taken, Wait::acquired);
    EXPECT_TRUE(mutex->unlock());
}
