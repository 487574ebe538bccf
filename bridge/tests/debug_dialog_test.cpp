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

#include <functional>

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

}  // namespace
