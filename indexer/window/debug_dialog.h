// The Debug Logging dialog (dialog 142): switches diagnostic logging of the
// status window, the indexing run, the index engine and each enabled agent.
// Nothing of it is stored; every flag starts anew with the program.
#pragma once

#include <QDialog>

#include "ksd_agntload.h"

class QCheckBox;
class QListWidget;

class CDebugDialog : public QDialog {
public:
    // `statusDebug` is the status window's flag ("tamber/gui").
    CDebugDialog(QWidget* parent, CAgent& agents, int& statusDebug);

    // OK: every flag takes its check box's state.
    void accept() override;

private:
    void CheckAll(bool checked);

    CAgent& agents_;
    int& statusDebug_;
    QCheckBox* gui_ = nullptr;
    QCheckBox* index_ = nullptr;
    QCheckBox* idx_ = nullptr;
    QListWidget* agentList_ = nullptr;
};
