// The tray's hidden window (dialog 101) with its tray icon: the message
// handling of the window thread. Only that thread touches the counter.
#pragma once

#include <QDialog>
#include <QPointer>

#include "tray_texts.h"

class QMenu;
class QSystemTrayIcon;

// The window's messages, as the host's calls send them.
enum TrayMessage : unsigned {
    WM_TRAY_REMOVE_ICON = 1125,
    WM_TRAY_CONNECTION_OPENED = 1126,
    WM_TRAY_CONNECTION_CLOSED = 1127,
};

// Control and menu ids, also the widgets' object names.
enum TrayControlId : int {
    IDD_TRAY_WINDOW = 101,
    IDD_CONFIRM_EXIT = 106,
    IDD_ABOUT = 107,
    IDM_TRAY = 116,
    IDC_HIDE = 1000,
    IDC_EXIT = 1011,
    ID_ABOUT = 40002,
};

class TrayWindow : public QDialog {
public:
    explicit TrayWindow(const TrayTexts& texts);
    ~TrayWindow() override;

    // The answer to a message: the counter after a connection event.
    long Message(unsigned message);

    // "Exit" and OK: asks, and on "Yes" removes the icon and ends the
    // process with code 0.
    void ConfirmExit();
    void ShowAbout();

protected:
    void reject() override;  // Cancel and Escape hide the window
    void accept() override;  // OK asks to exit
    void closeEvent(QCloseEvent* event) override;

private:
    void ConnectionChanged(long change);
    // Bottom-right corner at the cursor, kept on the screen.
    void PlaceAtCursor(QDialog& box);
    // Raises the box already open in `open` (false), or makes `box` the one
    // open, with its id and title.
    bool OpenOnce(QPointer<QDialog>& open, QDialog& box, int id, TrayStringId title);

    const TrayTexts& texts_;
    long connections_ = 0;
    QSystemTrayIcon* icon_;
    QMenu* menu_;
    QPointer<QDialog> about_;
    QPointer<QDialog> confirm_;
};
