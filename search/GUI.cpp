// ksd_gui: the search window.
#include <QApplication>
#include <QIcon>

#include "gui_texts.h"
#include "ksd_cmn.h"
#include "platform/icons.h"
#include "platform/message_box.h"
#include "search_window.h"
#include "system_text.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const GuiTexts texts(GetLanguage());
    application.setApplicationName(FromSystem(texts.get(IDS_PRODUCT)));
    // Agents that cannot tell an object's icon give index 0: the generic
    // document.
    plat::icon_index("text-x-generic");
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == "hicolor") QIcon::setFallbackThemeName("Adwaita");
    // Boxes of every thread are shown on the window thread.
    plat::install_window_message_boxes();
    {
        SearchWindow window(texts);
        window.exec();
    }
    WriteLogEntry(__FILE__, __LINE__, "GUI: ExitInstance\r\n");
    return 0;
}
