// The kinds of cached objects and the selection of kinds to index: HTML
// pages, GIF and JPG pictures, and everything else.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

enum CacheFileType : unsigned {
    kTypeHtml = 1,
    kTypeGif = 2,
    kTypeJpg = 4,
    kTypeOther = 8,
    kAllTypes = kTypeHtml | kTypeGif | kTypeJpg | kTypeOther,
};

// Which kinds this process indexes. Not stored: every process starts with
// all four, and the settings page changes them for the process it runs in.
// Pictures of the Linux browsers' caches count only once the page has made
// a selection in this process (`chosen`).
// The page and the indexing run may be on different threads of a process.
struct TypeSelection {
    std::atomic<unsigned> types{kAllTypes};
    std::atomic<bool> chosen{false};
};

// The type key of a cache file name: the text from its first "." on, "X"
// before it when that is a dot and three characters ("X.htm"); otherwise
// "x.fon".
std::string type_key(std::string_view name);

// The kind of a type key, compared in lower case: "x.htm" and "x.html" are
// HTML, "x.gif" GIF, "x.jpg" JPG, anything else Other.
unsigned key_type(std::string_view key);

// The kind of a cached response of the Linux browsers by its MIME type:
// HTML for text/html and application/xhtml+xml; GIF and JPG for those
// pictures; Other for plain text, PDF and other pictures; 0 for what the
// agent never hands out (scripts, style sheets, fonts, data ...).
unsigned response_type(std::string_view mimeType);

// Whether a response of that MIME type is a picture.
bool picture_type(std::string_view mimeType);

// The title of a picture of that kind ("GIF", "JPG"); "" for other kinds.
std::string picture_title(unsigned type);
