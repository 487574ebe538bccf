// ksd_tamber: the indexer. A single-instance program that stays running with
// its status window and tray icon, and indexes on request, on its schedule
// or as its command line says ("-startup", "-setup", "-safull", "-sainc").
//
// Without a display (DISPLAY and WAYLAND_DISPLAY unset or empty) it runs on Qt's
// offscreen platform, so "ksd_tamber -safull" builds the index from a
// terminal, a cron job or a systemd timer and ends. Exit codes of those
// runs: 0 once the new index is searchable, 1 when it could not be built
// (why goes to standard error), 2 without a word-breaking set, 3 when
// another indexer of the same data home runs (no run took place). "--help"
// or any other command line prints the usage and ends with exit code 2.
// Without settings (ksd_setup never ran) it says so and ends with 1.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ksd_cmn.h"
#include "ksd_proc.h"
#include "platform/errors.h"
#include "platform/message_box.h"
#include "status_window.h"
#include "tamber_application.h"
#include "window_messages.h"

namespace {

// Without a display Qt's notes about its offscreen windows are of no use to
// anyone reading a cron job's output; only its errors are kept, in the log.
void LogQtErrors(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        WriteLogEntry(__FILE__, __LINE__, "Qt: %s", message.toLocal8Bit().constData());
}

}  // namespace

int main(int argc, char** argv) {
    const bool display = plat::display_named();
    if (!display) {
        if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        qInstallMessageHandler(LogQtErrors);
    }
    TamberApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    const std::vector<std::string> arguments(argv + 1, argv + argc);

    const TamberTexts texts(GetLanguage());
    const StartSwitch start = ParseStartSwitch(arguments);
    if (start == StartSwitch::unknown) {
        std::fputs(kTamberUsage, stderr);
        return 2;
    }
    WORDENUM_VECTORS words;
    if (!GetWordEnumPointers(&words)) {
        std::fprintf(stderr, "ksd_tamber: the word-breaking set cannot be loaded\n");
        return 2;
    }

    const std::string title = texts.get(IDS_APP_TITLE);
    if (!SettingsInstalled()) {
        const std::string advice = LoadCommonString(22);
        std::fprintf(stderr, "ksd_tamber: %s\n", advice.c_str());
        if (display && !EndsAfterRun(start)) {
            plat::install_window_message_boxes();
            plat::message_box(advice, title, plat::MB_OK | plat::MB_ICONEXCLAMATION);
        }
        return 1;
    }
    std::uint32_t error = 0;
    auto relay = WindowMessageRelay::Listen(title, &error);
    if (!relay) {
        if (error == plat::ERROR_ALREADY_EXISTS) {
            // A command line that asked for a run must not hear that one
            // took place: the running indexer may be idle, or busy with a
            // run that began before the files it was meant to see.
            if (EndsAfterRun(start)) {
                std::fprintf(stderr, "ksd_tamber: another indexer of this data home is running; no run took place.\n");
                return 3;
            }
            // Otherwise its window comes to the front instead.
            WindowMessageRelay::ActivateRunningInstance(title);
            return 0;
        }
        WriteLogEntry(__FILE__, __LINE__, "ksd_tamber: window \"%s\" cannot be registered, error %u", title.c_str(),
                      error);
        std::fprintf(stderr, "ksd_tamber: the indexer's window cannot be registered (error %u)\n", error);
        return 1;
    }

    // Boxes wait on the window thread for the user: the run thread's too.
    if (display) plat::install_window_message_boxes();
    GetProcHandleFromNameInit();
    int exitCode = 0;
    {
        CStatusWindow window(texts, words, start, std::move(relay));
        application.SetFailureHandler([&window](std::uint32_t message, const std::string& why) {
            window.EndAfterFailure(window.AskRestartAfterFailure(message, why));
        });
        QObject::connect(&window, &CStatusWindow::programEnded, &application, &QCoreApplication::exit);
        window.show();
        window.Start();
        exitCode = application.exec();
        application.SetFailureHandler(nullptr);
        // The run, if one is left, winds up without the window thread.
        plat::set_message_box_handler(nullptr);
    }
    GetProcHandleFromNameDeinit();
    return exitCode;
}
