// The indexer's icon in the desktop's notification area, with one menu per
// state of the indexer. Without a notification area there is no icon; the
// program runs on and its window stays reachable.
#pragma once

#include <QObject>

#include <functional>

class QMenu;
class QSystemTrayIcon;

struct TrayState {
    bool running = false;
    bool windowShown = true;
    bool dialogOpen = false;  // the configuration dialog or the about box
    bool stopping = false;
};

// The menu of a state (143 to 146): its items carry their command ids as
// object names, the ones not available now are greyed, the first is the
// default. Returns the menu's number.
int FillTrayMenu(QMenu& menu, const TrayState& state);

class CTrayIcon : public QObject {
    Q_OBJECT
public:
    CTrayIcon(QObject* parent, std::function<TrayState()> state);
    ~CTrayIcon() override;

    bool Shown() const { return icon_ != nullptr; }
    void Update(bool running, const QString& tip);

signals:
    void command(int id);

private:
    std::function<TrayState()> state_;
    QMenu* menu_ = nullptr;
    QSystemTrayIcon* icon_ = nullptr;
};
