#include "window_messages.h"

#include <cstdlib>

namespace {

// Messages between the system's programs carry their own parameters;
// others are ignored.
bool CarriesOwnParameters(const plat::WindowMessage& message) {
    const std::uint64_t expected = plat::app_message_parameter(message.message);
    return message.wparam == expected && static_cast<std::uint64_t>(message.lparam) == expected;
}

}  // namespace

std::unique_ptr<WindowMessageRelay> WindowMessageRelay::Listen(const std::string& title, std::uint32_t* error) {
    std::unique_ptr<WindowMessageRelay> relay(new WindowMessageRelay);
    WindowMessageRelay* receiver = relay.get();
    relay->endpoint_ = plat::WindowEndpoint::listen(
        title, [receiver](const plat::WindowMessage& message) { return receiver->Receive(message); }, error);
    if (!relay->endpoint_) return nullptr;
    return relay;
}

WindowMessageRelay::~WindowMessageRelay() {
    // Unregistered first, so that no record arrives for a relay going away.
    endpoint_.reset();
}

bool WindowMessageRelay::ActivateRunningInstance(const std::string& title) {
    return plat::post_message(title, plat::WM_PLATFORM_ACTIVATE, 0, 0);
}

std::int64_t WindowMessageRelay::Receive(const plat::WindowMessage& message) {
    if (message.message == plat::WM_PLATFORM_ACTIVATE) {
        QMetaObject::invokeMethod(this, &WindowMessageRelay::activateRequested, Qt::QueuedConnection);
        return 0;
    }
    if (!CarriesOwnParameters(message)) return 0;
    switch (message.message) {
        case WM_TAMBER_END:
            // At once, from this thread: the window thread may be inside a
            // dialog or a message box.
            std::_Exit(0);
        case WM_TAMBER_HIDE:
            QMetaObject::invokeMethod(this, &WindowMessageRelay::hideRequested, Qt::QueuedConnection);
            return 0;
    }
    return 0;
}
