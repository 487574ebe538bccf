// The query language: a scanner with three modes (normal, quote, date), a
// recursive-descent parser for the grammar, and the tree building rules
// (n-ary AND/OR/PHRASE, NOT rewriting, dates, wildcard expansion).
//
// The parser counts the symbols a shift-reduce parser for the same grammar
// would hold on its stack and refuses more than 150, so neither parsing nor
// the recursive walks over the finished tree can run deep.
#include "QTREE.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <ctime>
#include <limits>

namespace {

constexpr int kStackMax = 150;
constexpr std::size_t kWordMax = 199;
constexpr std::size_t kPrefixMax = 127;
constexpr std::size_t kMonthLetters = 79;
constexpr int kPendingStarsMax = 50;

constexpr const char* kSyntaxError = "Syntax error";
constexpr const char* kBadQuery = "(bad query)";
constexpr const char* kStackOverflow = "Yacc stack overflow";
constexpr const char* kBadLimit = "Bad query result count limit\n";
constexpr const char* kBadMonth = "Invalid month name\n";
constexpr const char* kBadDate = "Illegal date\n";
constexpr const char* kBadRange = "end before start in date range\n";
constexpr const char* kShortWildcard = "Sorry, wildcard (*) must be at least three characters from start of word: ";
constexpr const char* kTooManyWords = "Too many words in the query\n";

// Every word of a query becomes readers over all tiers of the index; no
// user query needs more than this many, and it keeps a query's memory and
// time within bounds. A date range counts as the most words it can cover.
constexpr int kQueryWordsMax = 1000;
constexpr int kDateRangeWords = 32;

// Month names of several languages, Windows-1252, lower case, byte order.
struct month_name {
    const char* name;
    int month;
};
constexpr month_name kMonthNames[] = {
    {"abril", 4},
    {"agosto", 8},
    {"agust", 8},
    {"aout", 8},
    {"ao\xfbt", 8},
    {"april", 4},
    {"aprile", 4},
    {"aprilis", 4},
    {"aprilo", 4},
    {"apr\xedl", 4},
    {"august", 8},
    {"augusti", 8},
    {"augusto", 8},
    {"augustus", 8},
    {"augusztus", 8},
    {"avril", 4},
    {"a\xf9gusto", 8},
    {"december", 12},
    {"decembre", 12},
    {"decembro", 12},
    {"desember", 12},
    {"dezember", 12},
    {"dezembro", 12},
    {"dicembre", 12},
    {"diciembre", 12},
    {"d\xe9" "cembre", 12},
    {"enero", 1},
    {"febbraio", 2},
    {"febrero", 2},
    {"februar", 2},
    {"februari", 2},
    {"februaro", 2},
    {"february", 2},
    {"febru\xe1r", 2},
    {"febr\xfa" "ar", 2},
    {"fevereiro", 2},
    {"fevrier", 2},
    {"f\xe9vrier", 2},
    {"gennaio", 1},
    {"giugno", 6},
    {"janeiro", 1},
    {"januar", 1},
    {"januari", 1},
    {"januaro", 1},
    {"january", 1},
    {"janu\xe1r", 1},
    {"janvier", 1},
    {"jan\xfa" "ar", 1},
    {"juillet", 7},
    {"juin", 6},
    {"julho", 7},
    {"juli", 7},
    {"julio", 7},
    {"julius", 7},
    {"july", 7},
    {"june", 6},
    {"junho", 6},
    {"juni", 6},
    {"junio", 6},
    {"junius", 6},
    {"j\xfalius", 7},
    {"j\xfal\xed", 7},
    {"j\xfan\xed", 6},
    {"luglio", 7},
    {"maart", 3},
    {"maggio", 5},
    {"mai", 5},
    {"maio", 5},
    {"maj", 5},
    {"majo", 5},
    {"majus", 5},
    {"march", 3},
    {"marcius", 3},
    {"marco", 3},
    {"mars", 3},
    {"marto", 3},
    {"marts", 3},
    {"marz", 3},
    {"marzo", 3},
    {"mar\xe7o", 3},
    {"may", 5},
    {"mayo", 5},
    {"ma\xed", 5},
    {"mei", 5},
    {"m\xe1jus", 5},
    {"m\xe1rcius", 3},
    {"m\xe4rz", 3},
    {"november", 11},
    {"novembre", 11},
    {"novembro", 11},
    {"noviembre", 11},
    {"n\xf3vember", 11},
    {"october", 10},
    {"octobre", 10},
    {"oktober", 10},
    {"oktobro", 10},
    {"okt\xf3" "ber", 10},
    {"ottobre", 10},
    {"outubro", 10},
    {"september", 9},
    {"septembre", 9},
    {"septembro", 9},
    {"septiembre", 9},
    {"setembro", 9},
    {"setiembre", 9},
    {"settembre", 9},
    {"szeptember", 9},
    {"\xe1g\xfast", 8},
    {"\xe1prilis", 4},
};
static_assert(std::size(kMonthNames) == 109);

// A parse ends at its first failure with one or two messages.
struct parse_failure {
    const char* first;
    std::string second;
};

[[noreturn]] void fail(const char* message, std::string more = {}) { throw parse_failure{message, std::move(more)}; }
[[noreturn]] void syntax_error() { fail(kSyntaxError, kBadQuery); }

// The leading number of a text as the C library's atoi reads it (optional
// white space and sign), saturating instead of overflowing.
std::int32_t leading_number(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), std::int64_t{INT_MAX} + 1);
    }
    if (negative) return static_cast<std::int32_t>(std::max<std::int64_t>(-value, INT_MIN));
    return static_cast<std::int32_t>(std::min<std::int64_t>(value, INT_MAX));
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// --- Scanner -------------------------------------------------------------

enum token_kind {
    T_END,
    T_WORD,
    T_SEP,
    T_LPAREN,
    T_RPAREN,
    T_COLON,
    T_LBRACKET,
    T_SLASH,
    T_HYPHEN,
    T_RBRACKET,
    T_HASH,
    T_OR,
    T_AND,
    T_NOT,
    T_NEAR,
    T_LT,
    T_GT,
    T_WITHIN,
};

struct token {
    token_kind kind = T_END;
    std::string text;
};

bool is_word_byte(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}

bool is_space_byte(unsigned char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

class scanner {
public:
    scanner(const char* text, const CTYPE8_VECTORS& chars)
        : p_(reinterpret_cast<const unsigned char*>(text)), chars_(chars) {}

    token next() {
        for (;;) {
            const unsigned char c = *p_;
            if (stopped_ || c == 0) return {};
            if (is_word_byte(c) || (c == '*' && mode_ != mode::date)) return word();
            if (is_space_byte(c)) {
                ++p_;
                continue;
            }
            switch (mode_) {
            case mode::normal:
                switch (c) {
                case '"': mode_ = mode::quote; ++p_; continue;
                case '{': return literal();
                case '}': stopped_ = true; return {};
                case '(': return single(T_LPAREN);
                case ')': return single(T_RPAREN);
                case ':': return single(T_COLON);
                case '#': return single(T_HASH);
                case '|': return single(T_OR);
                case '&': return single(T_AND);
                case '!': return single(T_NOT);
                case '~': return single(T_NEAR);
                case '<': return single(T_LT);
                case '>': return single(T_GT);
                case '[': mode_ = mode::date; return single(T_LBRACKET);
                default: break;
                }
                break;
            case mode::quote:
                if (c == '"') {
                    mode_ = mode::normal;
                    ++p_;
                    continue;
                }
                break;
            case mode::date:
                switch (c) {
                case '/': return single(T_SLASH);
                case '-': return single(T_HYPHEN);
                case ']': mode_ = mode::normal; return single(T_RBRACKET);
                default: ++p_; continue;
                }
            }
            // A separator byte: a run of them is one SEP.
            ++p_;
            if (!separated_) {
                separated_ = true;
                return {T_SEP, {}};
            }
        }
    }

private:
    enum class mode { normal, quote, date };

    token single(token_kind kind) {
        ++p_;
        separated_ = false;
        return {kind, {}};
    }

    token word() {
        separated_ = false;
        token t{T_WORD, {}};
        bool star = false;
        for (; is_word_byte(*p_) || (*p_ == '*' && mode_ != mode::date); ++p_) {
            star |= *p_ == '*';
            if (t.text.size() < kWordMax) t.text.push_back(static_cast<char>(*p_));
        }
        if (mode_ == mode::normal && !star) t.kind = keyword(t.text);
        if (t.kind != T_WORD) t.text.clear();
        return t;
    }

    token literal() {
        separated_ = false;
        token t{T_WORD, {}};
        for (++p_; *p_ != 0 && *p_ != '}'; ++p_) {
            if (t.text.size() < kWordMax) t.text.push_back(static_cast<char>(*p_));
        }
        if (*p_ == '}') ++p_;
        return t;
    }

    token_kind keyword(std::string_view w) const {
        static constexpr struct {
            const char* text;
            token_kind kind;
        } keywords[] = {{"and", T_AND}, {"or", T_OR}, {"not", T_NOT}, {"near", T_NEAR}, {"within", T_WITHIN}};
        for (const auto& k : keywords) {
            const std::string_view kw = k.text;
            if (w.size() != kw.size()) continue;
            if (w[0] != kw[0] && w[0] != kw[0] - 'a' + 'A') continue;
            bool same = true;
            for (std::size_t i = 1; i < w.size() && same; ++i) {
                same = chars_.ToLower[static_cast<unsigned char>(w[i])] == static_cast<unsigned char>(kw[i]);
            }
            if (same) return k.kind;
        }
        return T_WORD;
    }

    const unsigned char* p_;
    const CTYPE8_VECTORS& chars_;
    mode mode_ = mode::normal;
    bool separated_ = false;
    bool stopped_ = false;
};

// --- Dates ---------------------------------------------------------------

bool is_letter(unsigned char c, const CTYPE8_VECTORS& chars) {
    return (chars.Ctype[c] & (CT_UPPER | CT_LOWER)) != 0;
}

// 1 to 12, or 0 for an invalid month.
int month_number(std::string_view text, const CTYPE8_VECTORS& chars) {
    std::size_t i = 0;
    while (i < text.size() && (chars.Ctype[static_cast<unsigned char>(text[i])] & CT_SPACE)) ++i;
    text.remove_prefix(i);
    if (text.empty()) return 0;
    if (is_digit(text[0])) {
        const std::int32_t m = leading_number(text);
        return m >= 1 && m <= 12 ? m : 0;
    }
    std::string word;
    for (char c : text) {
        if (word.size() == kMonthLetters || !is_letter(static_cast<unsigned char>(c), chars)) break;
        word.push_back(static_cast<char>(chars.ToLower[static_cast<unsigned char>(c)]));
    }
    // Shortest unique prefix: narrow the names byte by byte until they all
    // name one month.
    std::vector<const month_name*> names;
    for (const auto& m : kMonthNames) names.push_back(&m);
    for (std::size_t n = 0;; ++n) {
        const int month = names.front()->month;
        if (std::all_of(names.begin(), names.end(), [&](const month_name* m) { return m->month == month; }))
            return month;
        if (n == word.size()) return 0;
        std::erase_if(names, [&](const month_name* m) { return std::strlen(m->name) <= n || m->name[n] != word[n]; });
        if (names.empty()) return 0;
    }
}

// Noon of the day, local time without daylight saving, in seconds since 1970.
std::int32_t date_value(const std::string& a, const std::string& b, const std::string& c,
                        const CTYPE8_VECTORS& chars) {
    const std::string* day = &a;
    const std::string* month = &b;
    if (!b.empty() && is_digit(b[0])) {
        const bool a_is_day = !a.empty() && is_digit(a[0]) && (leading_number(a) > 12 || leading_number(b) <= 12);
        if (!a_is_day) std::swap(day, month);
    }
    const int m = month_number(*month, chars);
    if (m == 0) fail(kBadMonth);
    std::int32_t year = leading_number(c);
    if (year < 1900) year += 1900;
    std::tm t{};
    t.tm_mday = leading_number(*day);
    t.tm_mon = m - 1;
    t.tm_year = year - 1900;
    t.tm_hour = 12;
    t.tm_isdst = 0;
    const std::time_t value = std::mktime(&t);
    if (value < 0 || value > std::numeric_limits<std::int32_t>::max()) fail(kBadDate);
    return static_cast<std::int32_t>(value);
}

// --- Parser --------------------------------------------------------------

class parser {
public:
    parser(qtree& tree, const qtree_wordlist_opener& opener, const CTYPE8_VECTORS& chars, const char* text)
        : tree_(tree), opener_(opener), chars_(chars), scan_(text, chars) {}

    qtree_node* parse_query(std::int32_t* limit) {
        qtree_node* expression = parse_or();
        if (peek().kind == T_HASH) {
            take();
            stack_use use(*this, 2);
            if (peek().kind != T_WORD) syntax_error();
            const std::int32_t value = leading_number(take().text);
            if (value < 0) fail(kBadLimit);
            *limit = value;
        }
        if (peek().kind != T_END) syntax_error();
        qtree_node* root = make(QT_ROOT);
        append(root, expression);
        mark_filter(root);
        return root;
    }

private:
    // Symbols a shift-reduce parser would hold while a construct is open.
    struct stack_use {
        stack_use(parser& p, int n) : p_(p), n_(n) {
            p_.depth_ += n_;
            if (p_.depth_ > kStackMax) fail(kStackOverflow);
        }
        ~stack_use() { p_.depth_ -= n_; }
        stack_use(const stack_use&) = delete;
        stack_use& operator=(const stack_use&) = delete;

    private:
        parser& p_;
        int n_;
    };

    const token& peek(std::size_t k = 0) {
        while (ahead_.size() <= k) ahead_.push_back(scan_.next());
        return ahead_[k];
    }
    token take() {
        peek();
        token t = std::move(ahead_.front());
        ahead_.pop_front();
        return t;
    }
    void expect(token_kind kind) {
        if (peek().kind != kind) syntax_error();
        take();
    }

    qtree_node* make(qtree_kind kind) {
        qtree_node& n = tree_.nodes.emplace_back();
        n.kind = kind;
        return &n;
    }
    static void append(qtree_node* parent, qtree_node* child) {
        child->parent = parent;
        child->next = nullptr;
        (parent->last ? parent->last->next : parent->child) = child;
        parent->last = child;
    }
    static void prepend(qtree_node* parent, qtree_node* child) {
        child->parent = parent;
        child->next = parent->child;
        parent->child = child;
        if (!parent->last) parent->last = child;
    }

    // n-ary AND, OR and PHRASE: operands of the same kind are merged.
    qtree_node* combine(qtree_kind kind, qtree_node* left, qtree_node* right) {
        if (left->kind == kind) {
            if (right->kind == kind) {
                for (qtree_node* c = right->child; c;) {
                    qtree_node* next = c->next;
                    append(left, c);
                    c = next;
                }
            } else {
                append(left, right);
            }
            return left;
        }
        if (right->kind == kind) {
            prepend(right, left);
            return right;
        }
        qtree_node* n = make(kind);
        append(n, left);
        append(n, right);
        return n;
    }

    // NOT of NOT is the child; NOT of OR is the AND of the negated children.
    qtree_node* negate(qtree_node* n) {
        if (n->kind == QT_NOT) {
            qtree_node* c = n->child;
            c->parent = nullptr;
            c->next = nullptr;
            return c;
        }
        qtree_node* result = make(n->kind == QT_OR ? QT_AND : QT_NOT);
        if (n->kind == QT_OR) {
            for (qtree_node* c = n->child; c;) {
                qtree_node* next = c->next;
                append(result, negate(c));
                c = next;
            }
        } else {
            append(result, n);
        }
        return result;
    }

    static void mark_filter(qtree_node* root) {
        root->filter = 1;
        qtree_node* n = root->child;
        while (n->kind == QT_FIELD) n = n->child;
        if (n->kind != QT_OR) return;
        for (const qtree_node* c = n->child; c; c = c->next) {
            if (c->kind == QT_WORD || c->kind == QT_ALL || c->kind == QT_DATE) return;
            if (c->kind == QT_NOT && (c->child->kind == QT_WORD || c->child->kind == QT_DATE)) return;
        }
        n->filter = 1;
    }

    // A left-associative chain of operands joined by one operator.
    qtree_node* parse_chain(token_kind op, qtree_kind kind, qtree_node* (parser::*operand)()) {
        qtree_node* left = (this->*operand)();
        while (peek().kind == op) {
            take();
            stack_use use(*this, 2);
            left = combine(kind, left, (this->*operand)());
        }
        return left;
    }

    qtree_node* parse_or() { return parse_chain(T_OR, QT_OR, &parser::parse_and); }
    qtree_node* parse_and() { return parse_chain(T_AND, QT_AND, &parser::parse_unary); }

    qtree_node* parse_unary() {
        if (peek().kind != T_NOT) return parse_primary();
        take();
        stack_use use(*this, 1);
        return negate(parse_primary());
    }

    qtree_node* parse_primary() {
        if (peek().kind == T_LBRACKET) return parse_date_primary();
        if (peek().kind == T_WORD && peek(1).kind == T_COLON) {
            qtree_node* field = make(QT_FIELD);
            field->text = take().text;
            take();
            stack_use use(*this, 2);
            append(field, parse_unary());
            return field;
        }
        return parse_proximity();
    }

    qtree_node* parse_proximity() {
        qtree_node* left = parse_sequence();
        for (;;) {
            const token_kind op = peek().kind;
            if (op != T_NEAR && op != T_WITHIN && op != T_LT && op != T_GT) return left;
            take();
            int symbols = 2;
            std::int32_t window = op == T_NEAR ? 10 : -1;
            const bool counted = op == T_WITHIN || (op == T_NEAR && peek().kind == T_NEAR);
            if (op == T_NEAR && counted) {
                take();
                ++symbols;
            }
            if (counted) {
                if (peek().kind != T_WORD) syntax_error();
                window = leading_number(take().text);
                ++symbols;
            } else if ((op == T_LT || op == T_GT) && peek().kind == T_NEAR) {
                take();
                window = 10;
                ++symbols;
            }
            stack_use use(*this, symbols);
            qtree_node* right = parse_sequence();
            qtree_node* n = make(op == T_LT || op == T_GT ? QT_BEFORE : QT_NEAR);
            n->window = window;
            append(n, op == T_GT ? right : left);
            append(n, op == T_GT ? left : right);
            left = n;
        }
    }

    qtree_node* parse_sequence() {
        qtree_node* sequence;
        if (peek().kind == T_SEP) {
            take();
            stack_use use(*this, 1);
            qtree_node* gap = make(QT_GAP);
            sequence = combine(QT_PHRASE, gap, parse_term());
        } else {
            sequence = parse_term();
        }
        for (;;) {
            const token_kind k = peek().kind;
            if (k == T_WORD || k == T_LPAREN) {
                stack_use use(*this, 1);
                sequence = combine(QT_PHRASE, sequence, parse_term());
            } else if (k == T_SEP) {
                take();
                sequence = combine(QT_PHRASE, sequence, make(QT_GAP));
            } else {
                return sequence;
            }
        }
    }

    qtree_node* parse_term() {
        if (peek().kind == T_LPAREN) {
            take();
            stack_use use(*this, 1);
            qtree_node* inner = parse_or();
            expect(T_RPAREN);
            return inner;
        }
        if (peek().kind != T_WORD) syntax_error();
        stack_use use(*this, 1);
        return word(take().text);
    }

    void count_words(std::size_t n) {
        words_ += static_cast<int>(std::min<std::size_t>(n, kQueryWordsMax + 1));
        if (words_ > kQueryWordsMax) fail(kTooManyWords);
    }

    qtree_node* word(const std::string& text) {
        const std::size_t wild = text.find_first_of("*?");
        if (wild == std::string::npos) {
            count_words(1);
            qtree_node* n = make(QT_WORD);
            n->text = text;
            return n;
        }
        if (text.find_first_not_of('*') == std::string::npos) return make(QT_ALL);
        const std::string_view prefix = std::string_view(text).substr(0, std::min(wild, kPrefixMax));
        if (prefix.size() < 3) fail(kShortWildcard, text);
        count_words(1);  // the expansion itself costs a visit of the word list
        const qtree_wildcard found = qtree_expand_wildcard(opener_, chars_, text, prefix, true,
                                                           std::numeric_limits<std::uint64_t>::max());
        if (found.words.size() > 1) count_words(found.words.size() - 1);
        if (found.words.size() == 1) {
            qtree_node* n = make(QT_WORD);
            n->text = found.words.front().text;
            return n;
        }
        if (found.words.empty()) return make(QT_WORD);
        qtree_node* alternatives = make(QT_OR);
        for (const auto& w : found.words) {
            qtree_node* n = make(QT_WORD);
            n->text = w.text;
            append(alternatives, n);
        }
        return alternatives;
    }

    qtree_node* parse_date_primary() {
        take();
        stack_use use(*this, 1);
        if (peek().kind == T_HYPHEN) {
            take();
            stack_use hyphen(*this, 1);
            const std::int32_t end = parse_date();
            expect(T_RBRACKET);
            return date_range(0, end);
        }
        const std::int32_t start = parse_date();
        stack_use date(*this, 1);
        if (peek().kind == T_RBRACKET) {
            take();
            return date_node(start);
        }
        expect(T_HYPHEN);
        stack_use hyphen(*this, 1);
        if (peek().kind == T_RBRACKET) {
            take();
            return date_range(start, std::numeric_limits<std::int32_t>::max());
        }
        const std::int32_t end = parse_date();
        expect(T_RBRACKET);
        if (end < start) fail(kBadRange);
        return date_range(start, end);
    }

    std::int32_t parse_date() {
        std::string fields[3];
        for (int i = 0; i < 3; ++i) {
            if (i > 0) expect(T_SLASH);
            if (peek().kind != T_WORD) syntax_error();
            fields[i] = take().text;
        }
        stack_use use(*this, 5);
        return date_value(fields[0], fields[1], fields[2], chars_);
    }

    qtree_node* date_node(std::int32_t value) {
        count_words(1);
        qtree_node* n = make(QT_DATE);
        n->date = value;
        return n;
    }
    qtree_node* date_range(std::int32_t start, std::int32_t end) {
        count_words(kDateRangeWords - 2);
        qtree_node* n = make(QT_DATERANGE);
        append(n, date_node(start));
        append(n, date_node(end));
        return n;
    }

    qtree& tree_;
    const qtree_wordlist_opener& opener_;
    const CTYPE8_VECTORS& chars_;
    scanner scan_;
    std::deque<token> ahead_;
    int depth_ = 1;
    int words_ = 0;  // index words the query names so far
};

void append_message(char* buffer, std::uint32_t size, std::string_view message) {
    if (!buffer || size == 0) return;
    const std::size_t used = std::strlen(buffer);
    const std::size_t n = std::min<std::size_t>(message.size(), size - 1 - used);
    std::memcpy(buffer + used, message.data(), n);
    buffer[used + n] = 0;
}

// Pattern matching with a memo of failed (pattern, word) positions, so that
// patterns with many stars stay polynomial.
class pattern_matcher {
public:
    pattern_matcher(std::string_view pattern, std::string_view word, const CTYPE8_VECTORS& chars, bool question_wild)
        : p_(pattern), w_(word), chars_(chars), question_wild_(question_wild),
          failed_((pattern.size() + 1) * (word.size() + 1), 0) {}

    bool run() { return match(0, 0, 0); }

private:
    bool match(std::size_t pi, std::size_t wi, int pending) {
        while (pi < p_.size() && p_[pi] != '*') {
            if (wi >= w_.size()) return false;
            if (!(question_wild_ && p_[pi] == '?') && p_[pi] != w_[wi]) return false;
            ++pi;
            ++wi;
        }
        if (pi == p_.size()) return wi == w_.size();
        if (pending == kPendingStarsMax) return false;
        std::size_t run = 0;
        while (pi + run < p_.size() && p_[pi + run] == '*') ++run;
        const std::size_t after = pi + run;
        if (after == p_.size()) return true;  // a trailing star takes the rest
        std::size_t most = w_.size() - wi;
        if (run == 1) {
            most = 0;
            while (most < 5 && wi + most < w_.size() && is_letter(static_cast<unsigned char>(w_[wi + most]), chars_))
                ++most;
        }
        for (std::size_t k = most + 1; k-- > 0;) {
            char& failed = failed_[after * (w_.size() + 1) + wi + k];
            if (failed) continue;
            if (match(after, wi + k, pending + 1)) return true;
            failed = 1;
        }
        return false;
    }

    std::string_view p_;
    std::string_view w_;
    const CTYPE8_VECTORS& chars_;
    bool question_wild_;
    std::vector<char> failed_;
};

}  // namespace

void qtree_free(qtree* tree) { delete tree; }

bool qtree_has_lower(std::string_view text, const CTYPE8_VECTORS& chars) {
    return std::any_of(text.begin(), text.end(),
                       [&](char c) { return (chars.Ctype[static_cast<unsigned char>(c)] & CT_LOWER) != 0; });
}

bool qtree_pattern_match(std::string_view pattern, std::string_view word, const CTYPE8_VECTORS& chars,
                         bool question_wild) {
    return pattern_matcher(pattern, word, chars, question_wild).run();
}

qtree_wildcard qtree_expand_wildcard(const qtree_wordlist_opener& opener, const CTYPE8_VECTORS& chars,
                                     std::string_view pattern, std::string_view prefix, bool question_wild,
                                     std::uint64_t max_total) {
    qtree_wildcard found;
    if (!opener) return found;
    const bool upper_only = !qtree_has_lower(pattern, chars);
    isr_ptr list = opener(std::string(prefix).c_str());
    if (!list) return found;
    for (; !list->at_end() && list->text.starts_with(prefix); list->next_word()) {
        const std::string& w = list->text;
        if (upper_only && qtree_has_lower(w, chars)) continue;
        if (!qtree_pattern_match(pattern, w, chars, question_wild)) continue;
        found.total += list->loc;
        if (found.total > max_total) {
            found.over = true;
            break;
        }
        if (found.words.size() < QT_WILDCARD_MAX) {
            found.words.push_back({w, list->loc});
            continue;
        }
        auto lowest = std::min_element(found.words.begin(), found.words.end(),
                                       [](const auto& a, const auto& b) { return a.count < b.count; });
        if (list->loc > lowest->count) *lowest = {w, list->loc};
    }
    isr_close_checked(std::move(list));
    return found;
}

qtree_ptr qtree_parse(const qtree_wordlist_opener& opener, const CTYPE8_VECTORS& chars, const char* text,
                      char* error, std::uint32_t error_size, std::int32_t* limit) {
    if (error && error_size > 0) error[0] = 0;
    std::int32_t found_limit = 0;
    if (limit) *limit = 0;
    qtree_ptr tree(new qtree);
    try {
        parser p(*tree, opener, chars, text ? text : "");
        tree->root = p.parse_query(&found_limit);
    } catch (const parse_failure& f) {
        append_message(error, error_size, f.first);
        append_message(error, error_size, f.second);
        return nullptr;
    }
    if (limit) *limit = found_limit;
    return tree;
}
