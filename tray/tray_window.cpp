/*
 * Builds the tray's hidden dialog and its tray icon, and turns the host's window messages into
 * changes of the connection counter. Message is the entry point: each open or close event changes
 * connections_, and ConnectionChanged redraws the tooltip and the icon from the new count. "Exit"
 * and "About" each open a modal box at the cursor. OpenOnce keeps at most one of each kind open at
 * a time, through a QPointer that Qt clears once the box on the stack is destroyed. Closing or
 * hiding the dialog never ends the program; only a confirmed exit does.
 */
#include "tray_window.h"

#include <QCloseEvent>
#include <QCursor>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

#include <cstdlib>

#include "platform/codepage.h"
#include "tray_icons.h"

namespace {

constexpr const char* kBuildVersion = "97 - 2.5";
constexpr const char* kBuildDate = "Wed Oct 15 11:07:33 1997 ";

// The texts are Windows-1252 bytes, and QString needs UTF-8, so every shown text goes through this
// conversion.
QString Text(const std::string& cp1252) { return QString::fromStdString(plat::cp1252_to_utf8(cp1252)); }

// The numeric id becomes the object name, so a widget can be found by its resource id.
void SetId(QObject* object, int id) { object->setObjectName(QString::number(id)); }

QPushButton* Button(QDialogButtonBox* box, const QString& text, QDialogButtonBox::ButtonRole role, int id) {
    QPushButton* button = box->addButton(text, role);
    // An id of 0 leaves the button without an object name; the confirm and about buttons use 0.
    if (id) SetId(button, id);
    return button;
}

}  // namespace

TrayWindow::TrayWindow(const TrayTexts& texts)
    : texts_(texts), icon_(new QSystemTrayIcon(this)), menu_(new QMenu(this)) {
    SetId(this, IDD_TRAY_WINDOW);
    setWindowTitle(Text(texts.get(IDS_WINDOW_TITLE)));
    setWindowIcon(WindowIcon());
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(Text(texts.get(IDS_WINDOW_TEXT)), this);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(this);
    // Hide has the reject role, so the button and Escape both end in hiding the window.
    connect(Button(buttons, Text(texts.get(IDS_HIDE)), QDialogButtonBox::RejectRole, IDC_HIDE), &QPushButton::clicked,
            this, &QDialog::hide);
    connect(Button(buttons, Text(texts.get(IDS_EXIT)), QDialogButtonBox::ActionRole, IDC_EXIT), &QPushButton::clicked,
            this, &TrayWindow::ConfirmExit);
    layout->addWidget(buttons);

    SetId(menu_, IDM_TRAY);
    SetId(menu_->addAction(Text(texts.get(IDS_EXIT)), this, &TrayWindow::ConfirmExit), IDC_EXIT);
    SetId(menu_->addAction(Text(texts.get(IDS_ABOUT)), this, &TrayWindow::ShowAbout), ID_ABOUT);
    icon_->setContextMenu(menu_);
    // The count starts at 0, so the icon and the tooltip start in the idle state.
    icon_->setIcon(TrayIcon(0));
    icon_->setToolTip(Text(TooltipText(texts, 0)));
    icon_->show();
    // The end of the desktop session takes the icon with it.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, icon_, &QSystemTrayIcon::hide);
}

// Hides the tray icon before the window and its child objects go away.
TrayWindow::~TrayWindow() { icon_->hide(); }

long TrayWindow::Message(unsigned message) {
    switch (message) {
        // Removing the icon changes no count; the reply is still the current counter.
        case WM_TRAY_REMOVE_ICON: icon_->hide(); break;
        case WM_TRAY_CONNECTION_OPENED: ConnectionChanged(+1); break;
        case WM_TRAY_CONNECTION_CLOSED: ConnectionChanged(-1); break;
    }
    // Every message, including one this switch does not handle, is answered with the counter's
    // value.
    return connections_;
}

void TrayWindow::ConnectionChanged(long change) {
    // No bound is kept: a close without a matching open takes the counter below zero, and the
    // tooltip then shows the negative number.
    connections_ += change;
    icon_->setToolTip(Text(TooltipText(texts_, connections_)));
    icon_->setIcon(TrayIcon(connections_));
}

void TrayWindow::reject() { hide(); }

// Any accept, from OK or a default button, goes through the confirmation instead of closing the
// dialog.
void TrayWindow::accept() { ConfirmExit(); }

void TrayWindow::closeEvent(QCloseEvent* event) {
    // The close is ignored so that the window object and the tray icon stay alive; the window is
    // only hidden.
    event->ignore();
    hide();
}

void TrayWindow::PlaceAtCursor(QDialog& box) {
    box.adjustSize();
    const QPoint cursor = QCursor::pos();
    const QScreen* screen = QGuiApplication::screenAt(cursor);
    // With no screen under the cursor, the empty rectangle's left and top are 0, so the box is
    // only kept away from negative coordinates.
    const QRect area = screen ? screen->geometry() : QRect();
    // Example: cursor at (100, 50) with a 300×200 box gives max(-200, 0) and max(-150, 0), so the
    // box lands at the top-left corner of the area.
    box.move(std::max(cursor.x() - box.width(), area.left()), std::max(cursor.y() - box.height(), area.top()));
}

bool TrayWindow::OpenOnce(QPointer<QDialog>& open, QDialog& box, int id, TrayStringId title) {
    // exec runs a nested event loop, so a second Exit or About from the tray menu can come in
    // while the first box is open; it raises that box instead of stacking another.
    if (open) {
        open->raise();
        open->activateWindow();
        return false;
    }
    // The box lives on the caller's stack; when the caller returns the box is destroyed and the
    // QPointer becomes null again.
    open = &box;
    SetId(&box, id);
    box.setWindowTitle(Text(texts_.get(title)));
    return true;
}

void TrayWindow::ConfirmExit() {
    QDialog box;
    if (!OpenOnce(confirm_, box, IDD_CONFIRM_EXIT, IDS_CONFIRM_TITLE)) return;
    auto* layout = new QVBoxLayout(&box);
    layout->addWidget(new QLabel(Text(texts_.get(IDS_CONFIRM_QUESTION)), &box));
    layout->addWidget(new QLabel(Text(texts_.get(IDS_CONFIRM_NOTE)), &box));
    auto* buttons = new QDialogButtonBox(&box);
    connect(Button(buttons, Text(texts_.get(IDS_YES)), QDialogButtonBox::YesRole, 0), &QPushButton::clicked, &box,
            &QDialog::accept);
    connect(Button(buttons, Text(texts_.get(IDS_NO)), QDialogButtonBox::NoRole, 0), &QPushButton::clicked, &box,
            &QDialog::reject);
    layout->addWidget(buttons);
    PlaceAtCursor(box);
    // Any answer other than "Yes", including closing the box, leaves the program running.
    if (box.exec() != QDialog::Accepted) return;
    icon_->hide();
    // The host's threads are in the middle of their work: the process ends
    // at once, as a process ends its threads on the original platform.
    std::_Exit(0);
}

void TrayWindow::ShowAbout() {
    QDialog box;
    if (!OpenOnce(about_, box, IDD_ABOUT, IDS_ABOUT_TITLE)) return;
    box.setWindowIcon(WindowIcon());
    auto* form = new QFormLayout(&box);
    form->addRow(Text(texts_.get(IDS_BUILD_VERSION)), new QLabel(kBuildVersion, &box));
    // The build id is the build number shown after the word "Build".
    form->addRow(Text(texts_.get(IDS_BUILD_ID)), new QLabel(QStringLiteral("Build %1").arg(ORVANE_BUILD_NUMBER), &box));
    form->addRow(Text(texts_.get(IDS_BUILD_DATE)), new QLabel(kBuildDate, &box));
    auto* buttons = new QDialogButtonBox(&box);
    connect(Button(buttons, Text(texts_.get(IDS_OK)), QDialogButtonBox::AcceptRole, 0), &QPushButton::clicked, &box,
            &QDialog::accept);
    form->addRow(buttons);
    PlaceAtCursor(box);
    box.exec();
}
