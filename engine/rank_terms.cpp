#include "rank_terms.h"

#include <algorithm>

#include "IDX.h"
#include "ISRP_NUL.h"
#include "QTREE.h"
#include "QTREE_EX.h"
#include "idxrank.h"
#include "isrand.h"
#include "isrp_or.h"
#include "isrpf.h"
#include "ksd_idxquery.h"
#include "rank_replay.h"
#include "rank_whole_lists.h"

namespace {

constexpr std::size_t kTermContentMax = 499;
constexpr std::size_t kRankingWordMax = 128;

struct opened {
    isr_ptr reader;  // null: no reader
    std::uint32_t frequency = 0;
};

// Reads the ranking text into terms and opens their readers.
class term_reader {
public:
    term_reader(wx7_index* index, const CTYPE8_VECTORS& chars, std::uint32_t maxloc, idxrank_whole_lists& whole)
        : index_(index), chars_(chars), maxloc_(maxloc), whole_(whole) {}

    std::uint32_t read(std::string_view text, std::vector<idxrank_term_entry>& terms) {
        std::size_t i = 0;
        while (i < text.size() && terms.size() < IDXRANK_TERMS_MAX) {
            const char c = text[i];
            if (is_word_byte(c)) {
                const std::size_t end = word_end(text, i);
                add_word(text.substr(i, end - i), terms);
                i = end;
            } else if (c == '"' || c == '(') {
                const std::size_t closer = find_closer(text, i + 1, c);
                if (closer == std::string_view::npos) return IDX_E_QUERY;
                const std::string_view content = text.substr(i + 1, closer - i - 1);
                if (content.size() > kTermContentMax) return IDX_E_TERMLEN;
                if (const std::uint32_t rc = add_group(content, c, terms)) return rc;
                i = closer + 1;
            } else {
                ++i;
            }
        }
        return 0;
    }

private:
    bool is_word_byte(char c) const {
        return c == '*' || (chars_.Ctype[static_cast<unsigned char>(c)] & (CT_UPPER | CT_LOWER | CT_DIGIT)) != 0;
    }
    std::size_t word_end(std::string_view text, std::size_t i) const {
        while (i < text.size() && is_word_byte(text[i])) ++i;
        return i;
    }

    // The closer of a quoted or parenthesised term: the first double quote,
    // or the ")" at depth 0; sections in braces (and, in parentheses, in
    // double quotes) are passed over.
    static std::size_t find_closer(std::string_view text, std::size_t i, char opener) {
        int depth = 0;
        for (; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '{') {
                i = text.find('}', i + 1);
                if (i == std::string_view::npos) return i;
            } else if (opener == '"') {
                if (c == '"') return i;
            } else if (c == '"') {
                i = text.find('"', i + 1);
                if (i == std::string_view::npos) return i;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')') {
                if (depth == 0) return i;
                --depth;
            }
        }
        return std::string_view::npos;
    }

    static bool seen(std::string_view text, const std::vector<idxrank_term_entry>& terms) {
        return std::any_of(terms.begin(), terms.end(), [&](const idxrank_term_entry& t) { return t.text == text; });
    }

    void add_word(std::string_view word, std::vector<idxrank_term_entry>& terms) {
        if (seen(word, terms) || word.size() >= kRankingWordMax || word.find_first_not_of('*') == word.npos) return;
        opened o = open_word(word, true);
        idxrank_term_entry& t = terms.emplace_back();
        t.text = word;
        t.exact = true;
        t.frequency = o.frequency;
        settle(t, std::move(o.reader));
    }

    std::uint32_t add_group(std::string_view content, char opener, std::vector<idxrank_term_entry>& terms) {
        if (content.empty() || seen(content, terms)) return 0;
        if (is_word_byte(content[0]) && word_end(content, 0) == content.size()) {
            add_word(content, terms);
            return 0;
        }
        isr_ptr reader;
        std::vector<std::string> words;
        qtree_ptr tree;
        if (opener == '(') {
            if (const std::uint32_t rc = parse(content, &tree)) return rc;
            reader = evaluate(*tree);
        } else {
            reader = phrase(content, &words);
        }
        idxrank_term_entry& t = terms.emplace_back();
        t.text = content;
        if (reader && !reader->at_end()) {
            // The frequency from an estimate; the pass walks a second reader
            // of the term, or the estimate's walk again.
            const auto reopen = [&] { return tree ? evaluate(*tree) : phrase(content); };
            std::vector<std::uint32_t> walked;
            idxrank_estimated estimated =
                idxrank_estimate_once(std::move(reader), maxloc_, reopen, words.size() >= 2 ? &walked : nullptr);
            t.frequency = estimated.frequency;
            t.exact = estimated.exact;
            reader = std::move(estimated.reader);
            // The query may name the same phrase.
            if (t.exact && words.size() >= 2) whole_.add_occurrences(std::move(words), std::move(walked));
        }
        settle(t, std::move(reader));
        return 0;
    }

    // A term is used when it has a reader and a frequency below maxloc.
    void settle(idxrank_term_entry& t, isr_ptr reader) {
        if (reader && !reader->at_end() && t.frequency > 0 && t.frequency < maxloc_) {
            t.reader = std::move(reader);
            t.used = true;
        } else {
            isr_close_checked(std::move(reader));
        }
    }

    std::uint32_t parse(std::string_view content, qtree_ptr* tree) {
        char error[1 + IDXRANK_ERROR_BUFFER] = "?";
        const std::string text(content);
        wx7_index* index = index_;
        *tree = qtree_parse([index](const char* prefix) { return isrpf_wordlist(index, prefix); }, chars_,
                            text.c_str(), error + 1, IDXRANK_ERROR_BUFFER, nullptr);
        if (!*tree) {
            IDX_LOG("idxrank", "CIdxRank ERROR: %s", error);
            return IDX_E_QUERY;
        }
        return 0;
    }

    // A reader of a parsed term; evaluating a tree again gives a second one.
    isr_ptr evaluate(const qtree& tree) const {
        wx7_index* index = index_;
        return qtree_evaluate([index](std::string_view w) { return isrpf_word(index, w); }, chars_, tree.root, nullptr,
                              QT_MODE_TERM);
    }

    // The words of a quoted term at consecutive locations; null when it
    // holds no word. `words_out` is given at the term's first opening, not
    // when it is opened again: it receives the words when all of them are
    // index words (no wildcard) and the phrase's occurrences are not known
    // yet, else nothing.
    isr_ptr phrase(std::string_view content, std::vector<std::string>* words_out = nullptr) {
        std::vector<std::string_view> text;
        for (std::size_t i = 0; i < content.size();) {
            if (!is_word_byte(content[i])) {
                ++i;
                continue;
            }
            const std::size_t end = word_end(content, i);
            text.push_back(content.substr(i, end - i));
            i = end;
        }
        if (text.empty()) return nullptr;
        const bool plain = std::none_of(text.begin(), text.end(), [](std::string_view w) { return w.find('*') != w.npos; });
        if (plain) {
            // At the first opening only: reading again would decide as the
            // first reading did.
            if (words_out) whole_.read(text);
            if (isr_ptr occurrences = whole_.occurrences_reader(text)) return occurrences;
            if (words_out) words_out->assign(text.begin(), text.end());
        }
        std::vector<isr_ptr> words;
        std::vector<isrand_constraint> constraints;
        for (std::string_view word : text) {
            isr_ptr reader = whole_.word_reader(word);
            if (!reader) {
                opened o = open_word(word, false);
                reader = o.reader ? std::move(o.reader) : isrp_nul_open();
            }
            words.push_back(std::move(reader));
            const int k = static_cast<int>(words.size()) - 1;
            if (k > 0) {
                constraints.push_back({k - 1, k, -1});
                constraints.push_back({k, k - 1, 1});
            }
        }
        return isrand_open({}, std::move(words), std::move(constraints), 0);
    }

    // The reader of a ranking word and its frequency. A word whose count
    // is 0 or not below maxloc gets no reader.
    opened open_word(std::string_view word, bool count) {
        opened o;
        const std::size_t star = word.find('*');
        if (star == word.npos || star < 3) {
            if (!count) {
                o.reader = word.find_first_not_of('*') == word.npos ? isrp_all_open("*") : isrpf_word(index_, word);
                return o;
            }
            o.frequency = isrpf_count(index_, word);
            if (o.frequency > 0 && o.frequency < maxloc_) o.reader = isrpf_word(index_, word);
            return o;
        }
        wx7_index* index = index_;
        const qtree_wildcard found =
            qtree_expand_wildcard([index](const char* prefix) { return isrpf_wordlist(index, prefix); }, chars_, word,
                                  word.substr(0, star), false, maxloc_);
        o.frequency = static_cast<std::uint32_t>(std::min<std::uint64_t>(found.total, 0xFFFFFFFFu));
        if (found.over || found.words.empty()) return o;
        std::vector<isr_ptr> readers;
        for (const auto& w : found.words) readers.push_back(isrpf_word(index_, w.text));
        o.reader = isrp_or_open(word, std::move(readers));
        return o;
    }

    wx7_index* index_;
    const CTYPE8_VECTORS& chars_;
    std::uint32_t maxloc_;
    idxrank_whole_lists& whole_;
};

}  // namespace

std::uint32_t idxrank_read_terms(wx7_index* index, const CTYPE8_VECTORS& chars, std::uint32_t maxloc,
                                 idxrank_whole_lists& whole, std::string_view text,
                                 std::vector<idxrank_term_entry>& terms) {
    return term_reader(index, chars, maxloc, whole).read(text, terms);
}
