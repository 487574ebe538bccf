// A window message (WM_APP based) delivered through Qt's event queue: the
// search worker's messages to its dialog, and messages from other programs.
#pragma once

#include <QEvent>

#include <cstdint>

#include "search_thread.h"

class AppMessageEvent : public QEvent {
public:
    AppMessageEvent(std::uint32_t message, std::uint64_t wparam, std::int64_t lparam)
        : QEvent(Type()), message_(message), wparam_(wparam), lparam_(lparam) {}

    static QEvent::Type Type() {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    // The system's fixed pair of parameters: an event with another pair is
    // not the message it claims to be.
    bool Is(std::uint32_t message) const {
        const auto expected = plat::app_message_parameter(message);
        return message_ == message && wparam_ == expected && lparam_ == static_cast<std::int64_t>(expected);
    }

private:
    std::uint32_t message_;
    std::uint64_t wparam_;
    std::int64_t lparam_;
};
