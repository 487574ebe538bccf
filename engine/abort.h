// The engine core's fatal-error routine: every condition a core module
// cannot handle ends here, is logged, and leaves as a file or memory
// exception through the Idx call that led to it.
#pragma once

// Codes of wx7_abort.
enum : int {
    WX7_E_INTERNAL = 0,    // internal inconsistency
    WX7_E_CREATE = 1,      // a file cannot be created
    WX7_E_OPEN = 2,        // a read stream cannot be opened or duplicated
    WX7_E_WRITE = 3,       // a write or flush failed
    WX7_E_READ = 4,        // a read failed or a stream cannot be closed
    WX7_E_SEEK = 5,        // a seek failed
    WX7_E_CHECKPOINT = 6,  // a data checkpoint cannot be read
    WX7_E_UNMAP = 7,       // a view cannot be unmapped
    WX7_E_STILL_OPEN = 8,  // a file is still open for reading when it must be rewritten
    WX7_E_MEMORY = 9,      // memory exhausted
    WX7_E_STAT = 10,       // a file cannot be examined
    WX7_E_PARAMS = 11,     // the parameter file is inconsistent
};

// Logs "wx7_abort (code, "name", "file", line) errno=.., doserrno=.." whatever
// the debug flag and raises plat::MemoryException for code 9, else
// plat::FileException with the cause of the code. Never returns.
[[noreturn]] void wx7_abort(int code, const char* name, const char* file, int line);

#define WX7_ABORT(code, name) wx7_abort((code), (name), __FILE_NAME__, __LINE__)
