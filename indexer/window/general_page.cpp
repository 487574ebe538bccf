/*
 * Builds the General page from two sources. The agent list shows every agent, checked when its
 * enabled field is 1, and the two notification boxes are seeded from the owner. The configuration
 * dialog drives the page through its page table: Validate always accepts, Activate focuses the
 * list, and Destroy writes the choices back and then deletes the page itself.
 */
#include "general_page.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QListWidget>
#include <QVBoxLayout>

#include "context_help.h"
#include "installed_files.h"
#include "system_text.h"
#include "tamber_controls.h"

CGeneralPage::CGeneralPage(QWidget* parent, CAgent& agents, CConfigurationOwner& owner, const TamberTexts& texts)
    : QWidget(parent), agents_(agents), owner_(owner), sourcesFixed_(owner.IndexingRuns()) {
    SetControlId(this, IDD_GENERAL_PAGE);
    auto* layout = new QVBoxLayout(this);

    auto* sourcesGroup = new QGroupBox(QStringLiteral("&Information Sources"), this);
    auto* sourcesLayout = new QVBoxLayout(sourcesGroup);
    sources_ = new QListWidget(sourcesGroup);
    SetControlId(sources_, IDC_SOURCES);
    for (const AGENT_ENTRY& agent : agents_.entries) {
        auto* item = new QListWidgetItem(FromSystemText(agent.name), sources_);
        item->setData(Qt::UserRole, agent.type);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setCheckState(agent.enabled == 1 ? Qt::Checked : Qt::Unchecked);
    }
    // A disabled list keeps its checks visible but unchangeable, and Destroy then skips writing
    // them.
    sources_->setEnabled(!sourcesFixed_);
    sourcesLayout->addWidget(sources_);
    layout->addWidget(sourcesGroup, 1);

    auto* completionGroup = new QGroupBox(QStringLiteral("On index &completion"), this);
    auto* completionLayout = new QVBoxLayout(completionGroup);
    showDialog_ = new QCheckBox(QStringLiteral("&Show dialog "), completionGroup);
    SetControlId(showDialog_, IDC_SHOW_DIALOG);
    playSound_ = new QCheckBox(QStringLiteral("&Play sound"), completionGroup);
    SetControlId(playSound_, IDC_PLAY_SOUND);
    const NOTIFICATION flags = owner_.GetNotification();
    showDialog_->setChecked(flags.showDialog != 0);
    playSound_->setChecked(flags.playSound != 0);
    completionLayout->addWidget(showDialog_);
    completionLayout->addWidget(playSound_);
    layout->addWidget(completionGroup);

    auto* help = new ContextHelp(this, texts);
    help->Add(sources_, HELP_SOURCES);
    help->Add(showDialog_, HELP_SHOW_DIALOG);
    help->Add(playSound_, HELP_PLAY_SOUND);
}

void CGeneralPage::Activate() { sources_->setFocus(); }

int CGeneralPage::Destroy() {
    if (!sourcesFixed_) {
        for (int row = 0; row < sources_->count(); ++row) {
            const QListWidgetItem* item = sources_->item(row);
            // Each item is matched by its stored agent type, so the write does not depend on the
            // list order matching entries.
            agents_.SetEnable(item->data(Qt::UserRole).toUInt(), item->checkState() == Qt::Checked ? 1 : 0);
        }
    }
    owner_.SetNotification({showDialog_->isChecked() ? 1u : 0u, playSound_->isChecked() ? 1u : 0u});
    // After this the object must not be touched; whoever holds the page pointer has to drop it.
    delete this;
    return 0;
}
