// The sum of word lists: the merged vocabulary of several word-list
// readers in byte order, equal words combined and their counts added.
#pragma once

#include <vector>

#include "isr.h"

isr_ptr isrp_sum_open(std::vector<isr_ptr> lists);
