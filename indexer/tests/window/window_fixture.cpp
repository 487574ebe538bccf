#include "window_fixture.h"

#include <sys/stat.h>


#include <cstdlib>
#include <sstream>

#include "ksd_agntload.h"
#include "ksd_cmn.h"
#include "completion_sound.h"
#include "platform/registry.h"
#include "tamber_settings.h"
#include "tamber_values.h"
#include "window_messages.h"

namespace tamber_test {

namespace {

// Splits at newlines: "a\nb" and "a\nb\n" both give two lines, and empty text gives an empty
// vector.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

// Only visible windows count, so a closed window of the same title that still exists is passed
// over; the first match in topLevelWidgets order wins.
QWidget* TopLevel(const QString& title) {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->windowTitle() == title) return widget;
    return nullptr;
}

// The base setup runs first, since home_ and the registry used below come from it.
void WindowFixture::SetUp() {
    RunFixture::SetUp();
    WriteSchedule(SCHEDULE{SCHEDULE_NEVER, {}});
    setenv("ORVANE_MSGBOX_RECORD", home_.path("boxes").c_str(), 1);
    setenv("ORVANE_MSGBOX_ANSWER", "6", 1);  // Yes, where a box asks

    // Stand-ins: each appends "<its name> <arguments>" to one file.
    const std::string bin = home_.path("bin");
    // Each script appends its name and arguments to the launches file, so one start such as
    // "xdg-open /x/doc.txt" becomes one line of Launches().
    for (const char* program : {"paplay", "xdg-open"}) {
        const std::string path = bin + "/" + program;
        testsupport::write_file(path, "#!/bin/sh\necho \"" + std::string(program) + " $*\" >> '" +
                                          home_.path("launches") + "'\n");
        chmod(path.c_str(), 0755);
    }
    // Saved for TearDown; an unset PATH is saved as empty text and comes back set but empty.
    previousPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin + ":" + previousPath_).c_str(), 1);

    soundFile_ = home_.path("finished.wav");
    testsupport::write_file(soundFile_, "RIFF");
    plat::HKEY key = nullptr;
    ASSERT_EQ(plat::reg_create_key(plat::HKEY_CURRENT_USER, INDEX_FINISHED_SOUND_KEY, &key), 0u);
    // Written as the key's unnamed default value; the length counts the terminating NUL.
    plat::reg_set_value(key, "", plat::REG_SZ, soundFile_.c_str(), static_cast<std::uint32_t>(soundFile_.size() + 1));
    plat::reg_close_key(key);

    pageAgent_ = plat::Library::load(TAMBER_PAGE_AGENT);
    ASSERT_NE(pageAgent_, nullptr);
    // Each test starts with an empty call log and the agent answering valid.
    ClearPageAgentCalls();
    SetPageAgentValid(1);
}

void WindowFixture::TearDown() {
    setenv("PATH", previousPath_.c_str(), 1);
    unsetenv("ORVANE_MSGBOX_RECORD");
    unsetenv("ORVANE_MSGBOX_ANSWER");
}

// Sets DLL, Type, Enable and Name under the Pages key, then adds a root over the home's "pages"
// directory and returns that root's key path.
std::string WindowFixture::RegisterPageAgent(bool enabled) {
    const std::string key = AgentsKeyPath() + "\\Pages";
    SetRegValue(key.c_str(), "DLL", std::string(TAMBER_PAGE_AGENT));
    SetRegValue(key.c_str(), "Type", kPageAgentType);
    SetRegValue(key.c_str(), "Enable", std::uint32_t{enabled ? 1u : 0u});
    SetRegValue(key.c_str(), "Name", std::string("Page Agent"));
    std::string root;
    CreateNextRootKey(key.c_str(), home_.path("pages"), root);
    return root;
}

void WindowFixture::UnregisterTestAgent() {
    plat::reg_delete_key(plat::HKEY_LOCAL_MACHINE, AgentsKeyPath() + "\\Test");
}

std::unique_ptr<CStatusWindow> WindowFixture::MakeWindow(StartSwitch start) {
    std::uint32_t error = 0;
    auto relay = WindowMessageRelay::Listen(texts_.get(IDS_APP_TITLE), &error);
    // A failed listen is reported with its error code, but the window is still made with that
    // relay.
    EXPECT_NE(relay, nullptr) << "window registry error " << error;
    return std::make_unique<CStatusWindow>(texts_, words_, start, std::move(relay));
}

std::vector<std::string> WindowFixture::Boxes() const { return Lines(testsupport::read_file(home_.path("boxes"))); }

std::vector<std::string> WindowFixture::Launches() const {
    return Lines(testsupport::read_file(home_.path("launches")));
}

// The export is looked up by name on each call, and its text is copied into the returned string at
// once.
std::string WindowFixture::PageAgentCalls() const { return pageAgent_->function<const char* (*)()>("pageAgentCalls")(); }
void WindowFixture::ClearPageAgentCalls() const { pageAgent_->function<void (*)()>("pageAgentClearCalls")(); }
void WindowFixture::SetPageAgentValid(int valid) const {
    pageAgent_->function<void (*)(int)>("pageAgentSetValid")(valid);
}
int WindowFixture::PageAgentDebug() const { return pageAgent_->function<int (*)()>("pageAgentDebug")(); }

}  // namespace tamber_test
