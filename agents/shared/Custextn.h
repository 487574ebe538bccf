// The custom converters: libraries that a user or a third party puts in the
// installation's "Custom" directory to have further file types indexed.
// Each declares the extensions it handles and turns such a file into text.
// The file agent converts files with them, the mail agent attachments
// (CustIStr.h); both hold one CCustomExtension, started at initAgent.
//
// Converter library contract (exports by name, C linkage):
//   const char* ExtensionsSupported(void)
//       the extensions handled, without dots, separated by ";", any case
//   int ConvertToText(const char* sourcePath, int outputFd)
//       writes the text (any bytes the conversion kit can identify) to the
//       open, writable descriptor, which it must not close; nonzero when the
//       text was written
// A library without both exports is ignored.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "agent_log.h"
#include "platform/library.h"

class CCustomExtension {
public:
    CCustomExtension() = default;
    ~CCustomExtension();  // frees every converter library and deletes the text file
    CCustomExtension(const CCustomExtension&) = delete;
    CCustomExtension& operator=(const CCustomExtension&) = delete;

    // Loads the converters of "<AppPath>/Custom" in the order of their file
    // names, registers new extensions in "Agents\File\IndexedExtensions" and
    // settles extensions claimed by several libraries (the user chooses in a
    // process with windows; see docs/agents.md). `agentKey` is the key given
    // to initAgent. False when the directory exists but cannot be listed, or
    // a value cannot be written; the converters loaded so far stay. No
    // "AppPath" or no directory: true, no converters.
    bool Start(const std::string& agentKey, const AgentLog& log);

    // Whether a converter handles the extension (compared without case).
    bool IsHandled(std::string_view extension) const;

    // Converts `source` (a file-system path) with the extension's converter
    // into this process's private text file and returns that file's path;
    // `source` itself when no converter handles the extension or the
    // conversion failed. The previous text file of the process is deleted
    // first (an object still reading it keeps its open descriptor).
    std::string CreateTextVersion(std::string_view extension, const std::string& source);

    // A new file of this process alone (mode 0600, not inherited by child
    // processes) named `prefix` and six random characters, in the home's
    // private run-time directory: its descriptor and *path, or -1 with
    // errno set.
    static int CreatePrivateFile(std::string_view prefix, std::string* path);

    // The library file names (upper case) that handle the extension, in
    // load order: one after Start, unless nothing handles it.
    std::vector<std::string> Handlers(std::string_view extension) const;

private:
    using ExtensionsSupportedFn = const char* (*)();
    using ConvertToTextFn = int (*)(const char*, int);
    struct Converter {
        std::string name;  // the file name in upper case
        std::unique_ptr<plat::Library> library;
        ConvertToTextFn convert = nullptr;
    };

    bool Register(std::unique_ptr<plat::Library> library, const std::string& name);
    bool ProcessExtension(const std::string& extension, Converter* converter);
    bool ResolveConflict(const std::string& extension, std::vector<Converter*>& handlers);
    void DeleteTextFile();

    const AgentLog* log_ = nullptr;
    std::string indexedKey_;   // "Agents\File\IndexedExtensions"
    std::string conflictKey_;  // "Agents\File\CustomExtensions"
    std::vector<std::unique_ptr<Converter>> converters_;       // in load order
    std::map<std::string, std::vector<Converter*>> handlers_;  // upper-case extension -> its converters
    std::mutex textLock_;
    std::string textFile_;  // the last text version, deleted by the next conversion and at the end
};
