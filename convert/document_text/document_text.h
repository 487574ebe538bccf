// A document's text as the conversion kit makes it: read straight from a
// file (the quick viewer), or from an agent's object (the search window's
// passages).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

struct DocumentText {
    std::int32_t result = 0;  // DA_OK, or the kit's DA_ERR_* code, or -errno when the file cannot be opened
    std::string text;         // Windows-1252 with CR LF line ends
};

// Identifies and converts the file at `path` (a file-system path); a
// document of unknown format yields its printable runs.
DocumentText ReadDocumentText(const std::string& path);

// Identifies and converts the object behind `io`, a record that begins with
// the kit's RIO_HEADER (an agent object connected with rIoConnect); a
// document of unknown format yields its printable runs unless the object
// says that its name gives no type. The object is closed in every case.
// `objectLock`, when given, is held while the kit calls the object's
// procedures (reading it, closing it), not while it converts.
DocumentText ReadObjectText(void* io, std::mutex* objectLock = nullptr);

// Keeps the kit set up while it lives: reads in a row then share one set-up
// (the first loads libmagic's database) instead of one each.
class KitSession {
public:
    KitSession();
    ~KitSession();
    KitSession(const KitSession&) = delete;
    KitSession& operator=(const KitSession&) = delete;
};

// A sentence for the user about a failed result.
std::string DescribeFailure(std::int32_t result);
