#include "passage.h"

#include <algorithm>
#include <deque>

#include "ksd_words.h"

namespace {

constexpr char kEllipsis = '\x85';  // "..." in Windows-1252
// The ranking reads no word this long, and the index keeps none.
constexpr std::size_t kLongestWord = 127;
// Punctuation that ends the passage's last word ("lamp." or "lamp),").
constexpr std::size_t kMostTrailingMarks = 4;
constexpr std::string_view kOperators[] = {"and", "or", "not", "near", "within"};

bool blank(unsigned char c) { return c <= 0x20 || c == 0x7F; }

std::string lower(std::string_view text, const CTYPE8_VECTORS& tables) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(tables.ToLower[static_cast<unsigned char>(c)]);
    return out;
}

// `*` matches any run of characters; everything else itself.
bool glob(std::string_view pattern, std::string_view word) {
    std::size_t p = 0, w = 0, star = std::string_view::npos, resume = 0;
    while (w < word.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = w;
        } else if (p < pattern.size() && pattern[p] == word[w]) {
            ++p;
            ++w;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            w = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

class Matcher {
public:
    explicit Matcher(const std::vector<std::string>& words) : words_(words) { GetCtype8Pointers(&tables_); }

    // The word in lower case, and in ASCII when it has accented letters
    // (the index keeps both forms).
    bool operator()(std::string_view word) const {
        if (word.size() > kLongestWord) return false;
        const std::string folded = lower(word, tables_);
        if (any(folded)) return true;
        if (std::none_of(folded.begin(), folded.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            return false;
        char ascii[4 * (kLongestWord + 1)];
        return tables_.StringToAscii(folded.c_str(), ascii, sizeof ascii) == 1 && any(lower(ascii, tables_));
    }

private:
    bool any(std::string_view word) const {
        return std::any_of(words_.begin(), words_.end(), [&](const std::string& pattern) { return glob(pattern, word); });
    }

    const std::vector<std::string>& words_;
    CTYPE8_VECTORS tables_{};
};

struct Span {
    std::size_t start = 0;
    std::size_t end = 0;
};

// The words of a text as the indexer breaks it.
class Words {
public:
    explicit Words(std::string_view text) : text_(text) { GetWordEnumPointers(&breaker_); }

    // The next word from `from` on; false when there is none.
    bool Next(std::size_t from, Span* span) const {
        if (from >= text_.size()) return false;
        const auto* base = reinterpret_cast<const unsigned char*>(text_.data());
        const unsigned char* start = nullptr;
        std::uint32_t length = 0;
        // 0 also answers a word that runs to the end of the text.
        breaker_.NextWord(base + from, static_cast<std::uint32_t>(text_.size() - from), &start, &length);
        if (!start || length == 0) return false;
        span->start = static_cast<std::size_t>(start - base);
        span->end = span->start + length;
        return true;
    }

    std::string_view Of(const Span& span) const { return text_.substr(span.start, span.end - span.start); }

private:
    std::string_view text_;
    WORDENUM_VECTORS breaker_{};
};

}  // namespace

std::vector<std::string> PassageWords(std::string_view ranking) {
    CTYPE8_VECTORS tables{};
    GetCtype8Pointers(&tables);
    std::vector<std::string> words;
    std::size_t at = 0;
    const auto inWord = [&](std::size_t i) {
        const auto c = static_cast<unsigned char>(ranking[i]);
        return c == '*' || (tables.Ctype[c] & CT_WORD) != 0;
    };
    while (at < ranking.size()) {
        if (!inWord(at)) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < ranking.size() && inWord(end)) ++end;
        const std::string word = lower(ranking.substr(at, end - at), tables);
        at = end;
        if (word.size() > kLongestWord || word.find_first_not_of('*') == std::string::npos) continue;
        if (std::find(std::begin(kOperators), std::end(kOperators), word) != std::end(kOperators)) continue;
        if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(word);
    }
    return words;
}

std::string FindBoxText(const std::vector<std::string>& words) {
    std::vector<std::string> parts;
    for (const std::string& word : words) {
        std::string part = word.substr(0, word.find('*'));
        if (!part.empty() && std::find(parts.begin(), parts.end(), part) == parts.end()) parts.push_back(part);
    }
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : " ") + part;
    return text;
}

std::optional<Passage> FindPassage(std::string_view text, const std::vector<std::string>& words) {
    if (words.empty()) return std::nullopt;
    const Matcher matches(words);
    const Words breaker(text);

    // The first hit, and the starts of the words just before it.
    std::deque<std::size_t> before;
    Span span;
    std::optional<Span> hit;
    for (std::size_t from = 0; breaker.Next(from, &span); from = span.end) {
        if (matches(breaker.Of(span))) {
            hit = span;
            break;
        }
        before.push_back(span.start);
        while (!before.empty() && before.front() + kContextBefore < span.end) before.pop_front();
    }
    if (!hit) return std::nullopt;
    std::size_t start = hit->start;
    for (std::size_t earlier : before)
        if (earlier + kContextBefore >= hit->start) {
            start = earlier;
            break;
        }

    // Whole words up to the passage's length, the hit always.
    std::vector<Span> marks;
    std::size_t end = hit->end;
    for (std::size_t from = start; breaker.Next(from, &span); from = span.end) {
        if (span.start > hit->start && span.end - start > kPassageLength) break;
        if (span.start >= hit->start && matches(breaker.Of(span))) marks.push_back(span);
        end = span.end;
    }
    for (std::size_t n = 0; n < kMostTrailingMarks && end < text.size() && !blank(text[end]); ++n) ++end;

    const auto isBlank = [](char c) { return blank(static_cast<unsigned char>(c)); };
    const bool cutBefore = std::find_if_not(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(start), isBlank) !=
                           text.begin() + static_cast<std::ptrdiff_t>(start);
    const bool cutAfter = std::find_if_not(text.begin() + static_cast<std::ptrdiff_t>(end), text.end(), isBlank) != text.end();

    Passage passage;
    if (cutBefore) passage.text = {kEllipsis, ' '};
    auto mark = marks.begin();
    bool gap = false;
    for (std::size_t i = start; i < end; ++i) {
        if (isBlank(text[i])) {
            gap = true;
            continue;
        }
        if (gap) passage.text += ' ';
        gap = false;
        if (mark != marks.end() && i == mark->start) {
            passage.marks.emplace_back(passage.text.size(), mark->end - mark->start);
            ++mark;
        }
        passage.text += text[i];
    }
    if (cutAfter) passage.text += {' ', kEllipsis};
    return passage;
}
