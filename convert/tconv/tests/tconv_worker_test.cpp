// The conversion worker as the indexer meets it: the real ksd_tconv process,
// driven through the channel, converting the test agent's objects.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/named_mutex.h"
#include "platform/process.h"
#include "tconv_channel.h"
#include "temp_home.h"
#include "test_agent_setup.h"

namespace {

// The agent type under which the test agent is registered; any other type, such as 99 below, has
// no agent loaded.
constexpr std::uint32_t kType = 7;

class TConvWorkerTest : public ::testing::Test {
protected:
    // The agent is registered and the channel opened before the worker is spawned, so the worker
    // finds both when it starts.
    void SetUp() override {
        objects_ = home_.path("objects");
        std::filesystem::create_directories(objects_);
        pipeline_test::RegisterTestAgent(objects_, kType);
        channel_ = TConvChannel::open();
        ASSERT_TRUE(channel_);
        worker_ = plat::spawn_program("ksd_tconv", {});
        ASSERT_TRUE(worker_);
    }

    void TearDown() override {
        // Kills only a worker still running; tests that end it themselves, through EXIT, a fault
        // or SIGTERM, leave nothing to do here.
        if (worker_ && worker_->running()) {
            worker_->kill();
            worker_->wait(plat::INFINITE);
        }
    }

    std::string AddObject(const std::string& name, const std::string& content) {
        const std::string path = objects_ + "/" + name;
        testsupport::write_file(path, content);
        return path;
    }

    bool Call() {
        channel_->command_event().set();
        // Twenty seconds leaves room for a real conversion. A false result means the worker gave
        // no answer at all, which some tests expect.
        return channel_->response_event().wait(20000) == plat::NamedEvent::Wait::signaled;
    }

    // The handle length counts the path's terminating NUL: "/x/a.txt" gives a length of 9 followed
    // by the 9 bytes. The test agent cuts the path at that NUL.
    bool Open(const std::string& path, std::uint32_t type = kType) {
        std::vector<unsigned char> handle(4 + path.size() + 1);
        const auto length = static_cast<std::uint32_t>(path.size() + 1);
        std::memcpy(handle.data(), &length, 4);
        std::memcpy(handle.data() + 4, path.c_str(), path.size() + 1);
        block().set_open(type, reinterpret_cast<const OBJECT_HANDLE*>(handle.data()));
        return Call();
    }

    bool Command(std::uint32_t code) {
        block().set_command(code);
        return Call();
    }

    // kept is the number of bytes at the start of the text area that the worker must leave alone
    // and write after.
    bool Read(std::uint32_t kept = 0) {
        block().set_read(kept);
        return Call();
    }

    // The new text of the last read.
    std::string Text() const {
        // Only the bytes written by the last read: from the kept offset, read_count bytes long.
        const auto* text = reinterpret_cast<const char*>(block().text_area() + block().read_kept());
        return std::string(text, block().read_count());
    }

    // A fresh view over the channel's shared memory on each call, so every getter sees what the
    // worker last wrote.
    TConvBlock block() const { return channel_->block(); }

    testsupport::TempHome home_;
    std::string objects_;
    std::unique_ptr<TConvChannel> channel_;
    std::unique_ptr<plat::Process> worker_;
};

TEST_F(TConvWorkerTest, AnObjectArrivesWithItsDateAttributesAndText) {
    // The two @ lines become the attributes in line order, #date sets the date, and the remaining
    // line is the object's text.
    const std::string path =
        AddObject("a.txt", "@title: Quarterly report\n@location: /docs/q.txt\n#date 86400\nHello world, the text.\n");
    ASSERT_TRUE(Open(path));
    ASSERT_EQ(block().open_result(), TCONV_OK);

    ASSERT_TRUE(Command(TCONV_CMD_ATTRIBUTES));
    ASSERT_EQ(block().attributes_result(), 0);
    EXPECT_EQ(block().date(), 86400);
    std::vector<TConvAttribute> attributes;
    ASSERT_TRUE(tconv_offsets_to_attributes(block().attribute_area(), block().attribute_bytes(),
                                            block().attribute_count(), &attributes));
    ASSERT_EQ(attributes.size(), 2u);
    EXPECT_STREQ(attributes[0].name, "title");
    EXPECT_STREQ(attributes[0].value, "Quarterly report");
    EXPECT_STREQ(attributes[1].value, "/docs/q.txt");

    ASSERT_TRUE(Read());
    EXPECT_EQ(block().read_result(), TCONV_READ_LAST);
    EXPECT_NE(Text().find("Hello world, the text."), std::string::npos) << Text();
    EXPECT_TRUE(Command(TCONV_CMD_CLOSE));
}

TEST_F(TConvWorkerTest, ObjectsTheWorkerCannotReachGetResult9AndTheWorkerServesOn) {
    const std::string path = AddObject("a.txt", "some text\n");
    const std::string refused = AddObject("b.txt", "#noopen\nsome text\n");
    struct Case {
        const char* what;
        std::string path;
        std::uint32_t type;
    };
    // The three paths to a refused open: a type with no loaded agent, an agent whose open fails
    // (#noopen), and a path that no longer exists. All must give the same result without ending
    // the worker.
    for (const Case& c : {Case{"agent type not loaded", path, 99}, Case{"agent refuses the object", refused, kType},
                          Case{"object gone", objects_ + "/missing.txt", kType}}) {
        ASSERT_TRUE(Open(c.path, c.type)) << c.what;
        EXPECT_EQ(block().open_result(), TCONV_OPEN_UNAVAILABLE) << c.what;
    }
    // A good open after the refusals shows that the worker is still serving.
    ASSERT_TRUE(Open(path));
    EXPECT_EQ(block().open_result(), TCONV_OK);
}

TEST_F(TConvWorkerTest, ANewPieceIsWrittenAfterTheKeptBytes) {
    std::string body;
    while (body.size() < 100000) body += "abcdefghi ";
    ASSERT_TRUE(Open(AddObject("long.txt", body)));
    ASSERT_EQ(block().open_result(), TCONV_OK);
    // Marks the first 100 bytes so the test can tell whether the worker overwrote them.
    std::memset(block().text_area(), 'K', 100);
    ASSERT_TRUE(Read(100));
    EXPECT_EQ(block().read_result(), TCONV_READ_MORE);
    // The worker fills only the space after the kept bytes, so it delivers TCONV_TEXT_AREA_SIZE -
    // 100 bytes.
    EXPECT_EQ(block().read_count(), TCONV_TEXT_AREA_SIZE - 100);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block().text_area()), 100), std::string(100, 'K'));
    EXPECT_EQ(Text(), body.substr(0, TCONV_TEXT_AREA_SIZE - 100));
    // The next piece goes on where this one ended.
    ASSERT_TRUE(Read());
    // With nothing kept, the second piece starts at text area offset 0 and continues the body at
    // offset TCONV_TEXT_AREA_SIZE - 100.
    EXPECT_EQ(Text().substr(0, 20), body.substr(TCONV_TEXT_AREA_SIZE - 100, 20));
}

TEST_F(TConvWorkerTest, EveryOpenStartsItsTextFromTheBeginning) {
    const std::string alpha = AddObject("alpha.txt", "alpha text\n");
    const std::string bravo = AddObject("bravo.txt", "bravo text\n");
    // alpha is opened twice in a row, so a worker that kept its position from the last object
    // would give empty or shifted text on the second open.
    for (const std::string& path : {alpha, alpha, bravo}) {
        ASSERT_TRUE(Open(path));
        ASSERT_EQ(block().open_result(), TCONV_OK);
        ASSERT_TRUE(Read());
        const std::string first = Text();
        // Each file's text begins with its five-letter stem ("alpha", "bravo"), which identifies
        // the object the worker really opened.
        EXPECT_EQ(first.substr(0, 5), std::filesystem::path(path).stem().string());
        // Read to the end before the close.
        ASSERT_TRUE(Read());
        // Reading past the end gives zero new bytes and the last-piece result, not an error.
        EXPECT_EQ(block().read_count(), 0u);
        EXPECT_EQ(block().read_result(), TCONV_READ_LAST);
        ASSERT_TRUE(Command(TCONV_CMD_CLOSE));
    }
}

TEST_F(TConvWorkerTest, BytesOfNoKnownFormatAreReadInTheFallbackFormat) {
    // 29 bytes: control bytes and NULs around plain words, matching no known format.
    ASSERT_TRUE(Open(AddObject("junk.bin", std::string("\x01\x02\x03\x00\xff readable words here \x00\x01\x02", 29))));
    ASSERT_EQ(block().open_result(), TCONV_OK);
    ASSERT_TRUE(Read());
    EXPECT_NE(Text().find("readable words here"), std::string::npos) << Text();
}

TEST_F(TConvWorkerTest, ExitEndsTheWorkerWithoutAnAnswerEvenWithAnObjectOpen) {
    ASSERT_TRUE(Open(AddObject("a.txt", "text\n")));
    // EXIT is sent by hand, without Call(), because no answer will come and Call() would wait 20
    // seconds in vain.
    block().set_command(TCONV_CMD_EXIT);
    channel_->command_event().set();
    int code = -1;
    ASSERT_TRUE(worker_->wait(20000, &code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(channel_->response_event().wait(0), plat::NamedEvent::Wait::timeout);
}

TEST_F(TConvWorkerTest, AnUnknownCommandLeavesTheWorkerIdleUntilItIsToldToQuit) {
    ASSERT_TRUE(Open(AddObject("a.txt", "text\n")));
    // Command 1 is not one the worker serves, so it neither answers nor quits.
    block().set_command(1);
    channel_->command_event().set();
    EXPECT_EQ(channel_->response_event().wait(1000), plat::NamedEvent::Wait::timeout);
    // Even a valid CLOSE goes unanswered afterwards, which shows that the worker stays idle rather
    // than ready for the next command.
    block().set_command(TCONV_CMD_CLOSE);
    channel_->command_event().set();
    EXPECT_EQ(channel_->response_event().wait(1000), plat::NamedEvent::Wait::timeout);
    EXPECT_TRUE(worker_->running());

    // The quit message of a windowless worker.
    ASSERT_EQ(::kill(worker_->pid(), SIGTERM), 0);
    int code = -1;
    ASSERT_TRUE(worker_->wait(20000, &code));
    EXPECT_EQ(code, 0);
}

TEST_F(TConvWorkerTest, AFaultWhileConvertingEndsTheWorkerWithoutAnAnswer) {
    // #crash makes the test agent raise SIGSEGV inside its attribute read, so the fault happens in
    // the middle of the ATTRIBUTES command.
    ASSERT_TRUE(Open(AddObject("crash.txt", "#crash\ntext\n")));
    ASSERT_EQ(block().open_result(), TCONV_OK);
    block().set_command(TCONV_CMD_ATTRIBUTES);
    channel_->command_event().set();
    // Only the worker's end is checked, not its exit code; a fault ends the process by a signal.
    ASSERT_TRUE(worker_->wait(20000));
    EXPECT_EQ(channel_->response_event().wait(0), plat::NamedEvent::Wait::timeout);
}

// The parent of a process, from /proc/<pid>/stat (the field after the
// parenthesised program name); 0 when the process is gone.
pid_t parent_of(pid_t pid) {
    // A missing /proc entry gives an empty line, which has no ')' and so yields 0.
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    // rfind rather than find, because the program name in parentheses may itself contain ')'.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    char state;
    pid_t parent = 0;
    // After the name come the one-letter state and then the parent pid; the state is read only to
    // step past it.
    std::istringstream(stat.substr(close + 1)) >> state >> parent;
    return parent;
}

// Waits (up to 20 s) until `ready` holds a condition.
template <class Ready>
bool eventually(Ready&& ready) {
    // ready() is always tried at least once, and a condition that holds at the start costs no
    // sleep. The check repeats every 10 ms.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A killed indexer leaves no worker behind. This test process adopts the
// orphaned worker (a child subreaper) to see how it ended.
class TConvWorkerParentTest : public ::testing::Test {
protected:
    // As a child subreaper, this process adopts orphaned descendants, so the worker becomes its
    // child once the indexer dies and waitpid can reap it.
    void SetUp() override { ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0); }

    // A test that failed half-way leaves no indexer behind (nor, through
    // it, a worker).
    void TearDown() override {
        if (indexer_ && indexer_->running()) {
            indexer_->kill();
            indexer_->wait(plat::INFINITE);
        }
    }

    // Starts the stand-in indexer with `args` after its ready file; returns
    // the worker it started, once it is ready.
    pid_t StartIndexer(const std::vector<std::string>& args) {
        // The helper writes this file last, after starting the worker and, when given an object,
        // after sending the attributes command.
        const std::string ready = home_.path("ready");
        std::vector<std::string> all = {ready};
        all.insert(all.end(), args.begin(), args.end());
        indexer_ = plat::spawn_program(TCONV_PARENT_HELPER, all);
        if (!indexer_ || !eventually([&] { return std::filesystem::exists(ready); })) return 0;
        // Picks the ksd_tconv process whose parent is this indexer, which keeps workers of other
        // tests from matching. 0 means none was found.
        for (const plat::ProcessEntry& entry : plat::list_processes())
            if (std::filesystem::path(entry.program).filename() == "ksd_tconv" &&
                parent_of(entry.pid) == indexer_->pid())
                return entry.pid;
        return 0;
    }

    // Kills the indexer; the status of the worker's end, or nothing when it
    // did not end.
    std::optional<int> KillIndexer(pid_t worker) {
        // The indexer is reaped first, so its worker has been handed to this process before
        // waitpid is tried.
        indexer_->kill();
        indexer_->wait(plat::INFINITE);
        int status = 0;
        // WNOHANG polling inside eventually gives the worker up to 20 seconds to end on its own.
        if (eventually([&] { return waitpid(worker, &status, WNOHANG) == worker; })) return status;
        ::kill(worker, SIGKILL);
        waitpid(worker, &status, 0);
        return std::nullopt;
    }

    testsupport::TempHome home_;
    std::unique_ptr<plat::Process> indexer_;
};

TEST_F(TConvWorkerParentTest, AWaitingWorkerEndsCleanlyWhenItsIndexerIsKilled) {
    const pid_t worker = StartIndexer({});
    ASSERT_NE(worker, 0);
    const std::optional<int> status = KillIndexer(worker);
    ASSERT_TRUE(status);
    // A worker idle between commands must end by a normal exit with code 0, not by a signal.
    ASSERT_TRUE(WIFEXITED(*status)) << *status;
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}

TEST_F(TConvWorkerParentTest, AWorkerStuckInAConversionEndsWhenItsIndexerIsKilled) {
    const std::string objects = home_.path("objects");
    std::filesystem::create_directories(objects);
    pipeline_test::RegisterTestAgent(objects, kType);
    const std::string object = objects + "/hang.txt";
    // #hang makes the agent's attribute read block, and the helper sends ATTRIBUTES without
    // waiting, so the worker sits inside the agent when the indexer dies.
    testsupport::write_file(object, "#hang\ntext\n");
    const pid_t worker = StartIndexer({std::to_string(kType), object});
    ASSERT_NE(worker, 0);
    // The agent creates "hanging" before it starts to wait, so the file shows that the worker is
    // really stuck in the conversion.
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(home_.home() + "/hanging"); }));
    // Only that the worker ended is checked; how it ended is not.
    EXPECT_TRUE(KillIndexer(worker));
}

// The indexer may die before the worker has asked to follow it; the worker
// then finds another parent than the one named and ends without serving.
TEST(TConvWorkerStartTest, AWorkerWhoseParentIsNotTheNamedIndexerEndsAtOnce) {
    testsupport::TempHome home;
    auto channel = TConvChannel::open();
    ASSERT_TRUE(channel);
    // Names a parent other than this test process, which is the worker's real parent.
    const std::vector<std::string> environment = {std::string(TCONV_PARENT_ENV) + "=1"};
    auto worker = plat::spawn_program("ksd_tconv", {}, nullptr, &environment);
    ASSERT_TRUE(worker);
    int code = -1;
    const bool ended = worker->wait(20000, &code);
    // A worker that did not end is killed before the assertion, so a failure leaves no process
    // behind.
    if (!ended) worker->kill();
    ASSERT_TRUE(ended);
    EXPECT_EQ(code, 0);
}

}  // namespace
