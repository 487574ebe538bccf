#include "platform/message_box.h"
#include "platform/process.h"

#include "temp_home.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace plat;

namespace {

struct RecorderEnvironment {
    explicit RecorderEnvironment(const std::string& path) { setenv("ORVANE_MSGBOX_RECORD", path.c_str(), 1); }
    ~RecorderEnvironment() {
        unsetenv("ORVANE_MSGBOX_RECORD");
        unsetenv("ORVANE_MSGBOX_ANSWER");
    }
};

int last_flags = -1;
int counting_handler(std::string_view, std::string_view, std::uint32_t flags) {
    last_flags = static_cast<int>(flags);
    return IDNO;
}

}  // namespace

TEST(MessageBox, RecorderWritesOneEscapedLinePerBox) {
    testsupport::TempHome home;
    std::string record = home.path("boxes.txt");
    RecorderEnvironment environment(record);

    EXPECT_EQ(message_box("Error writting to x.LOG.\nThe disk is full.", "ksd_tamber", MB_OK | MB_ICONSTOP), IDOK);
    EXPECT_EQ(message_box("a\tb\r", "cap", MB_YESNO), IDYES);
    setenv("ORVANE_MSGBOX_ANSWER", "7", 1);
    EXPECT_EQ(message_box("Continue?", "Question", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(testsupport::read_file(record),
              "ksd_tamber\t16\tError writting to x.LOG.\\nThe disk is full.\n"
              "cap\t4\ta\\tb\\r\n"
              "Question\t35\tContinue?\n");
}

TEST(MessageBox, FirstButtonIsTheDefaultAnswer) {
    testsupport::TempHome home;
    RecorderEnvironment environment(home.path("boxes.txt"));
    struct Case {
        std::uint32_t flags;
        int answer;
    } cases[] = {{MB_OK, IDOK}, {MB_OKCANCEL, IDOK}, {MB_ABORTRETRYIGNORE, IDABORT},
                 {MB_YESNOCANCEL, IDYES}, {MB_YESNO, IDYES}, {MB_RETRYCANCEL, IDRETRY}};
    for (const Case& c : cases) EXPECT_EQ(message_box("t", "c", c.flags), c.answer) << c.flags;
    setenv("ORVANE_MSGBOX_ANSWER", "not a number", 1);
    EXPECT_EQ(message_box("t", "c", MB_RETRYCANCEL), IDRETRY);
}

TEST(MessageBox, InstalledHandlerReplacesTheDefault) {
    EXPECT_EQ(set_message_box_handler(counting_handler), nullptr);
    EXPECT_EQ(message_box("text", "caption", MB_YESNO | MB_ICONEXCLAMATION), IDNO);
    EXPECT_EQ(last_flags, static_cast<int>(MB_YESNO | MB_ICONEXCLAMATION));
    EXPECT_EQ(set_message_box_handler(nullptr), counting_handler);
    testsupport::TempHome home;
    RecorderEnvironment environment(home.path("boxes.txt"));
    EXPECT_EQ(message_box("text", "caption", MB_OK), IDOK);
    EXPECT_NE(testsupport::read_file(home.path("boxes.txt")), "");
}

TEST(MessageBox, RecorderReachesChildProcesses) {
    testsupport::TempHome home;
    std::string record = home.path("boxes.txt");
    RecorderEnvironment environment(record);
    setenv("ORVANE_MSGBOX_ANSWER", "7", 1);
    auto child = spawn_program(PLATFORM_TEST_HELPER, {"msgbox", "Stop the indexer?"});
    ASSERT_TRUE(child);
    int code = 0;
    ASSERT_TRUE(child->wait(30000, &code));
    EXPECT_EQ(code, IDNO);
    EXPECT_EQ(testsupport::read_file(record), "helper\t36\tStop the indexer?\n");
}
