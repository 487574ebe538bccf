// The library's built-in texts.
#pragma once

// The built-in text of string resource `id`; "" for an unknown id.
const char* BuiltinCommonString(unsigned id);
