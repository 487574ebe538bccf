/*
 * Builds a document's Windows-1252 text up to a byte limit. put maps one code point, turning line
 * ends into CR LF and characters with no mapping into a blank. put_plain copies printable runs in
 * bulk, and put_utf8 alternates between the two. Once full_ is set, every later call writes
 * nothing.
 */
#include "text_sink.h"

#include "platform/codepage.h"
#include "text_decode.h"

namespace convkit {

TextSink::TextSink(std::size_t limit) : limit_(limit) {}

void TextSink::append(char byte) {
    if (text_.size() >= limit_) {
        full_ = true;
        return;
    }
    text_ += byte;
}

void TextSink::put(char32_t c) {
    if (full_) return;
    // after_cr_ lasts for exactly one character, so a CR followed by anything other than LF leaves
    // a later LF to be a line end of its own.
    bool was_cr = after_cr_;
    after_cr_ = false;
    if (c == U'\n' && was_cr) return;  // the LF of a CR LF already written
    if (c == U'\r' || c == U'\n' || c == U'\f' || c == U'\v' || c == 0x2028 || c == 0x2029 || c == 0x85) {
        // A line end is written whole or not at all.
        if (text_.size() + 2 > limit_) {
            full_ = true;
            return;
        }
        text_ += "\r\n";
        after_cr_ = c == U'\r';
        return;
    }
    if (c == 0xFEFF || c == 0xAD) return;
    if (c == U'\t' || (c >= 0x20 && c < 0x7F)) {
        append(static_cast<char>(c));
        return;
    }
    // C0 and C1 control characters become blanks without a lookup; a negative result from the map
    // means there is no Windows-1252 form.
    int mapped = (c < 0x20 || (c >= 0x7F && c < 0xA0)) ? -1 : plat::unicode_to_cp1252(c);
    append(mapped < 0 ? ' ' : static_cast<char>(mapped));
}

void TextSink::put_plain(std::string_view run) {
    if (full_ || run.empty()) return;
    std::size_t room = limit_ - text_.size();
    text_.append(run.substr(0, room));
    after_cr_ = false;
    full_ = run.size() > room;
}

void TextSink::put_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size() && !full_;) {
        std::size_t end = printable_run(text, i);
        put_plain(text.substr(i, end - i));
        if ((i = end) >= text.size()) break;
        char32_t c;
        i += next_utf8(text, i, c);
        put(c);
    }
}

}  // namespace convkit
