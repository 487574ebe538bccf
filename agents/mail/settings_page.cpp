// The mail agent's settings page: a caption-less child of the indexer's
// configuration dialog. Part of the agent's window module.
#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "mail_window_api.h"

namespace {

// The page keeps pointers to its controls so that Fill, Read and Destroy can reach them through
// the opaque pointer the agent holds.
struct MailPageWidget : QWidget {
    explicit MailPageWidget(QWidget* parent) : QWidget(parent) {}

    QListWidget* profiles = nullptr;
    QCheckBox* passwordStores = nullptr;
    QCheckBox* publicFolders = nullptr;
    QPushButton* addStore = nullptr;
    // A copy of the agent's callback, so it outlives the reference passed to ksdMailCreatePage.
    AddStoreFn add;
};

QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

extern "C" __attribute__((visibility("default"))) void* ksdMailCreatePage(void* parent, const MailPageTexts& texts,
                                                                         const AddStoreFn& addStore) {
    // Given a parent, Qt deletes the page along with that parent unless ksdMailDestroyPage deletes
    // it first.
    auto* page = new MailPageWidget(static_cast<QWidget*>(parent));
    page->setObjectName(QStringLiteral("mailPage"));
    page->add = addStore;
    auto* layout = new QVBoxLayout(page);
    auto* label = new QLabel(FromUtf8(texts.profiles), page);
    layout->addWidget(label);
    page->profiles = new QListWidget(page);
    page->profiles->setObjectName(QStringLiteral("profiles"));
    // With sorting on, the list follows the names rather than the order of state.profiles, and
    // ksdMailReadPage returns profiles in the list's order.
    page->profiles->setSortingEnabled(true);
    // The buddy lets a mnemonic in the label move focus to the list.
    label->setBuddy(page->profiles);
    layout->addWidget(page->profiles, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    page->addStore = new QPushButton(FromUtf8(texts.addStore), page);
    page->addStore->setObjectName(QStringLiteral("addStore"));
    row->addWidget(page->addStore);
    layout->addLayout(row);
    page->passwordStores = new QCheckBox(FromUtf8(texts.passwordStores), page);
    page->passwordStores->setObjectName(QStringLiteral("passwordStores"));
    page->publicFolders = new QCheckBox(FromUtf8(texts.publicFolders), page);
    page->publicFolders->setObjectName(QStringLiteral("publicFolders"));
    layout->addWidget(page->passwordStores);
    layout->addWidget(page->publicFolders);
    const QString caption = FromUtf8(texts.chooseStore);
    // The caption is captured by value because texts is only borrowed for the duration of the
    // call.
    QObject::connect(page->addStore, &QPushButton::clicked, page, [page, caption] {
        const QString chosen = QFileDialog::getExistingDirectory(page, caption);
        // A cancelled dialog gives an empty path, so nothing is added. The result of add is not
        // used here.
        if (!chosen.isEmpty() && page->add) page->add(chosen.toStdString());
    });
    return page;
}

extern "C" __attribute__((visibility("default"))) void ksdMailFillPage(void* widget, const MailPageState& state) {
    auto* page = static_cast<MailPageWidget*>(widget);
    // Clearing first makes a repeated fill replace the list instead of appending to it.
    page->profiles->clear();
    for (const MailPageProfile& profile : state.profiles) {
        auto* item = new QListWidgetItem(FromUtf8(profile.name));
        // Without the editable flag, names can be checked but not changed.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(profile.checked ? Qt::Checked : Qt::Unchecked);
        page->profiles->addItem(item);
    }
    page->passwordStores->setChecked(state.passwordStores);
    page->publicFolders->setChecked(state.publicFolders);
    // One flag enables or disables all four controls, which is why any one of them can report
    // usable.
    for (QWidget* control : {static_cast<QWidget*>(page->profiles), static_cast<QWidget*>(page->passwordStores),
                             static_cast<QWidget*>(page->publicFolders), static_cast<QWidget*>(page->addStore)})
        control->setEnabled(state.usable);
}

extern "C" __attribute__((visibility("default"))) void ksdMailReadPage(void* widget, MailPageState* state) {
    auto* page = static_cast<MailPageWidget*>(widget);
    state->profiles.clear();
    for (int i = 0; i < page->profiles->count(); ++i) {
        const QListWidgetItem* item = page->profiles->item(i);
        state->profiles.push_back({item->text().toStdString(), item->checkState() == Qt::Checked});
    }
    state->passwordStores = page->passwordStores->isChecked();
    state->publicFolders = page->publicFolders->isChecked();
    // usable is read back from the list alone, since ksdMailFillPage sets it on the list together
    // with the other controls.
    state->usable = page->profiles->isEnabled();
}

extern "C" __attribute__((visibility("default"))) void ksdMailDestroyPage(void* widget) {
    // Deleting the page also deletes its child controls and removes it from its parent.
    delete static_cast<MailPageWidget*>(widget);
}
