// The indexer's application object: out-of-memory and disk errors raised
// while the window thread handles an event end the program as a failed run
// does (messages 133 and 132, restart or end).
#pragma once

#include <QApplication>

#include <cstdint>
#include <functional>
#include <string>

class TamberApplication : public QApplication {
public:
    TamberApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    // Called with the failure (IDS_DISK_FULL or IDS_OUT_OF_MEMORY) and what
    // went wrong; without a handler the process ends with exit code 1.
    using FailureHandler = std::function<void(std::uint32_t message, const std::string& why)>;
    void SetFailureHandler(FailureHandler handler) { failureHandler_ = std::move(handler); }

    bool notify(QObject* receiver, QEvent* event) override;

private:
    void Fail(std::uint32_t message, const std::string& why);

    FailureHandler failureHandler_;
};
