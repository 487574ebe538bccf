#include "tray_icon.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

#include <vector>

#include "tamber_controls.h"
#include "tamber_icons.h"

namespace {

const char* ItemText(int id) {
    switch (id) {
        case ID_OPEN: return "&Open";
        case ID_HIDE: return "&Hide";
        case ID_EXIT: return "E&xit";
        case ID_INDEX_NOW: return "&Index Now";
        case ID_STOP_INDEXING: return "&Stop Indexing";
        case ID_CONFIGURE: return "&Configure...";
        case ID_HELP: return "&Help";
        case ID_ABOUT: return "&About...";
    }
    return "";
}

}  // namespace

int FillTrayMenu(QMenu& menu, const TrayState& state) {
    menu.clear();
    const int show = state.windowShown ? ID_HIDE : ID_OPEN;
    int number;
    std::vector<int> items;
    if (!state.running) {
        number = state.windowShown ? IDM_IDLE_SHOWN : IDM_IDLE_HIDDEN;
        items = {show, ID_EXIT, ID_INDEX_NOW, ID_CONFIGURE, ID_HELP, ID_ABOUT};
    } else {
        number = state.windowShown ? IDM_RUNNING_SHOWN : IDM_RUNNING_HIDDEN;
        items = {show, ID_STOP_INDEXING, ID_HELP, ID_ABOUT};
    }
    SetControlId(&menu, number);
    for (const int id : items) {
        QAction* action = menu.addAction(QString::fromUtf8(ItemText(id)));
        SetControlId(action, id);
        action->setData(id);
        const bool dialogItem = id == ID_EXIT || id == ID_INDEX_NOW || id == ID_CONFIGURE || id == ID_ABOUT;
        action->setEnabled(!(dialogItem && state.dialogOpen) && !(id == ID_STOP_INDEXING && state.stopping));
    }
    menu.setDefaultAction(menu.actions().first());
    return number;
}

CTrayIcon::CTrayIcon(QObject* parent, std::function<TrayState()> state) : QObject(parent), state_(std::move(state)) {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    menu_ = new QMenu;
    icon_ = new QSystemTrayIcon(IdleTrayIcon(), this);
    // The menu is made for the state of the moment it opens.
    connect(menu_, &QMenu::aboutToShow, this, [this] { FillTrayMenu(*menu_, state_()); });
    connect(menu_, &QMenu::triggered, this, [this](QAction* action) { emit command(action->data().toInt()); });
    icon_->setContextMenu(menu_);
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::DoubleClick) return;
        // A double-click carries out the first item.
        QMenu menu;
        FillTrayMenu(menu, state_());
        emit command(menu.actions().first()->data().toInt());
    });
    icon_->show();
}

CTrayIcon::~CTrayIcon() {
    delete icon_;
    delete menu_;
}

void CTrayIcon::Update(bool running, const QString& tip) {
    if (!icon_) return;
    icon_->setIcon(running ? IndexingTrayIcon() : IdleTrayIcon());
    icon_->setToolTip(tip);
}
