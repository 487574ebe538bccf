// Query translation: the simple and advanced search forms into a selection
// query in the engine's language and a ranking text.
#include "ksd_parseqry.h"

#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <vector>

#include "ksd_words.h"
#include "platform/errors.h"
#include "platform/locale_time.h"

namespace {

enum class Sign { plain, required, excluded };

constexpr std::string_view kSourceField = "ksda";
constexpr std::string_view kSourceTagPrefix = "xx";

}  // namespace

void CFieldList::AddField(std::string name, std::int32_t value) {
    fields_.push_back(CField{std::move(name), value});
}

std::int32_t CFieldList::Find(std::string_view name) const {
    for (const CField& field : fields_)
        if (field.name == name) return field.value;
    return 0;
}

// One token as read from the text: its sign, the field it restricts (empty
// for none), and its words with one blank between runs.
struct CParseQuery::Token {
    Sign sign = Sign::plain;
    bool quoted = false;
    bool phrase = false;
    std::string field;
    std::string words;  // empty: the token yields nothing
};

// A cursor over the text with the character classes of the current form.
struct CParseQuery::Scan {
    std::string_view text;
    std::size_t pos;
    bool operators;  // advanced form: & | ~ ! ( ) belong to words
    const unsigned char* ctype;

    bool at_end() const { return pos >= text.size(); }
    unsigned char peek() const { return at_end() ? 0 : static_cast<unsigned char>(text[pos]); }
    bool space(unsigned char c) const { return ctype[c] & CT_SPACE; }
    bool word(unsigned char c) const {
        if ((ctype[c] & CT_WORD) || c == '*') return true;
        return operators && (c == '&' || c == '|' || c == '~' || c == '!' || c == '(' || c == ')');
    }
    bool word_here() const { return !at_end() && word(peek()); }
    // The end of a quoted token is its closing quote, of any other white space.
    bool token_end(unsigned char c, bool quoted) const { return quoted ? c == '"' : space(c); }

    void skip_space() {
        while (!at_end() && space(peek())) ++pos;
    }
    void skip_junk(bool quoted) {
        while (!at_end() && !word(peek()) && !token_end(peek(), quoted)) ++pos;
    }
    // Copies the runs of word characters up to the token's end, one blank
    // for each gap between two runs, and steps over a closing quote.
    // True when the token held more than one run.
    bool copy_words(bool quoted, std::string& out) {
        bool gap = false;
        bool several = false;
        for (; !at_end() && !token_end(peek(), quoted); ++pos) {
            unsigned char c = peek();
            if (!word(c)) {
                gap = true;
                continue;
            }
            if (gap && !out.empty()) {
                out += ' ';
                several = true;
            }
            gap = false;
            out += static_cast<char>(c);
        }
        if (quoted && !at_end()) ++pos;
        return several;
    }
};

CParseQuery::CParseQuery() {
    CTYPE8_VECTORS tables;
    if (!GetCtype8Pointers(&tables)) throw std::runtime_error("the character tables are not available");
    ctype_ = tables.Ctype;
    toLower_ = tables.ToLower;
}

CParseQuery::CParseQuery(CAgent* agents) : CParseQuery() { Create(agents); }

int CParseQuery::Create(CAgent* agents) {
    if (!agents) return 0;
    for (const AGENT_ENTRY& entry : agents->entries) {
        // An agent may leave the entry empty: it names no fields then.
        if (entry.enabled != 1 || !entry.vectors || !entry.vectors->getAttributeNames) continue;
        std::vector<unsigned char> buffer(5);
        std::uint32_t needed = 0;
        std::uint32_t count = 0;
        std::uint32_t result = entry.vectors->getAttributeNames(buffer.data(), buffer.size(), &needed, &count);
        if (result == plat::ERROR_INSUFFICIENT_BUFFER) {
            buffer.assign(needed, 0);
            result = entry.vectors->getAttributeNames(buffer.data(), buffer.size(), &needed, &count);
        }
        std::vector<std::string> names;
        if (result != 0 || !ReadAgentTextBuffer(buffer.data(), buffer.size(), count, &names)) continue;
        for (std::string& name : names) {
            for (char& c : name) c = static_cast<char>(toLower_[static_cast<unsigned char>(c)]);
            if (Find(name) == 0) AddField(std::move(name), -1);
        }
    }
    return 1;
}

// The look-ahead of a field restriction: a run of word characters directly
// followed by ':' that names a known field, and a value word after it. On
// success the scan stands on the value's first word character.
bool CParseQuery::FindField(Scan& scan, Token& token) const {
    std::size_t end = scan.pos;
    while (end < scan.text.size() && scan.word(static_cast<unsigned char>(scan.text[end]))) ++end;
    if (end >= scan.text.size() || scan.text[end] != ':') return false;
    std::string_view name = scan.text.substr(scan.pos, end - scan.pos);
    if (Find(name) == 0) return false;

    Scan value = scan;
    value.pos = end + 1;
    value.skip_space();
    bool quoted = value.peek() == '"';
    if (quoted) ++value.pos;
    value.skip_junk(quoted);
    if (!value.word_here()) return false;

    token.field = name;
    token.quoted = quoted;
    scan.pos = value.pos;
    return true;
}

// Reads the next token; false at the end of the text. A token without any
// word leaves token.words empty.
bool CParseQuery::ReadToken(Scan& scan, Token& token) const {
    token = Token{};
    scan.skip_space();
    if (scan.at_end()) return false;

    if (!scan.operators && (scan.peek() == '+' || scan.peek() == '-')) {
        token.sign = scan.peek() == '+' ? Sign::required : Sign::excluded;
        ++scan.pos;
        scan.skip_space();
    }
    if (scan.peek() == '"') {
        token.quoted = true;
        ++scan.pos;
    }
    scan.skip_junk(token.quoted);
    if (!scan.word_here()) {
        if (token.quoted && !scan.at_end()) ++scan.pos;
        return true;
    }
    if (!token.quoted && FindField(scan, token) && token.sign == Sign::plain) token.sign = Sign::required;
    token.phrase = scan.copy_words(token.quoted, token.words);
    return true;
}

namespace {

void AppendWords(std::string& out, const std::string& words, bool quote) {
    if (quote) out += '"';
    out += words;
    if (quote) out += '"';
}

}  // namespace

void CParseQuery::Parse(std::string_view text, std::string& selection, std::string& ranking) const {
    Scan scan{text, 0, false, ctype_};
    Token token;
    while (ReadToken(scan, token)) {
        if (token.words.empty()) continue;
        bool quote = token.quoted || token.phrase;
        if (token.sign != Sign::plain) {
            if (!selection.empty()) selection += joiner_;
            if (token.sign == Sign::excluded) selection += '!';
            if (!token.field.empty()) selection += token.field + ':';
            AppendWords(selection, token.words, quote);
        }
        if (token.sign != Sign::excluded && token.field.empty()) {
            if (!ranking.empty()) ranking += ' ';
            AppendWords(ranking, token.words, quote);
        }
    }
}

void CParseQuery::ParseExpression(std::string_view text, std::string& expression) const {
    Scan scan{text, 0, true, ctype_};
    Token token;
    while (ReadToken(scan, token)) {
        if (token.words.empty()) continue;
        if (!expression.empty()) expression += ' ';
        if (!token.field.empty()) expression += token.field + ':';
        AppendWords(expression, token.words, token.quoted || token.phrase);
    }
}

std::string JoinQueryTerms(std::string_view text, std::string_view open, std::string_view joiner,
                           std::string_view close) {
    if (text.find_first_not_of(' ') == std::string_view::npos) return std::string(text);
    std::string out(open);
    bool first = true;
    std::size_t pos = 0;
    while (true) {
        pos = text.find_first_not_of(' ', pos);
        if (pos == std::string_view::npos) break;
        std::size_t end;
        if (text[pos] == '"') {
            end = text.find('"', pos + 1);
            end = end == std::string_view::npos ? text.size() : end + 1;
        } else {
            end = text.find_first_of(" \"", pos);
            if (end == std::string_view::npos) end = text.size();
        }
        if (!first) out += joiner;
        out += text.substr(pos, end - pos);
        first = false;
        pos = end;
    }
    out += close;
    return out;
}

std::string CParseQuery::AddAnd(std::string_view text) const { return JoinQueryTerms(text, "(", joiner_, ")"); }

void CParseQuery::SearchOnlyOneSource(std::string& selection, const std::string& ranking,
                                      std::uint32_t agentType) const {
    if (agentType == AGENT_TYPE_ALL || agentType >= AGENT_FIRST_FAILED_TYPE) return;
    if (selection.empty() && !ranking.empty()) selection = AddAnd(ranking);
    char type[16];
    std::snprintf(type, sizeof type, "%x", agentType);
    std::string restriction = std::string(kSourceField) + ':' + std::string(kSourceTagPrefix) + type;
    selection = selection.empty() ? restriction : '(' + selection + ')' + joiner_ + restriction;
}

bool CParseQuery::CheckDate(std::string& date) {
    if (date.empty()) return true;
    std::tm day{};
    if (!plat::parse_date(date, &day)) return false;
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", day.tm_mday, day.tm_mon + 1, day.tm_year + 1900);
    date = text;
    return true;
}

void CParseQuery::AddDateToQuery(std::string& selection) const {
    if (dateFrom_.empty() && dateTo_.empty()) return;
    std::string range = '[' + dateFrom_ + '-' + dateTo_ + ']';
    selection = selection.empty() ? range : '(' + selection + ')' + joiner_ + range;
}

std::uint32_t CParseQuery::ParseSimple(const std::string& query, std::string* selection, std::string* ranking,
                                       std::uint32_t agentType) {
    std::string s;
    std::string r;
    Parse(query, s, r);
    SearchOnlyOneSource(s, r, agentType);
    *selection = std::move(s);
    *ranking = std::move(r);
    return 0;
}

std::uint32_t CParseQuery::ParseComplex(const std::string& expression, const std::string& rankingWords,
                                        std::string* selection, std::string* ranking,
                                        const std::string& dateFrom, const std::string& dateTo,
                                        std::uint32_t agentType) {
    std::string s;
    std::string r;
    Parse(rankingWords, s, r);
    std::uint32_t result = 0;
    dateFrom_ = dateFrom;
    dateTo_ = dateTo;
    if (!CheckDate(dateFrom_)) {
        result = KSD_E_DATEFROM;
    } else if (!CheckDate(dateTo_)) {
        result = KSD_E_DATETO;
    } else {
        s.clear();
        ParseExpression(expression, s);
        SearchOnlyOneSource(s, r, agentType);
        AddDateToQuery(s);
    }
    *selection = std::move(s);
    *ranking = std::move(r);
    return result;
}
