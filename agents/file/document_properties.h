// The properties that WordPerfect documents carry in themselves (their
// document summary), read through libwpd: for files that are no compound
// files and so have no summary information stream.
#pragma once

#include "summary_info.h"

// Reads the properties of the file open on `fd` (by pread). False when the
// file is no WordPerfect document, is larger than the limit, cannot be
// parsed or names no property. May throw std::bad_alloc.
bool read_document_properties(int fd, SummaryInfo* info);
