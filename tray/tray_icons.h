// The tray's icons, drawn here: the window's icon (102) and the two tray
// icons that take turns with every connection event (104 for an even
// count, 118 for an odd one).
#pragma once

#include <QIcon>

QIcon WindowIcon();
QIcon TrayIcon(long connections);
