// ksd_gui: the search window.
#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <cstdlib>

#include "gui_texts.h"
#include "ksd_cmn.h"
#include "platform/icons.h"
#include "platform/message_box.h"
#include "search_window.h"
#include "system_text.h"

namespace {

constexpr const char* kNoDisplay =
    "ksd_gui: the search window needs a display, and none can be opened; ksd_query searches from a terminal\n";

// While Qt starts, its notes about the platform go to the log; a platform
// that cannot start (no display reachable) ends the program with one line
// instead of Qt's abort.
void StartupMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    WriteLogEntry(__FILE__, __LINE__, "Qt: %s", message.toLocal8Bit().constData());
    if (type == QtFatalMsg) {
        std::fputs(kNoDisplay, stderr);
        std::_Exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!plat::display_named() && !(platform && *platform)) {
        std::fputs(kNoDisplay, stderr);
        return 1;
    }
    qInstallMessageHandler(StartupMessages);
    QApplication application(argc, argv);
    qInstallMessageHandler(nullptr);
    const GuiTexts texts(GetLanguage());
    application.setApplicationName(FromSystem(texts.get(IDS_PRODUCT)));
    // Boxes of every thread are shown on the window thread; on Qt's
    // offscreen platform nobody would see them.
    if (plat::display_named()) plat::install_window_message_boxes();
    if (!SettingsInstalled()) {
        plat::message_box(LoadCommonString(22), texts.get(IDS_PRODUCT), plat::MB_OK | plat::MB_ICONEXCLAMATION);
        return 1;
    }
    // Agents that cannot tell an object's icon give index 0: the generic
    // document.
    plat::icon_index("text-x-generic");
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == "hicolor") QIcon::setFallbackThemeName("Adwaita");
    {
        SearchWindow window(texts);
        window.exec();
    }
    WriteLogEntry(__FILE__, __LINE__, "GUI: ExitInstance\r\n");
    return 0;
}
