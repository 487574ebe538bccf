// Texts inside the system are Windows-1252; Qt's are Unicode.
#pragma once

#include <QString>

#include <string>
#include <string_view>

#include "platform/codepage.h"

inline QString FromSystemText(std::string_view text) { return QString::fromStdString(plat::cp1252_to_utf8(text)); }

inline std::string ToSystemText(const QString& text) { return plat::utf8_to_cp1252(text.toStdString()); }
