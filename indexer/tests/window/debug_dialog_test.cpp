// The Debug Logging dialog: OK applies every check box, Cancel nothing.
#include "debug_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>

#include "INDEX.h"
#include "ksd_idx.h"
#include "qt_application.h"
#include "tamber_controls.h"
#include "window_fixture.h"

namespace tamber_test {
namespace {

class TamberDebugDialogTest : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        RegisterPageAgent();
        agents_.Load();
        CIndex::SetDebug(0);
        IdxSetDebug(0);
    }

    void TearDown() override {
        CIndex::SetDebug(0);
        IdxSetDebug(0);
        WindowFixture::TearDown();
    }

    void Press(CDebugDialog& dialog, int id) { Control<QPushButton>(&dialog, id)->click(); }

    CAgent agents_;
    int statusDebug_ = 0;
};

TEST_F(TamberDebugDialogTest, OpensWithTheFlagsAndListsEnabledAgents) {
    IdxSetDebug(1);
    statusDebug_ = 1;
    CDebugDialog dialog(nullptr, agents_, statusDebug_);
    EXPECT_TRUE(Control<QCheckBox>(&dialog, IDC_DEBUG_GUI)->isChecked());
    EXPECT_FALSE(Control<QCheckBox>(&dialog, IDC_DEBUG_INDEX)->isChecked());
    EXPECT_TRUE(Control<QCheckBox>(&dialog, IDC_DEBUG_IDX)->isChecked());
    auto* list = Control<QListWidget>(&dialog, IDC_DEBUG_AGENTS);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "Test Objects");
    EXPECT_EQ(list->item(1)->text(), "Page Agent");
    EXPECT_EQ(list->item(1)->data(Qt::UserRole).toUInt(), kPageAgentType);
    EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);
}

TEST_F(TamberDebugDialogTest, OkSetsEveryFlagFromItsCheckBox) {
    CDebugDialog dialog(nullptr, agents_, statusDebug_);
    Press(dialog, IDC_SELECT_ALL);
    Press(dialog, IDC_OK);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(statusDebug_, 1);
    EXPECT_EQ(CIndex::GetDebug(), 1);
    EXPECT_EQ(IdxGetDebug(), 1);
    EXPECT_EQ(PageAgentDebug(), 1);

    CDebugDialog again(nullptr, agents_, statusDebug_);
    EXPECT_EQ(Control<QListWidget>(&again, IDC_DEBUG_AGENTS)->item(1)->checkState(), Qt::Checked);
    Control<QCheckBox>(&again, IDC_DEBUG_IDX)->setChecked(false);
    Control<QListWidget>(&again, IDC_DEBUG_AGENTS)->item(1)->setCheckState(Qt::Unchecked);
    Press(again, IDC_OK);
    EXPECT_EQ(statusDebug_, 1);
    EXPECT_EQ(CIndex::GetDebug(), 1);
    EXPECT_EQ(IdxGetDebug(), 0);
    EXPECT_EQ(PageAgentDebug(), 0);
}

TEST_F(TamberDebugDialogTest, SelectAllThenCancelLeavesEveryFlag) {
    CDebugDialog dialog(nullptr, agents_, statusDebug_);
    Press(dialog, IDC_SELECT_ALL);
    EXPECT_TRUE(Control<QCheckBox>(&dialog, IDC_DEBUG_INDEX)->isChecked());
    Press(dialog, IDC_CANCEL);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(statusDebug_, 0);
    EXPECT_EQ(CIndex::GetDebug(), 0);
    EXPECT_EQ(IdxGetDebug(), 0);
    EXPECT_EQ(PageAgentDebug(), 0);
}

TEST_F(TamberDebugDialogTest, AnAgentDisabledMeanwhileIsPassedOver) {
    CDebugDialog dialog(nullptr, agents_, statusDebug_);
    Press(dialog, IDC_SELECT_ALL);
    agents_.SetEnable(kPageAgentType, 0);
    Press(dialog, IDC_OK);
    EXPECT_EQ(PageAgentDebug(), 0);
    EXPECT_EQ(IdxGetDebug(), 1);
}

}  // namespace
}  // namespace tamber_test
