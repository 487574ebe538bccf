#include "emalloc.h"

#include <cstdlib>

#include "abort.h"

void* wx7_emalloc(std::size_t size) {
    void* block = std::malloc(size ? size : 1);
    if (!block) WX7_ABORT(WX7_E_MEMORY, "emalloc");
    return block;
}

void* wx7_erealloc(void* block, std::size_t size) {
    void* grown = std::realloc(block, size ? size : 1);
    if (!grown) WX7_ABORT(WX7_E_MEMORY, "erealloc");
    return grown;
}

void wx7_efree(void* block) { std::free(block); }
