// The word hashes and the word-bucket rule of the index.
//
// Both hashes use h = h XOR ((h >> 1) + 8h + byte), unsigned 32-bit, from 0.
// The 5-character hash covers at most the first five bytes; the full hash
// continues from it over the rest. A word's bucket is its 5-character hash
// modulo the number of buckets W, except that the document marker words
// always belong to the last bucket.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Marker words; all begin with a space, which no text word does.
inline constexpr std::string_view WX7_ENDDOC = " - ENDDOC - ";
inline constexpr std::string_view WX7_BEGBIG = " - BEGBIG16 - ";
inline constexpr std::string_view WX7_BIGEND = " - BIGEND16 - ";
inline constexpr std::string_view WX7_DELETED = " - DELETED - ";

// Documents of at least this many locations carry the large-document markers.
inline constexpr std::uint32_t WX7_BIG_DOCUMENT = 16384;

// The longest word the index keeps.
inline constexpr std::size_t WX7_MAX_WORD = 128;

inline std::uint32_t wx7_hash_step(std::uint32_t h, unsigned char byte) {
    return h ^ ((h >> 1) + 8u * h + byte);
}

inline std::uint32_t wx7_hash5(std::string_view word) {
    std::uint32_t h = 0;
    std::size_t n = word.size() < 5 ? word.size() : 5;
    for (std::size_t i = 0; i < n; ++i) h = wx7_hash_step(h, static_cast<unsigned char>(word[i]));
    return h;
}

inline std::uint32_t wx7_hash_full(std::string_view word, std::uint32_t hash5) {
    std::uint32_t h = hash5;
    for (std::size_t i = 5; i < word.size(); ++i) h = wx7_hash_step(h, static_cast<unsigned char>(word[i]));
    return h;
}

inline bool wx7_is_marker(std::string_view word) {
    return word == WX7_ENDDOC || word == WX7_BEGBIG || word == WX7_BIGEND || word == WX7_DELETED;
}

// The bucket (0 to W - 1) that holds a word of a known 5-character hash; W
// is at least 1.
inline int wx7_word_bucket_hashed(std::string_view word, std::uint32_t hash5, int buckets) {
    if (wx7_is_marker(word)) return buckets - 1;
    return static_cast<int>(hash5 % static_cast<std::uint32_t>(buckets));
}

inline int wx7_word_bucket(std::string_view word, int buckets) {
    return wx7_word_bucket_hashed(word, wx7_hash5(word), buckets);
}
