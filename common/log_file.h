// The program's diagnostic log: one file per program in the data home's log
// folder, begun afresh at every process start and closed with a completion
// line.
#pragma once

#include <cstdarg>
#include <memory>
#include <string>

#include "platform/named_mutex.h"

class CLogFile {
public:
    // Opens the log of the program at `programPath` ("" when unknown) in
    // `directory` (beside the program when empty): deletes the previous file
    // and writes the banner.
    CLogFile(const std::string& programPath, const std::string& directory);
    // Writes the completion lines.
    ~CLogFile();
    CLogFile(const CLogFile&) = delete;
    CLogFile& operator=(const CLogFile&) = delete;

    // One append of printf-formatted text, no line end added.
    void Append(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

    const std::string& path() const { return path_; }

private:
    void Write(const std::string& text);
    void RefreshDateAndTime();

    std::unique_ptr<plat::NamedMutex> mutex_;
    std::string path_;
    std::string date_;
    std::string time_;
};

// The log file of a program: its name without the program file's own
// extension, plus ".LOG", in `directory`, or beside the program file when
// `directory` is empty; "ORS_MyComputer.LOG" for an unknown program.
std::string LogFilePathFor(const std::string& programPath, const std::string& directory);

// The log folder of the data home ("<home>/log", made private when missing),
// or "" when it cannot be written: the logs then go beside the programs.
std::string LogDirectory();

// The name of the mutex all processes of one program share for its log.
std::string LogMutexNameFor(const std::string& programPath);
