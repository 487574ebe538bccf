// The indexer's application object: out-of-memory and disk errors raised
// while the window thread handles an event end the program as a failed run
// does (messages 133 and 132, restart or end).
#pragma once

#include <QApplication>

#include <functional>

class TamberApplication : public QApplication {
public:
    TamberApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    // Called with the user's answer (restart or not) after the message.
    void SetFailureHandler(std::function<void(bool restart)> handler) { failureHandler_ = std::move(handler); }

    bool notify(QObject* receiver, QEvent* event) override;

private:
    void Fail(std::uint32_t message);

    std::function<void(bool)> failureHandler_;
};
