// The configuration dialog: its tabs, the page table protocol, the Schedule
// page's checks and what it stores, the General page.
#include "config_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>

#include <cstring>

#include "ksd_cmn.h"
#include "qt_application.h"
#include "schedule_samples.h"
#include "tamber_controls.h"
#include "tamber_settings.h"
#include "window_fixture.h"

namespace tamber_test {
namespace {

class TamberConfigDialogTest : public WindowFixture {
public:
    // Opens the dialog over a status window, without blocking.
    CConfigDialog* Open() {
        if (!window_) window_ = MakeWindow();
        dialog_ = new CConfigDialog(window_.get(), window_->Agents(), *window_, texts_);
        dialog_->setAttribute(Qt::WA_DeleteOnClose);
        dialog_->show();
        closed_ = false;
        QObject::connect(dialog_, &QDialog::finished, [this] { closed_ = true; });
        return dialog_;
    }

    QStringList Tabs() const {
        QStringList labels;
        const auto* tabs = Control<QTabBar>(dialog_, IDC_TABS);
        for (int i = 0; i < tabs->count(); ++i) labels << tabs->tabText(i);
        return labels;
    }

    QWidget* SchedulePage() const { return Control(dialog_, IDD_SCHEDULE_PAGE); }
    QWidget* GeneralPage() const { return Control(dialog_, IDD_GENERAL_PAGE); }

    void Ok() {
        Control<QPushButton>(dialog_, IDC_OK)->click();
        Settle();
    }

    void Escape() {
        QTest::keyClick(dialog_, Qt::Key_Escape);
        Settle();
    }

    // Lets closed dialogs go.
    static void Settle() {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Picks a kind on the Schedule page and types into its fields.
    void Choose(int radio, const std::vector<std::pair<int, const char*>>& fields) {
        Control<QRadioButton>(SchedulePage(), radio)->click();
        for (const auto& [id, text] : fields) Control<QLineEdit>(SchedulePage(), id)->setText(QString::fromUtf8(text));
    }

    SCHEDULE Stored() const {
        unsigned char bytes[40];
        std::uint32_t size = 0;
        SCHEDULE record;
        EXPECT_EQ(GetRegValue(TamberKeyPath().c_str(), TAMBER_SCHEDULE, bytes, sizeof bytes, &size), 1);
        EXPECT_EQ(size, 40u);
        std::memcpy(&record, bytes, sizeof record);
        return record;
    }

    std::unique_ptr<CStatusWindow> window_;
    CConfigDialog* dialog_ = nullptr;
    bool closed_ = false;
};

TEST_F(TamberConfigDialogTest, WithoutEnabledAgentsThereAreExactlyScheduleAndGeneral) {
    UnregisterTestAgent();
    RegisterPageAgent(false);
    Open();
    EXPECT_EQ(Tabs(), (QStringList{"Schedule", "General"}));
    EXPECT_TRUE(SchedulePage()->isVisible());
    EXPECT_FALSE(GeneralPage()->isVisible());
    EXPECT_EQ(PageAgentCalls(), "");
    Ok();
    EXPECT_TRUE(closed_);
}

TEST_F(TamberConfigDialogTest, EachEnabledAgentHasATabWithItsPageOverTheDisplayArea) {
    const std::string root = RegisterPageAgent();
    Open();
    EXPECT_EQ(Tabs(), (QStringList{"Schedule", "General", "Test Objects", "Page Agent"}));
    EXPECT_EQ(PageAgentCalls(), "create:" + root);
    QWidget* page = dialog_->findChild<QWidget*>("agent-page");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->geometry(), SchedulePage()->geometry());
    EXPECT_FALSE(page->isVisible());

    ClearPageAgentCalls();
    Control<QTabBar>(dialog_, IDC_TABS)->setCurrentIndex(3);
    EXPECT_EQ(PageAgentCalls(), "activate");
    EXPECT_TRUE(page->isVisible());
    EXPECT_FALSE(SchedulePage()->isVisible());
    // The test agent hands back no page: its tab still has one.
    Control<QTabBar>(dialog_, IDC_TABS)->setCurrentIndex(2);
    EXPECT_EQ(PageAgentCalls(), "activate,validate");
    EXPECT_FALSE(page->isVisible());
}

TEST_F(TamberConfigDialogTest, AnAgentPageThatRefusesKeepsTheUserOnIt) {
    RegisterPageAgent();
    Open();
    auto* tabs = Control<QTabBar>(dialog_, IDC_TABS);
    tabs->setCurrentIndex(3);
    SetPageAgentValid(0);
    ClearPageAgentCalls();
    tabs->setCurrentIndex(0);
    EXPECT_EQ(tabs->currentIndex(), 3);
    Ok();
    EXPECT_FALSE(closed_);
    EXPECT_EQ(PageAgentCalls(), "validate,validate");

    SetPageAgentValid(1);
    ClearPageAgentCalls();
    Escape();
    EXPECT_TRUE(closed_);
    // Closing destroys the agent pages while their agents are loaded.
    EXPECT_EQ(PageAgentCalls(), "validate,destroy");
}

TEST_F(TamberConfigDialogTest, SchedulePageRefusesWhatIsNotAMinuteATimeOrADay) {
    struct Case {
        const char* name;
        int radio;
        std::vector<std::pair<int, const char*>> fields;
        unsigned message;
    };
    const Case cases[] = {
        {"hourly 007", IDC_HOURLY, {{IDC_HOURLY_MINUTES, "007"}}, IDS_BAD_MINUTE},
        {"hourly 60", IDC_HOURLY, {{IDC_HOURLY_MINUTES, "60"}}, IDS_BAD_MINUTE},
        {"at startup empty", IDC_AT_STARTUP, {{IDC_STARTUP_MINUTES, ""}}, IDS_BAD_MINUTE},
        {"at startup blank first", IDC_AT_STARTUP, {{IDC_STARTUP_MINUTES, " 5"}}, IDS_BAD_MINUTE},
        {"daily no time", IDC_DAILY, {{IDC_DAILY_TIME, "soon"}}, IDS_BAD_TIME},
        {"weekly hour 25", IDC_WEEKLY, {{IDC_WEEKLY_TIME, "25:00"}}, IDS_BAD_TIME},
        {"monthly bad time first", IDC_MONTHLY, {{IDC_MONTHLY_TIME, "9"}, {IDC_MONTH_DAY, "0"}}, IDS_BAD_TIME},
        {"monthly day 0", IDC_MONTHLY, {{IDC_MONTHLY_TIME, "09:30"}, {IDC_MONTH_DAY, "0"}}, IDS_BAD_DAY},
        {"monthly day 123", IDC_MONTHLY, {{IDC_MONTHLY_TIME, "09:30"}, {IDC_MONTH_DAY, "123"}}, IDS_BAD_DAY},
    };
    Open();
    std::size_t shown = 0;
    for (const Case& c : cases) {
        Choose(c.radio, c.fields);
        Ok();
        EXPECT_FALSE(closed_) << c.name;
        // Leaving the page is refused the same way.
        Control<QTabBar>(dialog_, IDC_TABS)->setCurrentIndex(1);
        EXPECT_EQ(Control<QTabBar>(dialog_, IDC_TABS)->currentIndex(), 0) << c.name;
        const std::vector<std::string> boxes = Boxes();
        ASSERT_EQ(boxes.size(), shown + 2) << c.name;
        std::string expected = texts_.get(c.message);
        for (std::size_t at = 0; (at = expected.find('\n', at)) != std::string::npos;) expected.replace(at, 1, "\\n");
        EXPECT_EQ(boxes[shown], "Orvane Personal 97 Indexer\t48\t" + expected) << c.name;
        EXPECT_EQ(boxes[shown + 1], boxes[shown]) << c.name;
        shown += 2;
    }
    EXPECT_EQ(Stored().kind, SCHEDULE_NEVER);  // nothing stored while refused
}

TEST_F(TamberConfigDialogTest, SchedulePageStoresTheRecordOfTheChosenKind) {
    struct Case {
        const char* name;
        std::function<void(TamberConfigDialogTest&)> fill;
        SCHEDULE expected;
    };
    const Case cases[] = {
        {"never", [](auto& t) { t.Choose(IDC_NEVER, {}); }, MakeSchedule(SCHEDULE_NEVER, {})},
        {"at startup 05", [](auto& t) { t.Choose(IDC_AT_STARTUP, {{IDC_STARTUP_MINUTES, "05"}}); },
         MakeSchedule(SCHEDULE_AT_STARTUP, {5})},
        {"hourly 7", [](auto& t) { t.Choose(IDC_HOURLY, {{IDC_HOURLY_MINUTES, "7"}}); }, MakeSchedule(SCHEDULE_HOURLY, {7})},
        {"daily weekdays",
         [](auto& t) {
             t.Choose(IDC_DAILY, {{IDC_DAILY_TIME, "01:15 PM"}});
             for (int id : {IDC_SUNDAY, IDC_SATURDAY}) Control<QCheckBox>(t.SchedulePage(), id)->setChecked(false);
         },
         MakeSchedule(SCHEDULE_DAILY, {0, 1, 1, 1, 1, 1, 0, 13, 15})},
        {"weekly Thursday",
         [](auto& t) {
             t.Choose(IDC_WEEKLY, {{IDC_WEEKLY_TIME, "23:05"}});
             Control<QComboBox>(t.SchedulePage(), IDC_WEEKDAY)->setCurrentIndex(4);
         },
         MakeSchedule(SCHEDULE_WEEKLY, {5, 23, 5})},
        {"monthly 31", [](auto& t) { t.Choose(IDC_MONTHLY, {{IDC_MONTHLY_TIME, "06:40"}, {IDC_MONTH_DAY, "31"}}); },
         MakeSchedule(SCHEDULE_MONTHLY, {40, 6, 31})},
    };
    for (const Case& c : cases) {
        Open();
        c.fill(*this);
        Ok();
        ASSERT_TRUE(closed_) << c.name;
        EXPECT_EQ(Stored(), c.expected) << c.name;
        EXPECT_EQ(window_->GetSchedule(), c.expected) << c.name;
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(TamberConfigDialogTest, SchedulePageOpensWithTheRecordAndEscapeStoresLikeOk) {
    WriteSchedule(MakeSchedule(SCHEDULE_MONTHLY, {40, 6, 31}));
    Open();
    QWidget* page = SchedulePage();
    EXPECT_TRUE(Control<QRadioButton>(page, IDC_MONTHLY)->isChecked());
    EXPECT_TRUE(Control(page, IDC_MONTHLY_TIME)->isVisibleTo(page));
    EXPECT_FALSE(Control(page, IDC_DAILY_TIME)->isVisibleTo(page));
    EXPECT_EQ(Control<QLineEdit>(page, IDC_MONTHLY_TIME)->text(), "06:40");
    EXPECT_EQ(Control<QLineEdit>(page, IDC_MONTH_DAY)->text(), "31");
    // The other kinds keep their starting values.
    EXPECT_EQ(Control<QLineEdit>(page, IDC_STARTUP_MINUTES)->text(), "1");
    EXPECT_EQ(Control<QLineEdit>(page, IDC_HOURLY_MINUTES)->text(), "0");
    EXPECT_EQ(Control<QLineEdit>(page, IDC_DAILY_TIME)->text(), "00:00");
    EXPECT_EQ(Control<QComboBox>(page, IDC_WEEKDAY)->currentText(), "Sunday");

    // The up-down control counts from what the field holds, within its range.
    auto* up = Control(page, IDC_MONTH_DAY_SPIN)->findChild<QAbstractButton*>("up");
    up->click();
    EXPECT_EQ(Control<QLineEdit>(page, IDC_MONTH_DAY)->text(), "31");
    Control<QLineEdit>(page, IDC_MONTH_DAY)->setText("09");
    up->click();
    EXPECT_EQ(Control<QLineEdit>(page, IDC_MONTH_DAY)->text(), "10");

    Choose(IDC_HOURLY, {{IDC_HOURLY_MINUTES, "45"}});
    Escape();
    ASSERT_TRUE(closed_);
    EXPECT_EQ(Stored(), MakeSchedule(SCHEDULE_HOURLY, {45}));
}

TEST_F(TamberConfigDialogTest, DailyWithoutDaysIsStoredAndNeverRuns) {
    Open();
    Choose(IDC_DAILY, {{IDC_DAILY_TIME, "10:00"}});
    for (int id : {IDC_SUNDAY, IDC_MONDAY, IDC_TUESDAY, IDC_WEDNESDAY, IDC_THURSDAY, IDC_FRIDAY, IDC_SATURDAY})
        Control<QCheckBox>(SchedulePage(), id)->setChecked(false);
    Ok();
    ASSERT_TRUE(closed_);
    EXPECT_EQ(Stored(), MakeSchedule(SCHEDULE_DAILY, {0, 0, 0, 0, 0, 0, 0, 10, 0}));
    EXPECT_FALSE(window_->NextRun().has_value());
    EXPECT_EQ(Control<QLabel>(window_.get(), IDC_SCHEDULED)->text(), "Invalid DateTime");
}

TEST_F(TamberConfigDialogTest, GeneralPageEnablesAgentsAndStoresTheNotification) {
    RegisterPageAgent();
    Open();
    auto* sources = Control<QListWidget>(GeneralPage(), IDC_SOURCES);
    ASSERT_EQ(sources->count(), 2);
    EXPECT_EQ(sources->item(1)->text(), "Page Agent");
    EXPECT_EQ(sources->item(1)->data(Qt::UserRole).toUInt(), kPageAgentType);
    EXPECT_EQ(sources->item(1)->checkState(), Qt::Checked);
    EXPECT_TRUE(Control<QCheckBox>(GeneralPage(), IDC_SHOW_DIALOG)->isChecked());
    EXPECT_TRUE(Control<QCheckBox>(GeneralPage(), IDC_PLAY_SOUND)->isChecked());

    sources->item(1)->setCheckState(Qt::Unchecked);
    Control<QCheckBox>(GeneralPage(), IDC_SHOW_DIALOG)->setChecked(false);
    Ok();
    ASSERT_TRUE(closed_);
    std::uint32_t enable = 5;
    EXPECT_EQ(GetRegValue((AgentsKeyPath() + "\\Pages").c_str(), "Enable", &enable), 1);
    EXPECT_EQ(enable, 0u);
    unsigned char flags[8];
    std::uint32_t size = 0;
    ASSERT_EQ(GetRegValue(TamberKeyPath().c_str(), "Notification", flags, sizeof flags, &size), 1);
    const unsigned char expected[8] = {0, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(std::memcmp(flags, expected, 8), 0);

    // Reopened: no tab for the disabled agent; the General page lists it, unchecked.
    Open();
    EXPECT_EQ(Tabs(), (QStringList{"Schedule", "General", "Test Objects"}));
    sources = Control<QListWidget>(GeneralPage(), IDC_SOURCES);
    EXPECT_EQ(sources->item(1)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(Control<QCheckBox>(GeneralPage(), IDC_SHOW_DIALOG)->isChecked());
    Ok();
}

}  // namespace
}  // namespace tamber_test
