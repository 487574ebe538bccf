// Texts crossing the window's edge: the system keeps Windows-1252, Qt shows
// and returns Unicode.
#pragma once

#include <QString>

#include <string>
#include <string_view>

#include "platform/codepage.h"

inline QString FromSystem(std::string_view text) { return QString::fromStdString(plat::cp1252_to_utf8(text)); }
inline std::string ToSystem(const QString& text) { return plat::utf8_to_cp1252(text.toStdString()); }
