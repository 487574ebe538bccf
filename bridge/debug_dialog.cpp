// The bridge's Debug Logging dialog: its own flag, the engine's and one per
// enabled agent. A Qt module loaded by the bridge only when it is shown.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include "debug_dialog.h"
#include "platform/codepage.h"

namespace {

// Agent names and the title arrive as Windows-1252 bytes, so they are turned into UTF-8 before
// QString reads them; otherwise non-ASCII characters would come out garbled.
QString FromSystemText(const char* text) { return QString::fromStdString(plat::cp1252_to_utf8(text)); }

Qt::CheckState CheckOf(int flag) { return flag ? Qt::Checked : Qt::Unchecked; }

// Builds the modal dialog from the current flags and returns 1 only after OK, having written every
// flag back as 0 or 1; on cancel `flags` is left as it was and 0 is returned.
int RunDialog(BRLINK_DEBUG_FLAGS* flags, const char* title) {
    QDialog dialog;
    dialog.setWindowTitle(FromSystemText(title));
    auto* brlink = new QCheckBox(QStringLiteral("brlink"));
    brlink->setObjectName(QStringLiteral("brlink"));
    brlink->setChecked(flags->brlink != 0);
    auto* idx = new QCheckBox(QStringLiteral("idx"));
    idx->setObjectName(QStringLiteral("idx"));
    idx->setChecked(flags->idx != 0);
    auto* agents = new QListWidget;
    agents->setObjectName(QStringLiteral("agents"));
    // One checkable row per agent, in the order of flags->agents, so that row i maps back to
    // agents[i] once the dialog closes.
    for (std::uint32_t i = 0; i < flags->agentCount; ++i) {
        auto* item = new QListWidgetItem(FromSystemText(flags->agents[i].name), agents);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(CheckOf(flags->agents[i].checked));
    }

    auto* selectAll = new QPushButton(QStringLiteral("Select All"));
    selectAll->setObjectName(QStringLiteral("selectAll"));
    auto* clearAll = new QPushButton(QStringLiteral("Clear All"));
    clearAll->setObjectName(QStringLiteral("clearAll"));
    // The lambdas copy the widget pointers; this holds because each widget becomes a child of the
    // dialog through its layout and lives until RunDialog returns.
    auto setAll = [=](bool on) {
        brlink->setChecked(on);
        idx->setChecked(on);
        for (int i = 0; i < agents->count(); ++i) agents->item(i)->setCheckState(CheckOf(on));
    };
    QObject::connect(selectAll, &QPushButton::clicked, [=] { setAll(true); });
    QObject::connect(clearAll, &QPushButton::clicked, [=] { setAll(false); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    auto* all = new QHBoxLayout;
    all->addWidget(selectAll);
    all->addWidget(clearAll);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(brlink);
    layout->addWidget(idx);
    layout->addWidget(agents);
    layout->addLayout(all);
    layout->addWidget(buttons);

    // exec blocks until the dialog closes; the widgets are still alive afterwards, so their states
    // can be read before `dialog` goes out of scope.
    if (dialog.exec() != QDialog::Accepted) return 0;
    flags->brlink = brlink->isChecked() ? 1 : 0;
    flags->idx = idx->isChecked() ? 1 : 0;
    // Row i is read back into agents[i]; the list still has exactly agentCount rows because
    // nothing in the dialog adds or removes rows.
    for (std::uint32_t i = 0; i < flags->agentCount; ++i)
        flags->agents[i].checked = agents->item(static_cast<int>(i))->checkState() == Qt::Checked ? 1 : 0;
    return 1;
}

}  // namespace

// Exported with C linkage so that the bridge can find it by the name in BRLINK_DIALOG_EXPORT after
// loading the module.
extern "C" int brlinkShowDebugDialog(BRLINK_DEBUG_FLAGS* flags, const char* title) {
    // The host may run Qt already; otherwise an application lives for the
    // dialog's duration.
    std::unique_ptr<QApplication> application;
    if (!QApplication::instance()) {
        // Static because QApplication keeps references to argc and argv beyond its construction;
        // the application built here is destroyed when this function returns.
        static int argc = 1;
        static char name[] = "ksd_brlink";
        static char* argv[] = {name, nullptr};
        application = std::make_unique<QApplication>(argc, argv);
    }
    return RunDialog(flags, title);
}
