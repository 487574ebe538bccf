// Pages the cache tests put into caches.
#pragma once

// An HTML page in UTF-8 whose title has a character reference, a dash and
// an accented letter.
inline constexpr const char* kLighthousePage =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n<title>\n  The Lighthouse Keeper \xE2\x80\x93 "
    "Caf\xC3\xA9 &amp; Co\n</title></head>\n<body><p>The keeper climbed the spiral staircase to the beacon.</p>"
    "</body></html>\n";
