// Loads the tray library as a host does, makes the calls named on the
// command line ("open", "close") and prints, after each, the answer, the
// tooltip and a checksum of the tray icon's image:
//   <call> <answer> <checksum> <tooltip>
#include <QApplication>
#include <QImage>
#include <QMetaObject>
#include <QSystemTrayIcon>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "platform/library.h"

namespace {

using ConnectionFn = long (*)();

// What the tray shows now, read on the tray's own thread.
std::string TrayState() {
    std::string state;
    QMetaObject::invokeMethod(
        qApp,
        [&state] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* icon = widget->findChild<QSystemTrayIcon*>();
                if (!icon) continue;
                const QImage image = icon->icon().pixmap(32, 32).toImage();
                const std::size_t sum =
                    std::hash<std::string>{}(std::string(reinterpret_cast<const char*>(image.constBits()),
                                                         static_cast<std::size_t>(image.sizeInBytes())));
                state = std::to_string(sum) + " " + icon->toolTip().toStdString();
            }
        },
        Qt::BlockingQueuedConnection);
    return state;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    auto library = plat::Library::load(argv[1]);
    if (!library) return 3;
    const auto open = library->function<ConnectionFn>("OpenConnection");
    const auto close = library->function<ConnectionFn>("CloseConnection");
    if (!open || !close) return 4;
    for (int i = 2; i < argc; ++i) {
        const bool opening = std::strcmp(argv[i], "open") == 0;
        const long answer = (opening ? open : close)();
        std::printf("%s %ld %s\n", argv[i], answer, TrayState().c_str());
    }
    std::fflush(stdout);
    return 0;
}
