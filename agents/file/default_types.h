// The file types a new installation indexes. The installer writes them into
// "Agents\File\IndexedExtensions", and the File Types dialog's Default button
// checks them again: this list is the one both read.
#pragma once

#include <string_view>

// The design's defaults (those of the Default button), then the types the
// conversion kit reads besides.
inline constexpr std::string_view kDefaultFileTypes[] = {
    "C",   "CPP", "H",   "MAK", "HTM",  "HTML", "TXT",  "WRI",  "ODB", "DOC", "PPT",
    "CMD", "INI", "BAT", "LWP", "RTF",  "WK3",  "WK4",  "WK1",  "WKS", "XLS", "CSV",
    "XLB", "PRZ", "PRE", "PRS", "WPD",  "WB1",  "WB2",  "WB3",  "WQ1",
    "PDF", "DOCX", "XLSX", "PPTX", "ODT", "ODS", "ODP", "MD", "EML", "XML", "JSON",
    // Plain text that Linux machines are full of (INI and CSV are above).
    "RST", "TEX", "ORG", "ADOC", "LOG", "YAML", "YML", "TOML", "CONF",
};
