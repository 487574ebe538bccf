#include "tamber_application.h"

#include <cstdlib>
#include <new>

#include "ksd_cmn.h"
#include "platform/exceptions.h"
#include "platform/message_box.h"
#include "tamber_resources.h"

bool TamberApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
        Fail(IDS_OUT_OF_MEMORY);
    } catch (const plat::FileException& e) {
        const auto cause = e.cause();
        if (cause == plat::FileException::diskFull || cause == plat::FileException::hardIO ||
            cause == plat::FileException::generic)
            Fail(IDS_DISK_FULL);
        else
            // Any other file error costs the event that met it, nothing more.
            WriteLogEntry(__FILE__, __LINE__, "ksd_tamber: file error %d (%s) while handling an event",
                          static_cast<int>(cause), e.what());
    }
    return true;
}

void TamberApplication::Fail(std::uint32_t message) {
    const char* text = message == IDS_DISK_FULL ? TAMBER_DISK_FULL_TEXT : TAMBER_OUT_OF_MEMORY_TEXT;
    const bool restart =
        plat::message_box(text, TAMBER_APP_TITLE, plat::MB_YESNO | plat::MB_ICONSTOP) == plat::IDYES;
    if (failureHandler_)
        failureHandler_(restart);
    else
        std::exit(0);
}
