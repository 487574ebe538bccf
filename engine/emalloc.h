// Allocation for the engine core: exhausted memory is wx7_abort code 9, so
// callers never see a null block.
#pragma once

#include <cstddef>

void* wx7_emalloc(std::size_t size);
void* wx7_erealloc(void* block, std::size_t size);
void wx7_efree(void* block);
