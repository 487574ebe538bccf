#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "converters.h"
#include "convkit.h"
#include "platform/codepage.h"
#include "text_decode.h"
#include "text_sink.h"

namespace convkit {

namespace {

struct Entity {
    std::string_view name;
    char32_t code;
};

// The named character references of HTML 4 and XHTML's &apos;, in byte order.
constexpr Entity entities[] = {
    {"AElig", 198}, {"Aacute", 193}, {"Acirc", 194}, {"Agrave", 192}, {"Alpha", 913}, {"Aring", 197},
    {"Atilde", 195}, {"Auml", 196}, {"Beta", 914}, {"Ccedil", 199}, {"Chi", 935}, {"Dagger", 8225},
    {"Delta", 916}, {"ETH", 208}, {"Eacute", 201}, {"Ecirc", 202}, {"Egrave", 200}, {"Epsilon", 917},
    {"Eta", 919}, {"Euml", 203}, {"Gamma", 915}, {"Iacute", 205}, {"Icirc", 206}, {"Igrave", 204},
    {"Iota", 921}, {"Iuml", 207}, {"Kappa", 922}, {"Lambda", 923}, {"Mu", 924}, {"Ntilde", 209}, {"Nu", 925},
    {"OElig", 338}, {"Oacute", 211}, {"Ocirc", 212}, {"Ograve", 210}, {"Omega", 937}, {"Omicron", 927},
    {"Oslash", 216}, {"Otilde", 213}, {"Ouml", 214}, {"Phi", 934}, {"Pi", 928}, {"Prime", 8243}, {"Psi", 936},
    {"Rho", 929}, {"Scaron", 352}, {"Sigma", 931}, {"THORN", 222}, {"Tau", 932}, {"Theta", 920},
    {"Uacute", 218}, {"Ucirc", 219}, {"Ugrave", 217}, {"Upsilon", 933}, {"Uuml", 220}, {"Xi", 926},
    {"Yacute", 221}, {"Yuml", 376}, {"Zeta", 918}, {"aacute", 225}, {"acirc", 226}, {"acute", 180},
    {"aelig", 230}, {"agrave", 224}, {"alefsym", 8501}, {"alpha", 945}, {"amp", 38}, {"and", 8743},
    {"ang", 8736}, {"apos", 39}, {"aring", 229}, {"asymp", 8776}, {"atilde", 227}, {"auml", 228},
    {"bdquo", 8222}, {"beta", 946}, {"brvbar", 166}, {"bull", 8226}, {"cap", 8745}, {"ccedil", 231},
    {"cedil", 184}, {"cent", 162}, {"chi", 967}, {"circ", 710}, {"clubs", 9827}, {"cong", 8773}, {"copy", 169},
    {"crarr", 8629}, {"cup", 8746}, {"curren", 164}, {"dArr", 8659}, {"dagger", 8224}, {"darr", 8595},
    {"deg", 176}, {"delta", 948}, {"diams", 9830}, {"divide", 247}, {"eacute", 233}, {"ecirc", 234},
    {"egrave", 232}, {"empty", 8709}, {"emsp", 8195}, {"ensp", 8194}, {"epsilon", 949}, {"equiv", 8801},
    {"eta", 951}, {"eth", 240}, {"euml", 235}, {"euro", 8364}, {"exist", 8707}, {"fnof", 402}, {"forall", 8704},
    {"frac12", 189}, {"frac14", 188}, {"frac34", 190}, {"frasl", 8260}, {"gamma", 947}, {"ge", 8805},
    {"gt", 62}, {"hArr", 8660}, {"harr", 8596}, {"hearts", 9829}, {"hellip", 8230}, {"iacute", 237},
    {"icirc", 238}, {"iexcl", 161}, {"igrave", 236}, {"image", 8465}, {"infin", 8734}, {"int", 8747},
    {"iota", 953}, {"iquest", 191}, {"isin", 8712}, {"iuml", 239}, {"kappa", 954}, {"lArr", 8656},
    {"lambda", 955}, {"lang", 9001}, {"laquo", 171}, {"larr", 8592}, {"lceil", 8968}, {"ldquo", 8220},
    {"le", 8804}, {"lfloor", 8970}, {"lowast", 8727}, {"loz", 9674}, {"lrm", 8206}, {"lsaquo", 8249},
    {"lsquo", 8216}, {"lt", 60}, {"macr", 175}, {"mdash", 8212}, {"micro", 181}, {"middot", 183},
    {"minus", 8722}, {"mu", 956}, {"nabla", 8711}, {"nbsp", 160}, {"ndash", 8211}, {"ne", 8800}, {"ni", 8715},
    {"not", 172}, {"notin", 8713}, {"nsub", 8836}, {"ntilde", 241}, {"nu", 957}, {"oacute", 243},
    {"ocirc", 244}, {"oelig", 339}, {"ograve", 242}, {"oline", 8254}, {"omega", 969}, {"omicron", 959},
    {"oplus", 8853}, {"or", 8744}, {"ordf", 170}, {"ordm", 186}, {"oslash", 248}, {"otilde", 245},
    {"otimes", 8855}, {"ouml", 246}, {"para", 182}, {"part", 8706}, {"permil", 8240}, {"perp", 8869},
    {"phi", 966}, {"pi", 960}, {"piv", 982}, {"plusmn", 177}, {"pound", 163}, {"prime", 8242}, {"prod", 8719},
    {"prop", 8733}, {"psi", 968}, {"quot", 34}, {"rArr", 8658}, {"radic", 8730}, {"rang", 9002}, {"raquo", 187},
    {"rarr", 8594}, {"rceil", 8969}, {"rdquo", 8221}, {"real", 8476}, {"reg", 174}, {"rfloor", 8971},
    {"rho", 961}, {"rlm", 8207}, {"rsaquo", 8250}, {"rsquo", 8217}, {"sbquo", 8218}, {"scaron", 353},
    {"sdot", 8901}, {"sect", 167}, {"shy", 173}, {"sigma", 963}, {"sigmaf", 962}, {"sim", 8764},
    {"spades", 9824}, {"sub", 8834}, {"sube", 8838}, {"sum", 8721}, {"sup", 8835}, {"sup1", 185}, {"sup2", 178},
    {"sup3", 179}, {"supe", 8839}, {"szlig", 223}, {"tau", 964}, {"there4", 8756}, {"theta", 952},
    {"thetasym", 977}, {"thinsp", 8201}, {"thorn", 254}, {"tilde", 732}, {"times", 215}, {"trade", 8482},
    {"uArr", 8657}, {"uacute", 250}, {"uarr", 8593}, {"ucirc", 251}, {"ugrave", 249}, {"uml", 168},
    {"upsih", 978}, {"upsilon", 965}, {"uuml", 252}, {"weierp", 8472}, {"xi", 958}, {"yacute", 253},
    {"yen", 165}, {"yuml", 255}, {"zeta", 950}, {"zwj", 8205}, {"zwnj", 8204},
};

constexpr char32_t replacement = 0xFFFD;

bool is_alpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool is_alnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// Elements whose start and end break the line.
bool is_block(std::string_view name) {
    static constexpr std::array<std::string_view, 36> blocks = {
        "address", "article", "aside", "blockquote", "body", "caption", "center", "dd", "div", "dl", "dt",
        "fieldset", "figcaption", "figure", "footer", "form", "h1", "h2", "h3", "h4", "h5", "h6", "header",
        "hr", "li", "main", "nav", "ol", "option", "p", "pre", "section", "table", "title", "tr", "ul"};
    return std::find(blocks.begin(), blocks.end(), name) != blocks.end();
}

// Elements whose content is not text.
bool is_raw(std::string_view name) {
    return name == "script" || name == "style" || name == "template" || name == "svg" || name == "math";
}

// A character reference at text[i] ('&'): its character and length, or
// length 0 when the bytes there are not one.
std::size_t reference(std::string_view text, std::size_t i, char32_t& c) {
    std::size_t semicolon = text.substr(0, i + 13).find(';', i + 1);  // names are short: look no further
    if (semicolon == std::string_view::npos) return 0;
    std::string_view body = text.substr(i + 1, semicolon - i - 1);
    if (body.size() >= 2 && body[0] == '#') {
        bool hex = body[1] == 'x' || body[1] == 'X';
        std::string_view digits = body.substr(hex ? 2 : 1);
        if (digits.empty()) return 0;
        std::uint32_t value = 0;
        for (char d : digits) {
            int v = std::isdigit(static_cast<unsigned char>(d)) ? d - '0'
                    : hex && std::isxdigit(static_cast<unsigned char>(d)) ? std::tolower(d) - 'a' + 10
                                                                           : -1;
            if (v < 0) return 0;
            value = std::min<std::uint32_t>(value * (hex ? 16 : 10) + static_cast<std::uint32_t>(v), 0x110000);
        }
        if (value >= 0x80 && value <= 0x9F) {
            c = plat::cp1252_to_unicode(static_cast<unsigned char>(value));  // as browsers read them
        } else {
            c = (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) ? replacement : value;
        }
        return semicolon - i + 1;
    }
    auto found = std::lower_bound(std::begin(entities), std::end(entities), body,
                                  [](const Entity& e, std::string_view name) { return e.name < name; });
    if (found == std::end(entities) || found->name != body) return 0;
    c = found->code;
    return semicolon - i + 1;
}

class HtmlText {
public:
    explicit HtmlText(TextSink& sink) : sink_(sink) {}

    void run(std::string_view html);

private:
    void text(std::string_view run);
    void character(char32_t c);
    void block();
    std::size_t tag(std::string_view html, std::size_t i);

    TextSink& sink_;
    bool pre_ = false;
    bool line_start_ = true;
    bool space_ = false;
};

void HtmlText::character(char32_t c) {
    bool white = c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\f';
    if (pre_) {
        sink_.put(c);
        line_start_ = c == U'\n' || c == U'\r';
        return;
    }
    if (white) {
        space_ = !line_start_;
        return;
    }
    if (space_) sink_.put(U' ');
    space_ = false;
    line_start_ = false;
    sink_.put(c);
}

void HtmlText::text(std::string_view run) {
    for (std::size_t i = 0; i < run.size() && !sink_.full();) {
        // Words of plain ASCII go through whole.
        std::size_t end = i;
        while (end < run.size() && run[end] > 0x20 && run[end] < 0x7F && run[end] != '&') ++end;
        if (end > i) {
            if (space_ && !pre_) sink_.put(U' ');
            space_ = false;
            line_start_ = false;
            sink_.put_plain(run.substr(i, end - i));
            i = end;
            continue;
        }
        char32_t c;
        std::size_t length = run[i] == '&' ? reference(run, i, c) : 0;
        if (length == 0) length = next_utf8(run, i, c);
        character(c);
        i += length;
    }
}

void HtmlText::block() {
    if (!line_start_) sink_.line_break();
    line_start_ = true;
    space_ = false;
}

// Handles the tag at html[i] ('<' and a letter or '/'); returns where the
// text after it starts.
std::size_t HtmlText::tag(std::string_view html, std::size_t i) {
    bool closing = html[i + 1] == '/';
    std::size_t n = i + (closing ? 2 : 1);
    std::size_t name_end = n;
    while (name_end < html.size() && (is_alnum(html[name_end]) || html[name_end] == '-')) ++name_end;
    std::string name = ascii_lower(html.substr(n, name_end - n));

    std::size_t end = name_end;
    while (end < html.size() && html[end] != '>') {
        if (html[end] == '"' || html[end] == '\'') {
            std::size_t quote = html.find(html[end], end + 1);
            if (quote == std::string_view::npos) break;  // unmatched: the next '>' ends the tag
            end = quote;
        }
        ++end;
    }
    if (end < html.size() && html[end] != '>') end = html.find('>', end);
    if (end == std::string_view::npos || end >= html.size()) return html.size();
    ++end;

    if (!closing && is_raw(name)) {
        for (std::size_t close = html.find("</", end); close != std::string_view::npos;
             close = html.find("</", close + 2)) {
            if (ascii_lower(html.substr(close + 2, name.size())) != name) continue;
            std::size_t after = html.find('>', close);
            return after == std::string_view::npos ? html.size() : after + 1;
        }
        return html.size();
    }
    if (name == "br") {
        sink_.line_break();
        line_start_ = true;
        space_ = false;
    } else if (name == "td" || name == "th") {
        space_ = !line_start_;
    } else if (is_block(name)) {
        block();
    }
    if (name == "pre") pre_ = !closing;
    return end;
}

void HtmlText::run(std::string_view html) {
    std::size_t text_start = 0;
    std::size_t i = 0;
    while (i < html.size() && !sink_.full()) {
        i = html.find('<', i);
        if (i == std::string_view::npos || i + 1 >= html.size()) break;
        char next = html[i + 1];
        bool markup = next == '!' || next == '?' || is_alpha(next) || (next == '/' && i + 2 < html.size() && is_alpha(html[i + 2]));
        if (!markup) {
            ++i;
            continue;
        }
        text(html.substr(text_start, i - text_start));
        if (html.substr(i, 4) == "<!--") {
            std::size_t end = html.find("-->", i + 4);
            i = end == std::string_view::npos ? html.size() : end + 3;
        } else if (next == '!' || next == '?') {
            std::size_t end = html.find('>', i);
            i = end == std::string_view::npos ? html.size() : end + 1;
        } else {
            i = tag(html, i);
        }
        text_start = i;
    }
    if (text_start < html.size()) text(html.substr(text_start));
}

// The charset a <meta> element near the top declares, if any.
std::optional<Encoding> declared_charset(std::string_view bytes) {
    std::string head = ascii_lower(bytes.substr(0, 4096));
    for (std::size_t at = head.find("<meta"); at != std::string::npos; at = head.find("<meta", at + 5)) {
        std::size_t end = head.find('>', at);
        std::string_view meta = std::string_view(head).substr(at, end == std::string::npos ? std::string::npos : end - at);
        std::size_t charset = meta.find("charset");
        if (charset == std::string_view::npos) continue;
        std::size_t value = meta.find_first_not_of(" \t\"'=", charset + 7);
        if (value == std::string_view::npos || meta.substr(charset + 7, value - charset - 7).find('=') == std::string_view::npos)
            continue;
        std::size_t value_end = meta.find_first_of(" \t\"';/>", value);
        auto encoding = encoding_named(meta.substr(value, value_end == std::string_view::npos ? std::string_view::npos : value_end - value));
        // A page that could be read this far is ASCII-compatible, whatever
        // it says of UTF-16.
        if (encoding && (encoding->kind == Encoding::utf16le || encoding->kind == Encoding::utf16be))
            encoding = Encoding{Encoding::utf8, {}};
        if (encoding) return encoding;
    }
    return std::nullopt;
}

}  // namespace

std::int32_t convert_html_utf8(std::string_view utf8, TextSink& sink) {
    HtmlText(sink).run(utf8);
    return DA_OK;
}

std::int32_t convert_html(std::string_view bytes, TextSink& sink) {
    Encoding encoding;
    std::size_t bom = byte_order_mark(bytes, encoding);
    if (!bom) {
        auto declared = declared_charset(bytes);
        encoding = declared ? *declared : sniff_encoding(bytes, bom);
    }
    std::string utf8 = encoding.kind == Encoding::utf8 ? std::string() : to_utf8(bytes.substr(bom), encoding);
    return convert_html_utf8(encoding.kind == Encoding::utf8 ? bytes.substr(bom) : std::string_view(utf8), sink);
}

}  // namespace convkit
