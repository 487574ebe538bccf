// The status window's registration under the application title: other
// programs find the indexer by it and post it messages. Records arrive on
// the registry's own thread and are handed to the Qt event loop.
#pragma once

#include <QObject>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/window_registry.h"

// Messages other programs send the indexer.
inline constexpr std::uint32_t WM_TAMBER_END = plat::WM_APP + 1;   // the process ends at once
inline constexpr std::uint32_t WM_TAMBER_HIDE = plat::WM_APP + 2;  // the status window is hidden

class WindowMessageRelay : public QObject {
    Q_OBJECT
public:
    // Registers the title. Null while another live window holds it (*error
    // ERROR_ALREADY_EXISTS) or when it cannot be registered.
    static std::unique_ptr<WindowMessageRelay> Listen(const std::string& title, std::uint32_t* error);
    ~WindowMessageRelay() override;

    // A second start: brings the window of the running instance to the front.
    static bool ActivateRunningInstance(const std::string& title);

signals:
    // WM_TAMBER_HIDE, or plat::WM_PLATFORM_ACTIVATE, on the window thread.
    void hideRequested();
    void activateRequested();

private:
    WindowMessageRelay() = default;
    std::int64_t Receive(const plat::WindowMessage& message);

    std::unique_ptr<plat::WindowEndpoint> endpoint_;
};
