// The complement of a reader: every location from 1 that the input does
// not yield.
#pragma once

#include "isr.h"

isr_ptr isr_not_open(isr_ptr input);
