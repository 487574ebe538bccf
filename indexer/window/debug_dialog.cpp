/*
 * Builds the Debug Logging dialog from the current diagnostic flags: three check boxes for the
 * status window, CIndex and the idx engine, and a checkable list of enabled agents. Select All and
 * Clear All set every box and list item at once. Only accept writes anything back, so Cancel
 * leaves every flag as it was.
 */
#include "debug_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>

#include "INDEX.h"
#include "ksd_idx.h"
#include "system_text.h"
#include "tamber_controls.h"

CDebugDialog::CDebugDialog(QWidget* parent, CAgent& agents, int& statusDebug)
    : QDialog(parent), agents_(agents), statusDebug_(statusDebug) {
    SetControlId(this, IDD_DEBUG);
    setWindowTitle(QStringLiteral("Debug Logging"));
    auto* layout = new QGridLayout(this);
    gui_ = new QCheckBox(QStringLiteral("tamber/gui"), this);
    SetControlId(gui_, IDC_DEBUG_GUI);
    index_ = new QCheckBox(QStringLiteral("tamber/index"), this);
    SetControlId(index_, IDC_DEBUG_INDEX);
    idx_ = new QCheckBox(QStringLiteral("idx"), this);
    SetControlId(idx_, IDC_DEBUG_IDX);
    // Any nonzero shared value shows as checked, and accept writes back only 0 or 1.
    gui_->setChecked(statusDebug_ != 0);
    index_->setChecked(CIndex::GetDebug() != 0);
    idx_->setChecked(IdxGetDebug() != 0);
    layout->addWidget(gui_, 0, 0);
    layout->addWidget(index_, 1, 0);
    layout->addWidget(idx_, 2, 0);

    agentList_ = new QListWidget(this);
    SetControlId(agentList_, IDC_DEBUG_AGENTS);
    for (const AGENT_ENTRY& agent : agents_.entries) {
        // Only agents whose enabled field is exactly 1 are listed. Each item keeps the agent's
        // type rather than its position, because accept looks the agent up again by type.
        if (agent.enabled != 1) continue;
        auto* item = new QListWidgetItem(FromSystemText(agent.name), agentList_);
        item->setData(Qt::UserRole, agent.type);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // An agent without vectors, or without a getDebug entry, shows unchecked.
        const bool on = agent.vectors && agent.vectors->getDebug && agent.vectors->getDebug() != 0;
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    layout->addWidget(agentList_, 0, 1, 4, 1);

    auto* buttons = new QDialogButtonBox(Qt::Vertical, this);
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    SetControlId(ok, IDC_OK);
    SetControlId(buttons->addButton(QDialogButtonBox::Cancel), IDC_CANCEL);
    QPushButton* selectAll = buttons->addButton(QStringLiteral("Select All"), QDialogButtonBox::ActionRole);
    SetControlId(selectAll, IDC_SELECT_ALL);
    QPushButton* clearAll = buttons->addButton(QStringLiteral("Clear All"), QDialogButtonBox::ActionRole);
    SetControlId(clearAll, IDC_CLEAR_ALL);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(selectAll, &QPushButton::clicked, this, [this] { CheckAll(true); });
    connect(clearAll, &QPushButton::clicked, this, [this] { CheckAll(false); });
    layout->addWidget(buttons, 0, 2, 4, 1);
}

void CDebugDialog::CheckAll(bool checked) {
    for (QCheckBox* box : {gui_, index_, idx_}) box->setChecked(checked);
    for (int row = 0; row < agentList_->count(); ++row)
        agentList_->item(row)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void CDebugDialog::accept() {
    statusDebug_ = gui_->isChecked() ? 1 : 0;
    CIndex::SetDebug(index_->isChecked() ? 1 : 0);
    IdxSetDebug(idx_->isChecked() ? 1 : 0);
    for (int row = 0; row < agentList_->count(); ++row) {
        const QListWidgetItem* item = agentList_->item(row);
        // GetIndexEnabled turns the stored type back into a position in entries.
        std::uint32_t index = 0;
        // An agent no longer enabled is passed over.
        if (!agents_.GetIndexEnabled(item->data(Qt::UserRole).toUInt(), &index)) continue;
        const AGENT_VECTORS* vectors = agents_.entries[index].vectors;
        // An agent lacking a setDebug entry keeps its state, whatever its box shows.
        if (vectors && vectors->setDebug) vectors->setDebug(item->checkState() == Qt::Checked ? 1 : 0);
    }
    // The dialog closes only after every flag has been written.
    QDialog::accept();
}
