// Finding the system's top-level windows by title and posting them messages.
//
// A window that other programs must find listens on a Unix-domain socket in
// the run-time directory named after its exact title. A post sends one
// record (message, wParam, lParam); a send also waits for the handler's
// result. A socket left behind by a dead program is recognised (nobody
// accepts on it) and removed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

inline constexpr std::uint32_t WM_CLOSE = 0x0010;
inline constexpr std::uint32_t WM_APP = 0x8000;
// Both parameters of a message between the system's programs: 0xC0000 plus
// the message's offset from WM_APP. Receivers ignore a message whose
// parameters differ.
inline constexpr std::uint64_t app_message_parameter(std::uint32_t message) { return 0xC0000 + (message - WM_APP); }
// Bring the window to the front (the original platform's SetForegroundWindow
// on another program's window).
inline constexpr std::uint32_t WM_PLATFORM_ACTIVATE = 0x0006;

struct WindowMessage {
    std::uint32_t message;
    std::uint64_t wparam;
    std::int64_t lparam;
};

// Called on the endpoint's own thread for every record received; a GUI
// program hands the record to its event loop. The result goes back to a
// sender.
using WindowHandler = std::function<std::int64_t(const WindowMessage&)>;

class WindowEndpoint {
public:
    // Registers `title`. Fails (null, *error ERROR_ALREADY_EXISTS) while a
    // live window of that title is registered.
    static std::unique_ptr<WindowEndpoint> listen(std::string_view title, WindowHandler handler,
                                                  std::uint32_t* error = nullptr);
    ~WindowEndpoint();  // unregisters
    WindowEndpoint(const WindowEndpoint&) = delete;
    WindowEndpoint& operator=(const WindowEndpoint&) = delete;

    struct Impl;

private:
    explicit WindowEndpoint(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// True when a live window of that title is registered.
bool find_window(std::string_view title);

// Delivers a message without waiting for it to be handled.
bool post_message(std::string_view title, std::uint32_t message, std::uint64_t wparam,
                  std::int64_t lparam);

// Delivers a message and waits (up to `timeout_ms`) for the handler's result.
std::optional<std::int64_t> send_message(std::string_view title, std::uint32_t message,
                                         std::uint64_t wparam, std::int64_t lparam,
                                         std::uint32_t timeout_ms = 5000);

}  // namespace plat
