// The common library's frame: settings store access, the program's log,
// switches, language and help path, system error texts.
//
// Every value under the product root is read and written through these
// calls. Texts are Windows-1252 bytes, as everywhere inside the system.
#pragma once

#include <cstdint>
#include <string>

#include "platform/registry.h"

using plat::HKEY;
using plat::HKEY_CURRENT_USER;
using plat::HKEY_LOCAL_MACHINE;

// The product's root key in the settings store.
inline constexpr const char* KSD_ROOT_KEY = "SOFTWARE\\KestrelSystems\\Orvane Search\\My Computer\\97 - 2.5";

// Typed reads: 1 on success; on failure 0, the output untouched, and the
// thread's last-error status set to the store's status (2 for a missing
// value). A read never creates a key. Key paths are full paths below the root HKEY.
int GetRegValue(HKEY root, const char* key, const char* name, std::uint32_t* out);
int GetRegValue(HKEY root, const char* key, const char* name, std::int32_t* out);
int GetRegValue(HKEY root, const char* key, const char* name, std::string& out);
int GetRegValue(const char* key, const char* name, std::string& out);
int GetRegValue(const char* key, const char* name, std::uint32_t* out);
int GetRegValue(const char* key, const char* name, std::int32_t* out);
int GetRegValue(const char* key, const char* name, unsigned char* buf, std::uint32_t bufSize,
                std::uint32_t* size);

// Writes under HKEY_LOCAL_MACHINE, creating missing keys: 1 or 0 (last-error set).
int SetRegValue(const char* key, const char* name, const std::string& text);
int SetRegValue(const char* key, const char* name, std::uint32_t value);
int SetRegValue(const char* key, const char* name, std::int32_t value);
int SetRegValue(const char* key, const char* name, const unsigned char* data, std::uint32_t length);

// Exchanges two values of a key under HKEY_LOCAL_MACHINE in one atomic
// write: no reader ever sees one changed without the other. 1 or 0
// (last-error set; 2 when the key or either value is missing).
int ExchangeRegValues(const char* key, const char* first, const char* second);

// 0 only when the key does not exist; 1 otherwise.
int RegKeyExists(const char* key, HKEY root = HKEY_LOCAL_MACHINE);

// 1 when the installer (ksd_setup) has set this data home up: the index
// directories are named. Without them a program says to run ksd_setup
// (common text 22).
int SettingsInstalled();

// Appends printf-formatted text to this program's log. No line end is added.
void WriteToLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// One diagnostic entry in the log convention: the header
// "<time>, <module>, line <n>,\t", the formatted message, then "\n".
// `module` is the writing source file; a path is cut to its file name, so
// __FILE__ may be passed.
void WriteLogEntry(const char* module, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// The log file path of this process.
const std::string& GetLogFilePath();

void CommonSetDebug(int on);
int CommonGetDebug();

// The installation language read at start-up ("" when absent).
const char* GetLanguage();

// AppPath/ksd_tamber[<language>].hlp, built at start-up.
const char* GetHelpFilePath();

// 0 and the text, or the lookup's error code and "".
int GetSystemErrorString(int code, std::string* text);

// The library's string resource `id`: 1-14 the causes of a file error, 15
// the log-write failure (inserts %1!s! and %2!s!), 16-21 the agent loader's
// texts, 22 the advice to run ksd_setup when there are no settings. Taken from the language library when it has them; "" for an
// unknown id.
std::string LoadCommonString(unsigned id);
