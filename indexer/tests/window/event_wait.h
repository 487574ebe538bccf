// Waiting for something while the window events go on.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

namespace tamber_test {

// Handles window events until `done` holds; false once `limitMs` have passed.
template <typename Done>
bool WaitFor(Done done, int limitMs = 300000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

}  // namespace tamber_test
