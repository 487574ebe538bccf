// What the page receives for a search: the bridge's response lines, in
// UTF-8, with every result's object string replaced by its number.
#pragma once

#include <string>
#include <string_view>

#include "result_ids.h"

// "objectidlen=" lines are left out and "objectid=<object string>" becomes
// "id=<number>" (remembered in `ids`); every other line, "error=" included,
// is passed on as the bridge wrote it, converted from Windows-1252. The
// bridge writes each value on one line (control characters as blanks), so
// the page splits lines at line feeds and keys at the first "=".
std::string PageAnswer(std::string_view bridgeResponse, ResultIds& ids);
