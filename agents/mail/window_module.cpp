#include "window_module.h"

#include "mail_window_api.h"

const plat::Library* window_module() {
    static const plat::Library* const module = plat::Library::load(kMailWindowModule).release();
    return module;
}
