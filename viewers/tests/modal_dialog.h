// Acting on a modal dialog from a widget test: the dialog's own event loop
// runs the action once the dialog is up.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace testsupport {

// Runs `action` once the event loop is running a modal dialog (which
// `start` opens), and returns after `start`.
inline void WithModal(const std::function<void()>& start, const std::function<void(QWidget*)>& action) {
    bool acted = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (acted || !modal || !modal->isVisible()) return;
        acted = true;
        poll.stop();
        action(modal);
    });
    poll.start(10);
    start();
    EXPECT_TRUE(acted) << "no modal dialog came up";
}

}  // namespace testsupport
