/*
 * Maps each registered control to a help topic and filters that control's events: a context-menu
 * request or an F1 key press on a mapped control opens its topic and consumes the event. Any other
 * event passes on. ShowHelp treats a nonzero result from OpenHelpPage as failure and names the
 * page path in a message box.
 */
#include "context_help.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

#include "installed_files.h"
#include "platform/codepage.h"
#include "platform/message_box.h"
#include "status_format.h"

void ShowHelp(const TamberTexts& texts, std::uint32_t topic) {
    if (OpenHelpPage(topic) == 0) return;
    plat::message_box(FormatText(texts.get(IDS_HELP_FAILED), plat::utf8_to_cp1252(HelpPagePath(topic))),
                      texts.get(IDS_APP_TITLE), plat::MB_OK | plat::MB_ICONEXCLAMATION);
}

void ContextHelp::Add(QWidget* control, std::uint32_t topic) {
    topics_[control] = topic;
    control->installEventFilter(this);
    // Erasing the entry when the control is destroyed keeps a later object at the same address
    // from inheriting its topic.
    connect(control, &QObject::destroyed, this, [this](QObject* gone) { topics_.erase(gone); });
}

bool ContextHelp::eventFilter(QObject* watched, QEvent* event) {
    const bool helpKey = event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1;
    if (event->type() != QEvent::ContextMenu && !helpKey) return false;
    const auto topic = topics_.find(watched);
    if (topic == topics_.end()) return false;
    ShowHelp(texts_, topic->second);
    return true;
}
