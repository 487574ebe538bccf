// The file agent's settings page in the configuration dialog, end to end: a
// folder chosen and one of its sub-folders excluded on the page, OK, a run,
// and what the index then finds.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTabBar>

#include <algorithm>

#include "config_dialog.h"
#include "page_clicks.h"
#include "qt_application.h"
#include "tamber_controls.h"
#include "window_fixture.h"

namespace tamber_test {
namespace {

using namespace pagetest;

class FilePageRunTest : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        const char* home = std::getenv("HOME");
        previousHome_ = home ? home : "";
        user_ = home_.path("user");
        setenv("HOME", user_.c_str(), 1);
    }
    void TearDown() override {
        setenv("HOME", previousHome_.c_str(), 1);
        WindowFixture::TearDown();
    }

    std::string user_;
    std::string previousHome_;
};

TEST_F(FilePageRunTest, AFolderChosenWithASubFolderExcludedIsIndexedWithoutIt) {
    for (const char* file : {"Reports/keep/alpha.txt", "Reports/skip/beta.txt", "Reports/gamma.txt", "Other/delta.txt"})
        testsupport::write_file(user_ + "/" + file, std::string("lighthouse ") + file);
    Install(user_ + "/Other");

    auto window = MakeWindow();
    auto* dialog = new CConfigDialog(window.get(), window->Agents(), *window, texts_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->resize(900, 700);
    dialog->show();
    auto* tabs = Control<QTabBar>(dialog, IDC_TABS);
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == "Documents") tabs->setCurrentIndex(i);
    QWidget* page = Control(dialog, kPage);
    ASSERT_TRUE(page->isVisible());
    auto* tree = Control<QTreeWidget>(page, kTree);
    ClickState(tree, Folder(tree, {"user", "Other"}));
    ClickState(tree, Folder(tree, {"user", "Reports"}));
    ClickState(tree, Folder(tree, {"user", "Reports", "skip"}));
    EXPECT_EQ(State(Folder(tree, {"user", "Reports"})), kPartialState);
    Control<QPushButton>(dialog, IDC_OK)->click();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    const pipeline_test::RunResult run = Run();
    EXPECT_EQ(run.outcome, RunOutcome::used);
    std::vector<std::string> names;
    for (const pipeline_test::Found& found : Search("lighthouse"))
        names.push_back(found.objectHandle.substr(found.objectHandle.rfind('/') + 1));
    for (std::string& name : names) name.erase(std::find(name.begin(), name.end(), '\0'), name.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"alpha.txt", "gamma.txt"}));
}

}  // namespace
}  // namespace tamber_test
