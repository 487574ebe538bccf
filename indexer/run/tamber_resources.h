// The indexer's texts that the indexing run uses, by their resource numbers.
#pragma once

#include <cstdint>

// 59150: the application title, caption of the indexer's message boxes.
inline constexpr const char* TAMBER_APP_TITLE = "Orvane Personal 97 Indexer";

inline constexpr std::uint32_t IDS_DISK_FULL = 132;
inline constexpr std::uint32_t IDS_OUT_OF_MEMORY = 133;

inline constexpr const char* TAMBER_DISK_FULL_TEXT =
    "Orvane Search Indexer can not continue because there is\n insufficient disk space.  Free up some disk "
    "space.  \n\nDo you wish to re-start Orvane Search Indexer?";
inline constexpr const char* TAMBER_OUT_OF_MEMORY_TEXT =
    "Orvane Search Indexer can not continue because there is\n insufficient memory.  Exit some applications to "
    "free up memory.  \n\nDo you wish to re-start Orvane Search Indexer?";

inline const char* TamberFailureText(std::uint32_t message) {
    return message == IDS_DISK_FULL ? TAMBER_DISK_FULL_TEXT : TAMBER_OUT_OF_MEMORY_TEXT;
}

// 135-138: the attribute names whose values go into a document's stored data.
inline constexpr const char* TAMBER_ATTR_LOCATION = "location";
inline constexpr const char* TAMBER_ATTR_TITLE = "title";
inline constexpr const char* TAMBER_ATTR_SUBJECT = "subject";
inline constexpr const char* TAMBER_ATTR_AUTHOR = "author";
