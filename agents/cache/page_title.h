// The title of a cached page, from its <title> element.
#pragma once

#include <string>
#include <string_view>

// How much of a page is looked through for the title.
inline constexpr std::size_t kTitleScan = 16385;
// The longest title kept, in characters.
inline constexpr std::size_t kTitleChars = 80;

// The title as the cache index rules take it: the first kTitleScan bytes are
// searched, ignoring case, for "<title>" and then "</title>"; the text
// between them is taken in its own case, at most kTitleChars bytes, and its
// control characters (line ends included) are removed. "" when either tag
// is missing. `page` needs at most kTitleScan + kTitleChars bytes.
std::string page_title(std::string_view page);

// The same element for a page of today's web: the text between the tags is
// decoded (character references; UTF-8 when `charset` says so or, without
// a charset, when the text is well-formed UTF-8) into Windows-1252, its
// runs of blanks and control characters become one blank, and it is
// trimmed and cut to kTitleChars characters.
std::string web_page_title(std::string_view page, std::string_view charset);
