// The mail agent's read-only message window: the header, the body (text or
// HTML, never fetching anything), the attachments, and buttons to reply,
// forward and close. Part of the agent's window module.
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <memory>

#include "mail_window_api.h"
#include "platform/icons.h"

namespace {

QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }

// Mnemonics of the system's texts are written with "&" as in Qt.
QLabel* HeaderValue(const std::string& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(FromUtf8(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    // Plain text keeps a value such as "<x>" from being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    return label;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void ksdMailShowMessage(const MailView& view,
                                                                         const MailViewTexts& texts,
                                                                         const MailViewActions& actions) {
    // QApplication keeps references to argc and argv for its whole life, so they are statics. The
    // application is created only when the process has none, and it stays in the static for later
    // calls.
    static int argc = 1;
    static char name[] = "ksd_run";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QApplication> application;
    if (!QApplication::instance()) application = std::make_unique<QApplication>(argc, argv);

    QDialog window;
    window.setObjectName(QStringLiteral("mailMessage"));
    window.setWindowTitle(FromUtf8(view.caption));
    window.setWindowFlags(window.windowFlags() | Qt::WindowMinMaxButtonsHint);
    auto* layout = new QVBoxLayout(&window);
    auto* header = new QFormLayout;
    // Each row pairs a label with its value and the object name for its QLabel; rows whose value
    // is empty are left out.
    const std::pair<const std::string*, std::pair<const std::string*, const char*>> rows[] = {
        {&texts.from, {&view.from, "from"}},
        {&texts.to, {&view.to, "to"}},
        {&texts.cc, {&view.cc, "cc"}},
        {&texts.date, {&view.date, "date"}},
        {&texts.subject, {&view.subject, "subject"}}};
    for (const auto& [label, value] : rows)
        if (!value.first->empty()) header->addRow(FromUtf8(*label), HeaderValue(*value.first, value.second, &window));
    layout->addLayout(header);

    auto* body = new QTextBrowser(&window);
    body->setObjectName(QStringLiteral("body"));
    // With open links turned off, clicking a link does not navigate the browser away from the
    // message.
    body->setOpenLinks(false);
    if (view.html)
        body->setHtml(FromUtf8(view.body));
    else
        body->setPlainText(FromUtf8(view.body));
    layout->addWidget(body, 1);

    if (!view.attachments.empty()) {
        layout->addWidget(new QLabel(FromUtf8(texts.attachments), &window));
        auto* list = new QListWidget(&window);
        list->setObjectName(QStringLiteral("attachments"));
        list->setViewMode(QListView::ListMode);
        list->setFlow(QListView::LeftToRight);
        list->setWrapping(true);
        // Capped at four text lines; more attachments scroll.
        list->setMaximumHeight(list->fontMetrics().height() * 4);
        for (const std::string& attachment : view.attachments) {
            const QIcon icon = QIcon::fromTheme(QString::fromStdString(plat::mime_icon_name(attachment)));
            list->addItem(new QListWidgetItem(icon, FromUtf8(attachment)));
        }
        // The row equals the attachment's position in view.attachments, because items are added in
        // that order and the list is not sorted. Capturing actions by reference holds because
        // exec() returns only after the window is closed.
        QObject::connect(list, &QListWidget::itemActivated, &window, [list, &actions](QListWidgetItem* item) {
            if (actions.openAttachment) actions.openAttachment(static_cast<std::size_t>(list->row(item)));
        });
        layout->addWidget(list);
    }

    auto* buttons = new QDialogButtonBox(&window);
    QPushButton* reply = buttons->addButton(FromUtf8(texts.reply), QDialogButtonBox::ActionRole);
    QPushButton* forward = buttons->addButton(FromUtf8(texts.forward), QDialogButtonBox::ActionRole);
    QPushButton* close = buttons->addButton(FromUtf8(texts.close), QDialogButtonBox::RejectRole);
    reply->setObjectName(QStringLiteral("reply"));
    forward->setObjectName(QStringLiteral("forward"));
    close->setObjectName(QStringLiteral("close"));
    // Reply and forward have the action role, so clicking them calls back without closing the
    // window; only the reject role ends the dialog.
    QObject::connect(reply, &QPushButton::clicked, &window, [&actions] {
        if (actions.reply) actions.reply();
    });
    QObject::connect(forward, &QPushButton::clicked, &window, [&actions] {
        if (actions.forward) actions.forward();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
    layout->addWidget(buttons);
    window.resize(720, 560);
    // exec() runs a local event loop, which makes this call return only once the window is closed.
    // The dialog and its child widgets are destroyed when it goes out of scope.
    window.exec();
}
