// ksd_tamber: the indexer. A single-instance program that stays running with
// its status window and tray icon, and indexes on request, on its schedule
// or as its command line says ("-startup", "-setup", "-safull", "-sainc").
//
// Without a display (no DISPLAY or WAYLAND_DISPLAY) it runs on Qt's
// offscreen platform, so "ksd_tamber -safull" builds the index from a
// terminal, a cron job or a systemd timer and ends; its exit code is then 1
// when the index could not be built.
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
    const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    if (!display) {
        if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        qInstallMessageHandler(LogQtErrors);
    }
    TamberApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    const std::vector<std::string> arguments(argv + 1, argv + argc);

    const TamberTexts texts(GetLanguage());
    WORDENUM_VECTORS words;
    if (!GetWordEnumPointers(&words)) return 2;

    const std::string title = texts.get(IDS_APP_TITLE);
    std::uint32_t error = 0;
    auto relay = WindowMessageRelay::Listen(title, &error);
    if (!relay) {
        // Another instance runs: its window comes to the front instead.
        if (error == plat::ERROR_ALREADY_EXISTS) {
            WindowMessageRelay::ActivateRunningInstance(title);
            return 0;
        }
        WriteLogEntry(__FILE__, __LINE__, "ksd_tamber: window \"%s\" cannot be registered, error %u", title.c_str(),
                      error);
        return 1;
    }

    // Boxes wait on the window thread for the user: the run thread's too.
    if (display) plat::install_window_message_boxes();
    GetProcHandleFromNameInit();
    int exitCode = 0;
    {
        CStatusWindow window(texts, words, ParseStartSwitch(arguments), std::move(relay));
        application.SetFailureHandler([&window](bool restart) { window.EndAfterFailure(restart); });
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
