// The status window: runs started and stopped from it, what a run's end
// stores and announces, the tray menus, messages from other programs, Exit,
// context help.
#include "status_window.h"

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMovie>
#include <QPushButton>
#include <QSignalSpy>

#include "ksd_cmn.h"
#include "platform/codepage.h"
#include "platform/window_registry.h"
#include "qt_application.h"
#include "status_format.h"
#include "tamber_controls.h"
#include "tamber_settings.h"
#include "window_fixture.h"
#include "window_messages.h"

namespace tamber_test {
namespace {

class TamberStatusWindowTest : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        AddObject("first.txt", "lighthouse keepers log the weather");
        AddObject("second.txt", "tide tables for the northern harbour");
    }

    QString Text(int id) const { return Control<QLabel>(window_.get(), id)->text(); }

    void Click(int id) { Control<QPushButton>(window_.get(), id)->click(); }

    bool Ended() const { return !window_->Running(); }

    // An object whose conversion hangs keeps a run going, long enough to stop
    // it, until the test releases it.
    void AddHangingObject() { AddObject("0-hangs.txt", "#hang\nnever read"); }

    std::unique_ptr<CStatusWindow> window_;
};

TEST_F(TamberStatusWindowTest, IdleWindowIsCollapsedAndShowsTheStoredStatistics) {
    const RunStatistics stored{RunTimeFromTime(1000000000), RunTimeFromTime(1000000000 + 3725), 4321, 17};
    WriteRunStatistics(stored);
    window_ = MakeWindow();
    window_->show();
    EXPECT_FALSE(Control(window_.get(), IDC_NEW_GROUP)->isVisible());
    EXPECT_FALSE(Control(window_.get(), IDC_NEW_GROUP)->isEnabled());
    EXPECT_TRUE(Control(window_.get(), IDC_EXISTING_GROUP)->isVisible());
    EXPECT_EQ(Text(IDC_BUILT).toStdString(), plat::cp1252_to_utf8(FormatRunTime(stored.finish)));
    EXPECT_EQ(Text(IDC_DURATION), "01:02:05");
    EXPECT_EQ(Text(IDC_WORDS), "4321");
    EXPECT_EQ(Text(IDC_ITEMS), "17");
    EXPECT_EQ(Text(IDC_SCHEDULED), "Never.");
    EXPECT_EQ(Control<QPushButton>(window_.get(), IDC_INDEX_NOW)->text(), "&Index Now");
}

TEST_F(TamberStatusWindowTest, RunEndStoresStatisticsPlaysTheSoundAndShowsTheCompletionWindow) {
    window_ = MakeWindow();
    window_->show();
    const int collapsedHeight = window_->height();
    Click(IDC_INDEX_NOW);
    EXPECT_TRUE(window_->Running());
    EXPECT_EQ(Control<QPushButton>(window_.get(), IDC_INDEX_NOW)->text(), "Stop &Indexing");
    EXPECT_TRUE(Control(window_.get(), IDC_NEW_GROUP)->isVisible());
    EXPECT_GT(window_->sizeHint().height(), collapsedHeight);
    const QMovie* animation = Control<QLabel>(window_.get(), IDC_ANIMATION)->movie();
    ASSERT_NE(animation, nullptr);
    EXPECT_TRUE(animation->isValid());
    EXPECT_EQ(animation->frameCount(), 16);
    EXPECT_EQ(animation->state(), QMovie::Running);
    ASSERT_TRUE(WaitFor([&] { return Ended(); }));
    EXPECT_EQ(animation->state(), QMovie::NotRunning);

    const RunStatistics stored = ReadRunStatistics();
    EXPECT_EQ(stored.objects, 2u);
    EXPECT_EQ(stored.words, 11u);
    EXPECT_EQ(stored.start.status, RUN_TIME_VALID);
    EXPECT_EQ(Text(IDC_ITEMS), "2");
    EXPECT_FALSE(Control(window_.get(), IDC_NEW_GROUP)->isVisible());
    EXPECT_EQ(Control<QPushButton>(window_.get(), IDC_INDEX_NOW)->text(), "&Index Now");

    QWidget* completed = TopLevel("Index Completed");
    ASSERT_NE(completed, nullptr);
    EXPECT_EQ(Control<QLabel>(completed, IDC_DONE_ITEMS)->text(), "2");
    EXPECT_EQ(Control<QLabel>(completed, IDC_DONE_WORDS)->text(), "11");
    ASSERT_TRUE(WaitFor([&] { return !Launches().empty(); }));
    EXPECT_EQ(Launches(), std::vector<std::string>{"paplay " + soundFile_});
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(TamberStatusWindowTest, StoppedAndDiscardedRunKeepsTheStatisticsAndAnnouncesNothing) {
    const RunStatistics previous{RunTimeFromTime(1000000000), RunTimeFromTime(1000000060), 99, 3};
    WriteRunStatistics(previous);
    AddHangingObject();
    window_ = MakeWindow();
    window_->show();
    Click(IDC_INDEX_NOW);
    WithModal([&] { Click(IDC_INDEX_NOW); },
              [](QWidget* stop) {
                  EXPECT_EQ(stop->windowTitle(), "Note on stopping index progress");
                  Control<QPushButton>(stop, IDC_STOP_DISCARD)->click();
              });
    // A stop under way greys Stop Indexing in the tray menu.
    QMenu menu;
    FillTrayMenu(menu, window_->CurrentTrayState());
    EXPECT_FALSE(menu.findChild<QAction*>(QString::number(ID_STOP_INDEXING))->isEnabled());
    ReleaseHangingObject();
    ASSERT_TRUE(WaitFor([&] { return Ended(); }));

    const RunStatistics stored = ReadRunStatistics();
    EXPECT_EQ(stored.words, 99u);
    EXPECT_EQ(stored.objects, 3u);
    EXPECT_EQ(stored.finish.oleDate, previous.finish.oleDate);
    EXPECT_EQ(TopLevel("Index Completed"), nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(Launches().empty());
}

TEST_F(TamberStatusWindowTest, ContinueLetsTheRunGoOn) {
    AddHangingObject();
    window_ = MakeWindow();
    Click(IDC_INDEX_NOW);
    WithModal([&] { Click(IDC_INDEX_NOW); },
              [](QWidget* stop) { Control<QPushButton>(stop, IDC_STOP_CONTINUE)->click(); });
    EXPECT_TRUE(window_->Running());
    EXPECT_FALSE(window_->CurrentTrayState().stopping);
    ReleaseHangingObject();
    ASSERT_TRUE(WaitFor([&] { return Ended(); }));
    // Stopped by the user all the same: no announcement.
    EXPECT_EQ(ReadRunStatistics().objects, 2u);
    EXPECT_EQ(TopLevel("Index Completed"), nullptr);
}

TEST_F(TamberStatusWindowTest, SafullRunEndsTheProgramWithoutSoundOrDialog) {
    window_ = MakeWindow(StartSwitch::safull);
    QSignalSpy ended(window_.get(), &CStatusWindow::programEnded);
    window_->show();
    window_->Start();
    EXPECT_TRUE(window_->Running());
    ASSERT_TRUE(WaitFor([&] { return ended.count() == 1; }));
    EXPECT_EQ(ended.at(0).at(0).toInt(), 0);
    EXPECT_EQ(ReadRunStatistics().objects, 2u);
    EXPECT_EQ(TopLevel("Index Completed"), nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(Launches().empty());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(TamberStatusWindowTest, AtStartupScheduleRunsOnceAfterItsMinutes) {
    WriteSchedule(SCHEDULE{SCHEDULE_AT_STARTUP, {0}});
    window_ = MakeWindow(StartSwitch::startup);
    ASSERT_TRUE(window_->NextRun().has_value());
    EXPECT_EQ(Text(IDC_SCHEDULED), "0 minutes after startup.");
    window_->Start();
    ASSERT_TRUE(WaitFor([&] { return window_->Running(); }));
    ASSERT_TRUE(WaitFor([&] { return Ended(); }));
    EXPECT_FALSE(window_->NextRun().has_value());
}

TEST_F(TamberStatusWindowTest, TrayMenusFollowTheState) {
    struct Case {
        TrayState state;
        int menu;
        std::vector<int> items;
        std::vector<int> greyed;
    };
    const Case cases[] = {
        {{false, true, false, false}, IDM_IDLE_SHOWN,
         {ID_HIDE, ID_EXIT, ID_INDEX_NOW, ID_CONFIGURE, ID_HELP, ID_ABOUT}, {}},
        {{false, false, false, false}, IDM_IDLE_HIDDEN,
         {ID_OPEN, ID_EXIT, ID_INDEX_NOW, ID_CONFIGURE, ID_HELP, ID_ABOUT}, {}},
        {{true, false, false, false}, IDM_RUNNING_HIDDEN, {ID_OPEN, ID_STOP_INDEXING, ID_HELP, ID_ABOUT}, {}},
        {{true, true, false, false}, IDM_RUNNING_SHOWN, {ID_HIDE, ID_STOP_INDEXING, ID_HELP, ID_ABOUT}, {}},
        {{false, true, true, false}, IDM_IDLE_SHOWN,
         {ID_HIDE, ID_EXIT, ID_INDEX_NOW, ID_CONFIGURE, ID_HELP, ID_ABOUT},
         {ID_EXIT, ID_INDEX_NOW, ID_CONFIGURE, ID_ABOUT}},
        {{true, true, true, true}, IDM_RUNNING_SHOWN, {ID_HIDE, ID_STOP_INDEXING, ID_HELP, ID_ABOUT},
         {ID_STOP_INDEXING, ID_ABOUT}},
    };
    for (const Case& c : cases) {
        QMenu menu;
        EXPECT_EQ(FillTrayMenu(menu, c.state), c.menu);
        std::vector<int> items;
        std::vector<int> greyed;
        for (const QAction* action : menu.actions()) {
            items.push_back(action->data().toInt());
            if (!action->isEnabled()) greyed.push_back(action->data().toInt());
        }
        EXPECT_EQ(items, c.items) << c.menu;
        EXPECT_EQ(greyed, c.greyed) << c.menu;
        EXPECT_EQ(menu.defaultAction(), menu.actions().first());
    }
}

TEST_F(TamberStatusWindowTest, OtherProgramsHideTheWindowAndBringItBack) {
    window_ = MakeWindow();
    window_->show();
    const std::string title = texts_.get(IDS_APP_TITLE);
    // Parameters other than 0xC0002 are ignored.
    ASSERT_TRUE(plat::send_message(title, WM_TAMBER_HIDE, 0xC0001, 0xC0002).has_value());
    QApplication::processEvents();
    EXPECT_TRUE(window_->CurrentTrayState().windowShown);
    EXPECT_TRUE(window_->isVisible() && !window_->isMinimized());

    ASSERT_TRUE(plat::send_message(title, WM_TAMBER_HIDE, 0xC0002, 0xC0002).has_value());
    ASSERT_TRUE(WaitFor([&] { return !window_->CurrentTrayState().windowShown; }));
    // No notification area here: hidden means minimised, so it stays reachable.
    EXPECT_TRUE(window_->isMinimized() || !window_->isVisible());

    ASSERT_TRUE(plat::post_message(title, plat::WM_PLATFORM_ACTIVATE, 0, 0));
    ASSERT_TRUE(WaitFor([&] { return window_->CurrentTrayState().windowShown; }));
    EXPECT_TRUE(window_->isVisible());
    EXPECT_FALSE(window_->isMinimized());
}

TEST_F(TamberStatusWindowTest, ExitAsksWhileAScheduleIsSet) {
    WriteSchedule(SCHEDULE{SCHEDULE_HOURLY, {30}});
    window_ = MakeWindow();
    QSignalSpy ended(window_.get(), &CStatusWindow::programEnded);
    setenv("ORVANE_MSGBOX_ANSWER", "7", 1);  // No
    Click(IDC_EXIT);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].substr(0, Boxes()[0].find("\\n")),
              "Orvane Personal 97 Indexer\t36\tExiting the indexer will prevent the scheduled index running at "
              "future times.");
    EXPECT_EQ(ended.count(), 0);

    setenv("ORVANE_MSGBOX_ANSWER", "6", 1);  // Yes
    Click(IDC_EXIT);
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended.at(0).at(0).toInt(), 0);

    // Without a schedule nothing is asked.
    WriteSchedule(SCHEDULE{SCHEDULE_NEVER, {}});
    window_.reset();
    window_ = MakeWindow();
    QSignalSpy endedAgain(window_.get(), &CStatusWindow::programEnded);
    window_->OnCommand(ID_EXIT);
    EXPECT_EQ(endedAgain.count(), 1);
    EXPECT_EQ(Boxes().size(), 2u);
}

TEST_F(TamberStatusWindowTest, ExitDuringARunDiscardsItAndEndsOnceItHasWoundUp) {
    AddHangingObject();
    window_ = MakeWindow();
    QSignalSpy ended(window_.get(), &CStatusWindow::programEnded);
    Click(IDC_INDEX_NOW);
    Click(IDC_EXIT);
    EXPECT_EQ(ended.count(), 0);
    ReleaseHangingObject();
    ASSERT_TRUE(WaitFor([&] { return ended.count() == 1; }));
    EXPECT_FALSE(window_->Running());
    EXPECT_EQ(ReadRunStatistics().start.status, RUN_TIME_INVALID);
    EXPECT_EQ(TopLevel("Index Completed"), nullptr);
}

TEST_F(TamberStatusWindowTest, ContextHelpOpensTheControlsTopicPage) {
    window_ = MakeWindow();
    window_->show();
    struct Case {
        int control;
        const char* page;
    };
    for (const Case& c : {Case{IDC_HIDE, "ksd_tamber-1503.html"}, Case{IDC_WORDS, "ksd_tamber-1501.html"},
                          Case{IDC_CONFIGURE, "ksd_tamber-1506.html"}}) {
        QWidget* control = Control(window_.get(), c.control);
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), control->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(control, &event);
        ASSERT_TRUE(WaitFor([&] {
            const auto launches = Launches();
            return !launches.empty() && launches.back().find(c.page) != std::string::npos;
        })) << c.page;
        EXPECT_EQ(Launches().back(), "xdg-open " + testsupport::app_dir() + "/help/" + c.page);
    }
    window_->OnCommand(ID_HELP);
    ASSERT_TRUE(WaitFor([&] { return Launches().size() == 4; }));
    EXPECT_EQ(Launches().back(), "xdg-open " + testsupport::app_dir() + "/help/ksd_tamber.html");
}

}  // namespace
}  // namespace tamber_test
