// Message boxes, shown by programs and libraries alike.
//
// Libraries never draw: they call message_box(), and each program installs
// the handler that fits it (Qt windows in window programs; windowless ones
// keep the default, which logs to standard error). Texts are Windows-1252.
//
// For tests, setting ORVANE_MSGBOX_RECORD to a file path makes the default
// handler append one line per box to that file ("caption<TAB>flags<TAB>text"
// with tabs and line ends in the text escaped as \t, \r, \n) and answer
// ORVANE_MSGBOX_ANSWER (a button id; default: the box's first button). This
// reaches child processes through the environment.
#pragma once

#include <cstdint>
#include <string_view>

namespace plat {

enum : std::uint32_t {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_ICONHAND = 0x10,
    MB_ICONSTOP = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON2 = 0x100,
    MB_TYPEMASK = 0xF,
    MB_ICONMASK = 0xF0,
};

enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

using MessageBoxHandler = int (*)(std::string_view text, std::string_view caption, std::uint32_t flags);

// Shows a box through the installed handler and returns the button chosen.
int message_box(std::string_view text, std::string_view caption, std::uint32_t flags);

// Installs a handler for this process; returns the previous one. Null
// restores the default.
MessageBoxHandler set_message_box_handler(MessageBoxHandler handler);

// Installs the handler of programs with a display, and the handler of the
// choice dialog (platform/choice_box.h): boxes are Qt dialogs of the
// installation's message-box module (ksd_run_msgbox.so), so the program
// itself needs no Qt for them. A box asked for by a thread other than the Qt
// application's is shown on the application's thread, the asking thread
// waiting for the answer. The module stays loaded for the rest of the
// process (boxes may still be asked for while static objects are destroyed).
// False, the handler unchanged, when the module cannot be had.
bool install_window_message_boxes();

// Whether the environment names a display (DISPLAY or WAYLAND_DISPLAY, not
// empty): only then can a window, or a window message box, be seen.
bool display_named();

// Whether a module that shows windows may be loaded: a display is named or
// Qt is told which platform to draw on (QT_QPA_PLATFORM, "offscreen" when
// nothing is seen), each variable counting once it is set.
bool window_platform_named();

}  // namespace plat
