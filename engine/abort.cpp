#include "abort.h"

#include <cerrno>
#include <string>

#include "ksd_cmn.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/exceptions.h"

[[noreturn]] void wx7_abort(int code, const char* name, const char* file, int line) {
    const int err = errno;
    // Names are mostly paths; the log is Windows-1252.
    const std::string logged = plat::utf8_to_cp1252(name ? name : "");
    WriteLogEntry("abort", __LINE__, "wx7_abort (%d, \"%s\", \"%s\", %d)  errno=%d, doserrno=%d\n", code,
                  logged.c_str(), file ? file : "", line, err, static_cast<int>(plat::get_last_error()));
    using Cause = plat::FileException::Cause;
    Cause cause = Cause::generic;
    switch (code) {
        case WX7_E_MEMORY: throw plat::MemoryException();
        case WX7_E_WRITE: cause = Cause::diskFull; break;
        case WX7_E_READ: cause = Cause::hardIO; break;
        case WX7_E_SEEK: cause = Cause::badSeek; break;
        case WX7_E_STAT: cause = Cause::accessDenied; break;
        default: break;
    }
    throw plat::FileException(cause, -1, name ? name : "");
}
