// The indexer's three icons, drawn here: the program icon, the idle tray
// icon and the tray icon shown while a run goes on.
#pragma once

#include <QIcon>

QIcon ProgramIcon();
QIcon IdleTrayIcon();
QIcon IndexingTrayIcon();
