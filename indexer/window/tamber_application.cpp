#include "tamber_application.h"

#include <cstdlib>
#include <new>
#include <string>

#include "ksd_cmn.h"
#include "platform/exceptions.h"
#include "tamber_resources.h"

bool TamberApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
        Fail(IDS_OUT_OF_MEMORY, "the indexer cannot continue: insufficient memory");
    } catch (const plat::FileException& e) {
        const auto cause = e.cause();
        if (cause == plat::FileException::diskFull || cause == plat::FileException::hardIO ||
            cause == plat::FileException::generic)
            Fail(IDS_DISK_FULL, std::string("the indexer cannot continue: ") + e.what());
        else
            // Any other file error costs the event that met it, nothing more.
            WriteLogEntry(__FILE__, __LINE__, "ksd_tamber: file error %d (%s) while handling an event",
                          static_cast<int>(cause), e.what());
    }
    return true;
}

void TamberApplication::Fail(std::uint32_t message, const std::string& why) {
    WriteLogEntry(__FILE__, __LINE__, "ksd_tamber: %s", why.c_str());
    if (!failureHandler_) std::exit(1);
    failureHandler_(message, why);
}
