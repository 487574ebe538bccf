// Message boxes through a per-process handler.
#include "platform/message_box.h"

#include "platform/choice_box.h"
#include "platform/codepage.h"
#include "platform/library.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace plat {

namespace {

int first_button(std::uint32_t flags) {
    switch (flags & MB_TYPEMASK) {
        case MB_ABORTRETRYIGNORE: return IDABORT;
        case MB_YESNOCANCEL:
        case MB_YESNO: return IDYES;
        case MB_RETRYCANCEL: return IDRETRY;
        default: return IDOK;
    }
}

int answer_for(std::uint32_t flags) {
    if (const char* answer = std::getenv("ORVANE_MSGBOX_ANSWER")) {
        char* end = nullptr;
        long value = std::strtol(answer, &end, 10);
        if (end != answer && *end == '\0' && value > 0 && value <= IDNO) return static_cast<int>(value);
    }
    return first_button(flags);
}

void append_escaped(std::string& line, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '\t': line += "\\t"; break;
            case '\r': line += "\\r"; break;
            case '\n': line += "\\n"; break;
            default: line += c;
        }
    }
}

// One line per box, written with a single append so that boxes of several
// processes sharing the file never mix.
void record(const char* path, std::string_view text, std::string_view caption, std::uint32_t flags) {
    std::string line;
    append_escaped(line, caption);
    line += '\t';
    line += std::to_string(flags);
    line += '\t';
    append_escaped(line, text);
    line += '\n';
    int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::fprintf(stderr, "message box record %s cannot be opened\n", path);
        return;
    }
    if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        std::fprintf(stderr, "message box record %s cannot be written\n", path);
    close(fd);
}

int default_handler(std::string_view text, std::string_view caption, std::uint32_t flags) {
    if (const char* path = std::getenv("ORVANE_MSGBOX_RECORD"); path && *path) {
        record(path, text, caption, flags);
    } else {
        std::string line = cp1252_to_utf8(caption) + ": " + cp1252_to_utf8(text) + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
    return answer_for(flags);
}

std::atomic<MessageBoxHandler> installed{default_handler};

}  // namespace

int message_box(std::string_view text, std::string_view caption, std::uint32_t flags) {
    return installed.load()(text, caption, flags);
}

MessageBoxHandler set_message_box_handler(MessageBoxHandler handler) {
    MessageBoxHandler previous = installed.exchange(handler ? handler : default_handler);
    return previous == default_handler ? nullptr : previous;
}

bool install_window_message_boxes() {
    // Never unloaded (see the header); held here, not dropped, so that the
    // process still refers to it at exit.
    static Library* const module = Library::load("ksd_run_msgbox").release();
    static const MessageBoxHandler draw = module ? module->function<MessageBoxHandler>("ksdQtMessageBox") : nullptr;
    static const ChoiceHandler choose = module ? module->function<ChoiceHandler>("ksdQtChoiceBox") : nullptr;
    if (!draw || !choose) return false;
    set_message_box_handler(draw);
    set_choice_handler(choose);
    return true;
}

bool display_named() {
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(variable); value && *value) return true;
    return false;
}

bool window_platform_named() {
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM");
}

}  // namespace plat
