// The document properties of a compound file's "\005SummaryInformation"
// stream: title, subject, author, keywords, comments and template.
#pragma once

#include <string>

struct SummaryInfo {
    std::string title, subject, author, keywords, comments, templateName;  // Windows-1252
};

// Reads the summary information of the file open on `fd` (by pread). False
// when the file is no compound file or has no readable summary stream.
// May throw std::bad_alloc.
bool read_summary_info(int fd, SummaryInfo* info);
