// The text of one document as it is produced: Unicode in, Windows-1252 out,
// bounded by DA_MAX_TEXT.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace convkit {

class TextSink {
public:
    explicit TextSink(std::size_t limit);

    // One character. Line ends (CR, LF, CR LF, U+2028/9, form feeds) become
    // CR LF; a character without a Windows-1252 form, a control character
    // or an invalid code point becomes a blank; U+FEFF and the soft hyphen,
    // invisible inside words, are dropped.
    void put(char32_t c);

    // Well-formed UTF-8 (malformed bytes become blanks).
    void put_utf8(std::string_view text);

    // A run of printable ASCII characters and tabs (printable_run), copied
    // as it is.
    void put_plain(std::string_view run);

    // Room for about `bytes` of text, so that a converter that knows its
    // text's size spares the copies of a growing buffer.
    void reserve(std::size_t bytes) { text_.reserve(std::min(bytes, limit_)); }

    void line_break() { put(U'\n'); }

    // A line break unless the text is empty or already ends a line.
    void end_line() {
        if (!text_.empty() && text_.back() != '\n') line_break();
    }

    // True once the limit was reached; everything after that is dropped, so
    // converters may stop early.
    bool full() const { return full_; }

    std::size_t size() const { return text_.size(); }
    std::string take() { return std::move(text_); }

private:
    void append(char byte);

    std::string text_;
    std::size_t limit_;
    bool after_cr_ = false;
    bool full_ = false;
};

}  // namespace convkit
