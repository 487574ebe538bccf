#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "converters.h"
#include "convkit.h"
#include "text_decode.h"
#include "text_sink.h"

namespace convkit {

namespace {

// Destinations whose content is not document text.
bool skipped_destination(std::string_view word) {
    static constexpr std::array<std::string_view, 30> words = {
        "bkmkend",   "bkmkstart",  "colorschememapping", "colortbl",   "datafield",  "datastore",
        "docvar",    "falt",       "filetbl",            "fldinst",    "fonttbl",    "generator",
        "info",      "latentstyles", "listoverridetable", "listtable", "mmathPr",    "nonshppict",
        "objdata",   "panose",     "pgdsctbl",           "pict",       "revtbl",     "rsidtbl",
        "sp",        "stylesheet", "themedata",          "userprops",  "xform",      "xmlnstbl"};
    return std::find(words.begin(), words.end(), word) != words.end();
}

struct Group {
    bool skip = false;  // inside a destination that is not text
    int uc = 1;         // fallback characters after \uN
};

class RtfReader {
public:
    RtfReader(std::string_view rtf, TextSink& sink) : in_(rtf), sink_(sink) {}
    std::int32_t run();

private:
    void control();
    void word(std::string_view name, bool has_param, long param);
    void text_byte(char byte);
    void emit(char32_t c);
    void flush();
    void use(std::optional<Encoding> encoding);

    std::string_view in_;
    std::size_t i_ = 0;
    TextSink& sink_;
    std::vector<Group> stack_;
    Group group_;
    Encoding encoding_;
    std::string bytes_;         // text bytes in `encoding_` not yet decoded
    int fallback_ = 0;          // characters still to skip after \uN
    char32_t high_ = 0;         // a high surrogate waiting for its pair
};

void RtfReader::flush() {
    if (bytes_.empty()) return;
    decode(bytes_, encoding_, sink_);
    bytes_.clear();
}

void RtfReader::emit(char32_t c) {
    flush();
    if (!group_.skip) sink_.put(c);
}

void RtfReader::text_byte(char byte) {
    if (fallback_ > 0) {
        --fallback_;
        return;
    }
    if (!group_.skip) bytes_ += byte;
}

// An encoding no converter knows leaves the text in Windows-1252.
void RtfReader::use(std::optional<Encoding> encoding) {
    flush();
    encoding_ = encoding ? *encoding : Encoding{};
}

void RtfReader::word(std::string_view name, bool has_param, long param) {
    if (name == "u" && has_param) {
        char32_t c = static_cast<char32_t>(param < 0 ? param + 65536 : param) & 0xFFFF;
        if (c >= 0xD800 && c <= 0xDBFF) {
            high_ = c;
        } else if (c >= 0xDC00 && c <= 0xDFFF && high_) {
            emit(0x10000 + ((high_ - 0xD800) << 10) + (c - 0xDC00));
            high_ = 0;
        } else {
            emit(c);
            high_ = 0;
        }
        fallback_ = group_.uc;
        return;
    }
    if (fallback_ > 0) {
        --fallback_;
        return;
    }
    if (skipped_destination(name)) {
        flush();
        group_.skip = true;
    } else if (name == "par" || name == "line" || name == "sect" || name == "page" || name == "row") {
        emit(U'\n');
    } else if (name == "tab" || name == "cell" || name == "nestcell") {
        emit(U'\t');
    } else if (name == "emdash") {
        emit(0x2014);
    } else if (name == "endash") {
        emit(0x2013);
    } else if (name == "bullet") {
        emit(0x2022);
    } else if (name == "lquote") {
        emit(0x2018);
    } else if (name == "rquote") {
        emit(0x2019);
    } else if (name == "ldblquote") {
        emit(0x201C);
    } else if (name == "rdblquote") {
        emit(0x201D);
    } else if (name == "emspace" || name == "enspace" || name == "qmspace") {
        emit(U' ');
    } else if (name == "uc" && has_param) {
        group_.uc = static_cast<int>(std::clamp(param, 0L, 16L));
    } else if (name == "ansicpg" && has_param) {
        use(param == 65001 ? Encoding{Encoding::utf8, {}} : encoding_named("CP" + std::to_string(param)));
    } else if (name == "mac") {
        use(encoding_named("MACINTOSH"));
    } else if (name == "pc") {
        use(encoding_named("CP437"));
    } else if (name == "pca") {
        use(encoding_named("CP850"));
    } else if (name == "bin" && has_param) {
        flush();
        i_ += static_cast<std::size_t>(std::clamp<long>(param, 0, static_cast<long>(in_.size() - i_)));
    }
}

// At a backslash.
void RtfReader::control() {
    ++i_;
    if (i_ >= in_.size()) return;
    char c = in_[i_];
    if (std::isalpha(static_cast<unsigned char>(c))) {
        std::size_t start = i_;
        while (i_ < in_.size() && i_ - start < 32 && std::isalpha(static_cast<unsigned char>(in_[i_]))) ++i_;
        std::string_view name = in_.substr(start, i_ - start);
        bool negative = i_ < in_.size() && in_[i_] == '-';
        if (negative) ++i_;
        bool has_param = false;
        long param = 0;
        for (int digits = 0; i_ < in_.size() && std::isdigit(static_cast<unsigned char>(in_[i_])); ++i_) {
            if (digits++ < 10) param = param * 10 + (in_[i_] - '0');
            has_param = true;
        }
        if (negative) param = -param;
        if (i_ < in_.size() && in_[i_] == ' ') ++i_;
        word(name, has_param, param);
        return;
    }
    ++i_;
    switch (c) {
    case '\'': {
        auto hex = [&](std::size_t k) {
            char d = k < in_.size() ? static_cast<char>(std::tolower(static_cast<unsigned char>(in_[k]))) : 'x';
            return d >= '0' && d <= '9' ? d - '0' : d >= 'a' && d <= 'f' ? d - 'a' + 10 : -1;
        };
        if (hex(i_) < 0 || hex(i_ + 1) < 0) return;
        text_byte(static_cast<char>(hex(i_) * 16 + hex(i_ + 1)));
        i_ += 2;
        return;
    }
    case '*':
        flush();
        group_.skip = true;  // an optional destination this reader does not know
        return;
    case '~':
        if (fallback_ > 0) --fallback_;
        else emit(0xA0);
        return;
    case '_':
        if (fallback_ > 0) --fallback_;
        else emit(U'-');
        return;
    case '\\':
    case '{':
    case '}':
        text_byte(c);
        return;
    case '\r':
    case '\n':
        emit(U'\n');
        return;
    default:
        return;  // \- (optional hyphen), \: and the like
    }
}

std::int32_t RtfReader::run() {
    Encoding ignored;
    i_ = byte_order_mark(in_, ignored);
    i_ = std::min(in_.find_first_not_of(" \t\r\n", i_), in_.size());
    if (in_.substr(i_, 5) != "{\\rtf") return DA_ERR_DAMAGED;
    while (i_ < in_.size() && !sink_.full()) {
        char c = in_[i_];
        if (c == '{' || c == '}') {
            flush();
            fallback_ = 0;
            ++i_;
            if (c == '{') {
                if (stack_.size() >= static_cast<std::size_t>(DA_MAX_NESTING)) return DA_ERR_DAMAGED;
                stack_.push_back(group_);
            } else if (!stack_.empty()) {
                group_ = stack_.back();
                stack_.pop_back();
            }
        } else if (c == '\\') {
            control();
        } else {
            ++i_;
            if (c != '\r' && c != '\n') text_byte(c);
        }
    }
    flush();
    return DA_OK;
}

}  // namespace

std::int32_t convert_rtf(std::string_view bytes, TextSink& sink) { return RtfReader(bytes, sink).run(); }

}  // namespace convkit
