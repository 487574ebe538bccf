// The passage of a found object around the first hit of the search's words,
// with every hit in it marked: what the result list's Text column and the
// Properties dialog show beside the stored summary's place.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct Passage {
    std::string text;                                        // Windows-1252, one line
    std::vector<std::pair<std::size_t, std::size_t>> marks;  // offset and length of each hit in `text`, in order

    bool operator==(const Passage&) const = default;
};

// The words that passages mark, from a search's ranking text: its runs of
// letters, digits and "*" folded to lower case, without the query
// language's operator words (and, or, not, near, within), words made only
// of "*", and repeats. A "*" matches any run of characters.
std::vector<std::string> PassageWords(std::string_view ranking);

// The words for the quick viewer's find box, separated by blanks; a word
// with a "*" gives the part before it (the box finds parts of words).
std::string FindBoxText(const std::vector<std::string>& words);

// The passage around the first word of `text` (Windows-1252, as the
// conversion kit delivers it) that one of `words` matches, ignoring case and
// accents as the index does: at most kContextBefore bytes of whole words
// before it and about kPassageLength bytes in all, cut between words, runs of
// blanks and line ends made one blank, and "..." (one character) where text
// was left out. Nothing when no word matches.
inline constexpr std::size_t kContextBefore = 40;
inline constexpr std::size_t kPassageLength = 300;
std::optional<Passage> FindPassage(std::string_view text, const std::vector<std::string>& words);
