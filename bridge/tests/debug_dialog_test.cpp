// The Debug Logging dialog on a (virtual) display: it shows the flags and
// stores the user's choices on OK only.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

#include "agent_fixture.h"
#include "ksd_brlink.h"
#include "ksd_idx.h"
#include "qt_application.h"
#include "temp_home.h"

namespace {

class DebugDialog : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::register_agent("Test", 4, testsupport::test_agent_path());
        brlinkInit();
    }
    void TearDown() override { brlinkDeInit(); }

    // Shows the dialog and lets `act` work on it once it is up.
    static void Show(const std::function<void(QDialog*)>& act) {
        QTimer::singleShot(0, [act] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            act(dialog);
        });
        brlinkDebugLogDlg();
    }

    testsupport::TempHome home_;
};

TEST_F(DebugDialog, SelectAllThenOkSwitchesEverythingOn) {
    IdxSetDebug(0);
    Show([](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Debug Logging");
        auto* agents = dialog->findChild<QListWidget*>("agents");
        ASSERT_EQ(agents->count(), 1);
        EXPECT_EQ(agents->item(0)->text(), "Test Items");
        EXPECT_EQ(agents->item(0)->checkState(), Qt::Unchecked);
        EXPECT_FALSE(dialog->findChild<QCheckBox*>("idx")->isChecked());
        QTest::mouseClick(dialog->findChild<QPushButton*>("selectAll"), Qt::LeftButton);
        dialog->accept();
    });
    EXPECT_EQ(IdxGetDebug(), 1);

    // Shown again, the dialog reads the flags back; Cancel keeps them.
    Show([](QDialog* dialog) {
        EXPECT_TRUE(dialog->findChild<QCheckBox*>("brlink")->isChecked());
        EXPECT_TRUE(dialog->findChild<QCheckBox*>("idx")->isChecked());
        EXPECT_EQ(dialog->findChild<QListWidget*>("agents")->item(0)->checkState(), Qt::Checked);
        QTest::mouseClick(dialog->findChild<QPushButton*>("clearAll"), Qt::LeftButton);
        dialog->reject();
    });
    EXPECT_EQ(IdxGetDebug(), 1);

    Show([](QDialog* dialog) {
        EXPECT_TRUE(dialog->findChild<QCheckBox*>("idx")->isChecked());
        QTest::mouseClick(dialog->findChild<QPushButton*>("clearAll"), Qt::LeftButton);
        dialog->accept();
    });
    EXPECT_EQ(IdxGetDebug(), 0);
}

TEST_F(DebugDialog, AnAgentWithoutDebugEntriesIsListedOff) {
    // A third-party agent may leave entries of its table empty.
    setenv("TEST_AGENT_EMPTY_TABLE", "1", 1);
    testsupport::register_agent("Bare", 5, testsupport::bare_agent_path());
    const auto checks = [](QDialog* dialog) {
        std::vector<Qt::CheckState> states;
        auto* agents = dialog->findChild<QListWidget*>("agents");
        for (int i = 0; i < agents->count(); ++i) states.push_back(agents->item(i)->checkState());
        return states;
    };
    std::vector<Qt::CheckState> shown;
    Show([&](QDialog* dialog) {
        shown = checks(dialog);
        QTest::mouseClick(dialog->findChild<QPushButton*>("selectAll"), Qt::LeftButton);
        dialog->accept();
    });
    EXPECT_EQ(shown, (std::vector<Qt::CheckState>{Qt::Unchecked, Qt::Unchecked}));
    // Shown again: the test agent keeps its flag, the bare one has none.
    Show([&](QDialog* dialog) {
        shown = checks(dialog);
        dialog->reject();
    });
    unsetenv("TEST_AGENT_EMPTY_TABLE");
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<Qt::CheckState>{Qt::Unchecked, Qt::Checked}));
}

}  // namespace
