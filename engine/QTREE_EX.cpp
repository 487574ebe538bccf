/*
 * Turns a parsed query tree into one composed reader. The evaluator walks the tree and gives each
 * node a list of records: readers plus the position ties, boundary links and negation that bind
 * them. A list is only merged into an isrand reader when a conjunction is built for a field, the
 * root, an OR branch or a negation. That conjunction turns the ties into numbered constraints.
 * Records live in a deque arena so that pointers between them stay valid. A reader is moved out of
 * its record once a conjunction or OR takes it, and raw keeps its address. qtree_date_words covers
 * a day range with aligned power-of-two blocks of day words.
 */
#include "QTREE_EX.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "ISRP_NUL.h"
#include "abort.h"
#include "isr_not.h"
#include "isrand.h"
#include "isrp_or.h"
#include "wordhash.h"

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// Highest day number a date range can reach; qtree_date_words clamps the range's end to it.
constexpr std::uint32_t kLastDay = 32767;

// One reader being assembled, with what ties it to others.
struct record {
    // A tie as the isrand constraints use it. The phrase pair (+1 one way, -1 the other) pins a
    // record exactly one position after its neighbour.
    struct distance {
        record* other;
        std::int32_t d;  // position(this) - position(other) <= d
    };
    std::vector<distance> distances;
    record* start = nullptr;  // boundaries of the document or field it lies in
    record* end = nullptr;
    bool negated = false;
    // Set only while a conjunction is built. Non-positional records come first, so a stale value
    // from an earlier conjunction can remain here.
    int index = -1;                          // within the conjunction being built
    const qtree_node* boundary_of = nullptr;  // the context whose boundary this is
    bool is_start = false;
    bool is_end = false;
    int marker = 0;  // the large-document start (1) or end (2) marker
    bool positional = true;
    isr_ptr reader;
    wx7_isr* raw = nullptr;  // the reader, still known once a conjunction owns it
    record* excluded = nullptr;  // end record through which deleted documents were excluded
    bool document_ends = false;  // a conjunction driven by the document ends
};

using list = std::vector<record*>;

// A day word with its block level, in hex. For example, value 5 at level 3 gives " D5_3".
std::string date_word(std::uint32_t value, int level) {
    char word[32];
    std::snprintf(word, sizeof word, " D%x_%x", value, static_cast<unsigned>(level));
    return word;
}

// Each evaluation of a tree uses one evaluator; the records in its arena die with it, and the
// returned reader is the only thing that outlives it.
class evaluator {
public:
    evaluator(const qtree_word_opener& open_word, const CTYPE8_VECTORS& chars, const qtree_phrase_opener* open_phrase)
        : open_word_(open_word), chars_(chars), open_phrase_(open_phrase) {}

    // Aborts unless root is a QT_ROOT with a child. The child's list is always collapsed into a
    // single reader.
    isr_ptr run(const qtree_node* root, wx7_isr** end_reader, int mode) {
        if (root->kind != QT_ROOT || !root->child) WX7_ABORT(WX7_E_INTERNAL, "qtree_evaluate");
        list result = evaluate(root->child);
        record* r = nullptr;
        // A child that already excluded deleted documents stands as it is
        // when it yields what the mode asks for.
        if (result.size() == 1 && result.front()->excluded &&
            (mode == QT_MODE_TERM || result.front()->document_ends)) {
            r = result.front();
        } else {
            r = conjunction(root, result, mode);
        }
        // The raw pointer stays valid after the move below, because the excluded end record's
        // reader now belongs to r's conjunction.
        if (end_reader) *end_reader = r->excluded ? r->excluded->raw : nullptr;
        return std::move(r->reader);
    }

private:
    record* make(isr_ptr reader, bool positional = true) {
        // std::deque keeps existing elements in place when appending, so record pointers held in
        // ties and boundaries never dangle.
        record& r = arena_.emplace_back();
        r.reader = std::move(reader);
        r.raw = r.reader.get();
        r.positional = positional;
        return &r;
    }

    // A word without text gets the null reader, which matches nothing.
    record* word(std::string_view text) { return make(text.empty() ? isrp_nul_open() : open_word_(text)); }

    list evaluate(const qtree_node* n) {
        switch (n->kind) {
        case QT_WORD: return {word(n->text)};
        case QT_ALL: return {make(isrp_all_open("*"))};
        // A gap yields no record, so phrase and proximity ties skip over it.
        case QT_GAP: return {};
        case QT_DATE: return {word(date_word(day(n->date), 0))};
        case QT_DATERANGE: return {date_range(n)};
        case QT_PHRASE: return phrase(n);
        // AND only concatenates its children's records; the enclosing context later builds one
        // conjunction over all of them.
        case QT_AND: {
            list all;
            for (const qtree_node* c = n->child; c; c = c->next) append(all, evaluate(c));
            return all;
        }
        case QT_OR: return {alternatives(n)};
        case QT_NOT: return {negation(n)};
        case QT_NEAR:
        case QT_BEFORE: return proximity(n);
        case QT_FIELD: return field(n);
        default: WX7_ABORT(WX7_E_INTERNAL, "qtree_evaluate");
        }
    }

    // Negative dates count as day 0. For example, 172800 gives day 2 and -5 gives day 0.
    static std::uint32_t day(std::int32_t date) {
        return static_cast<std::uint32_t>(std::max<std::int64_t>(date, 0) / kSecondsPerDay);
    }

    static void append(list& to, const list& from) { to.insert(to.end(), from.begin(), from.end()); }

    // The range's children are its start and end dates; the OR of their block words matches any
    // day in between.
    record* date_range(const qtree_node* n) {
        std::vector<isr_ptr> words;
        for (const std::string& w : qtree_date_words(day(n->child->date), day(n->child->next->date)))
            words.push_back(open_word_(w));
        return make(isrp_or_open(" or ", std::move(words)));
    }

    // A child that must be one reader: several records, or one negated
    // record, become a conjunction in term mode.
    record* single(const qtree_node* node, list l) {
        // A single negated record cannot stand alone inside a phrase or OR, so it goes through a
        // term-mode conjunction.
        if (l.size() == 1 && !l.front()->negated) return l.front();
        return conjunction(node, l, QT_MODE_TERM);
    }

    static void tie(record* a, record* b, std::int32_t d) { a->distances.push_back({b, d}); }

    // Words tied one after another make consecutive positions, so `a b c` needs b one past a and c
    // one past b.
    list phrase(const qtree_node* n) {
        std::vector<isr_ptr> known = known_words(n);
        list all;
        record* previous = nullptr;
        for (const qtree_node* c = n->child; c; c = c->next) {
            if (c->kind == QT_GAP) continue;
            // known holds one reader per non-gap child in order (qtree_phrase_words skips gaps the
            // same way), so all.size() indexes it.
            record* r = known.empty() ? single(c, evaluate(c)) : make(std::move(known[all.size()]));
            if (previous) {
                tie(r, previous, 1);
                tie(previous, r, -1);
            }
            previous = r;
            all.push_back(r);
        }
        return all;
    }

    // The readers of a phrase of words from the phrase opener, when it has them.
    std::vector<isr_ptr> known_words(const qtree_node* n) const {
        // Returns no readers if there is no phrase opener, if the phrase isn't made of at least
        // two words with text, or if the opener returns none. Those cases fall back to per-child
        // evaluation.
        if (!open_phrase_) return {};
        const std::vector<std::string_view> words = qtree_phrase_words(n);
        if (words.empty()) return {};
        std::vector<isr_ptr> readers = (*open_phrase_)(words);
        // A phrase opener that returns a partial list is an internal error.
        if (!readers.empty() && readers.size() != words.size()) WX7_ABORT(WX7_E_INTERNAL, "qtree_evaluate");
        return readers;
    }

    // Each branch is collapsed to one reader, using the OR node itself as the conjunction node so
    // its filter flag applies.
    record* alternatives(const qtree_node* n) {
        std::vector<isr_ptr> readers;
        bool positional = true;
        record* excluded = nullptr;
        int excluding = 0;
        for (const qtree_node* c = n->child; c; c = c->next) {
            list l = evaluate(c);
            // Branches made into conjunctions honour the OR's filter flag.
            record* r = l.size() == 1 && !l.front()->negated ? l.front() : conjunction(n, l, QT_MODE_TERM);
            // The union stays positional only if every branch is.
            positional = positional && r->positional;
            if (r->excluded) {
                excluded = r->excluded;
                ++excluding;
            }
            readers.push_back(std::move(r->reader));
        }
        record* u = make(isrp_or_open(" or ", std::move(readers)), positional);
        // The exclusion reader is passed up only when exactly one branch has it. If two branches
        // have one, neither is kept.
        if (excluding == 1) u->excluded = excluded;
        return u;
    }

    record* negation(const qtree_node* n) {
        list l = evaluate(n->child);
        if (l.size() == 1) {
            // Toggling the flag makes a double NOT cancel out.
            l.front()->negated = !l.front()->negated;
            return l.front();
        }
        // Several records are negated as one document-level conjunction.
        record* r = conjunction(n, l, QT_MODE_DOCUMENT);
        r->negated = true;
        return r;
    }

    // Either side being empty (only gaps) is an internal error.
    list proximity(const qtree_node* n) {
        list left = evaluate(n->child);
        list right = evaluate(n->child->next);
        if (left.empty() || right.empty()) WX7_ABORT(WX7_E_INTERNAL, "qtree_evaluate");
        const std::int32_t window = n->window;
        if (n->kind == QT_NEAR) {
            // A negative window means unset, so NEAR falls back to 10 positions.
            const std::int32_t w = window < 0 ? 10 : window;
            // These two ties bound the gap in both directions, so either side may come first.
            tie(right.front(), left.back(), w);
            tie(left.front(), right.back(), w);
        } else {
            // pos(left end) - pos(right start) <= -1, so the left side ends strictly before the
            // right side starts.
            tie(left.back(), right.front(), -1);
            // With window 3, the right side must start 1 to 3 positions after the left side ends.
            if (window > 0) tie(right.front(), left.back(), window);
        }
        append(left, right);
        return left;
    }

    // The field's boundary records join the list; the conjunction is left to an enclosing node.
    list field(const qtree_node* n) {
        list l = evaluate(n->child);
        boundaries(l, n);
        return l;
    }

    // The nearest enclosing FIELD or ROOT, starting at n itself. Reaching a node without a parent
    // first is an internal error.
    static const qtree_node* context(const qtree_node* n) {
        while (n->kind != QT_FIELD && n->kind != QT_ROOT) {
            n = n->parent;
            if (!n) WX7_ABORT(WX7_E_INTERNAL, "qtree_evaluate");
        }
        return n;
    }

    static const qtree_node* root_of(const qtree_node* n) {
        while (n->kind != QT_ROOT) {
            n = n->parent;
            if (!n) WX7_ABORT(WX7_E_INTERNAL, "qtree_evaluate");
        }
        return n;
    }

    std::string lower(const std::string& text) const {
        std::string out = text;
        for (char& c : out) c = static_cast<char>(chars_.ToLower[static_cast<unsigned char>(c)]);
        return out;
    }

    // The end record of a context in a list, made (with the start record)
    // when the list has none yet; every record without boundaries that is
    // not one of this context's boundaries is tied to them.
    record* boundaries(list& l, const qtree_node* ctx) {
        // Boundaries already made for this context, for example by a nested AND under the same
        // field, are reused rather than duplicated.
        record* start = nullptr;
        record* end = nullptr;
        for (record* r : l) {
            if (r->boundary_of != ctx) continue;
            if (r->is_end) end = r;
            if (r->is_start) start = r;
        }
        if (!end) {
            // The root context uses one document-end word as both start and end. start == end is
            // how tie_to_boundaries knows it is a document. The large-document markers come with
            // it.
            if (ctx->kind == QT_ROOT) {
                end = start = word(WX7_ENDDOC);
                end->is_end = end->is_start = true;
                end->boundary_of = ctx;
                l.push_back(end);
                for (int m : {1, 2}) {
                    record* r = word(m == 1 ? WX7_BEGBIG : WX7_BIGEND);
                    r->marker = m;
                    r->boundary_of = ctx;
                    l.push_back(r);
                }
            } else {
                // Field names are lower-cased through the character table before building the "
                // [name" and " ]name" words.
                const std::string name = lower(ctx->text);
                end = word(" ]" + name);
                start = word(" [" + name);
                end->is_end = start->is_start = true;
                end->boundary_of = start->boundary_of = ctx;
                l.push_back(end);
                l.push_back(start);
            }
        }
        // Records that already have boundaries keep them, so an inner field's records stay tied to
        // their field. That inner field's own boundary words do get tied to this context.
        for (record* r : l) {
            if (r->end || r->boundary_of == ctx || r->marker) continue;
            r->start = start;
            r->end = end;
        }
        return end;
    }

    // The reader is driven by the context's end record unless filtering or term mode changes that.
    record* conjunction(const qtree_node* node, list l, int mode) {
        const qtree_node* ctx = context(node);
        record* drive = boundaries(l, ctx);
        record* excluded = nullptr;
        // Filtering adds a negated deleted-documents word and the document boundaries, then drives
        // by the document end. run reports that end reader.
        if (node->filter) {
            record* deleted = word(WX7_DELETED);
            deleted->negated = true;
            l.push_back(deleted);
            drive = excluded = boundaries(l, root_of(node));
        }
        // Term mode drives by the first non-negated record in list order. The end record in l is
        // never negated by this code, so the search finds one.
        if (mode == QT_MODE_TERM) drive = *std::find_if(l.begin(), l.end(), [](const record* r) { return !r->negated; });
        const bool document_ends = mode == QT_MODE_DOCUMENT && drive->boundary_of && drive->boundary_of->kind == QT_ROOT;

        // Non-positional records get indices 0..na-1 and positional ones follow, matching the
        // order of a then b. For example, [P1, N1, P2] with N1 non-positional gives N1=0, P1=1,
        // P2=2.
        int na = 0, nb = 0;
        for (record* r : l)
            if (!r->positional) r->index = na++;
        for (record* r : l)
            if (r->positional) r->index = na + nb++;
        std::vector<isr_ptr> a, b;
        for (record* r : l) {
            if (r->positional) {
                b.push_back(std::move(r->reader));
            } else {
                // Only non-positional negated readers are wrapped in isr_not. Positional negation
                // is expressed through the boundary constraints instead.
                a.push_back(r->negated ? isr_not_open(std::move(r->reader)) : std::move(r->reader));
            }
        }
        isrand_markers markers;
        for (const record* r : l) {
            if (r->marker == 1) markers.begbig = r->index;
            if (r->marker == 2) markers.bigend = r->index;
            if (r->is_end && r->boundary_of && r->boundary_of->kind == QT_ROOT) markers.enddoc = r->index;
        }
        std::vector<isrand_constraint> cs;
        for (const record* r : l) {
            if (r->end) tie_to_boundaries(*r, cs);
            for (const record::distance& d : r->distances) {
                // A tie to a record that isn't in this conjunction, or has no index, is an
                // internal error. The index can be stale from an earlier conjunction, hence the
                // search.
                if (d.other->index < 0 || std::find(l.begin(), l.end(), d.other) == l.end())
                    WX7_ABORT(WX7_E_INTERNAL, "qtree_evaluate");
                cs.push_back({r->index, d.other->index, d.d});
            }
        }
        // The result is itself non-positional, so an enclosing conjunction places it in a.
        record* result =
            make(isrand_open(std::move(a), std::move(b), std::move(cs), drive->index, markers), false);
        result->excluded = excluded;
        result->document_ends = document_ends;
        return result;
    }

    // The constraints that keep a record inside (or, negated, out of) the
    // document or field it belongs to.
    static void tie_to_boundaries(const record& r, std::vector<isrand_constraint>& cs) {
        // x is the record, and s and e are its start and end. The first three numbers of each
        // constraint follow the tie form pos(first) - pos(second) <= d.
        const int x = r.index, e = r.end->index, s = r.start->index;
        const bool document = r.start == r.end;
        if (!r.negated) {
            if (document) {
                cs.push_back({e, x, -1, true, false});
            } else {
                cs.push_back({s, x, 0});
                cs.push_back({e, s, -1, true, false});
            }
            // The record lies at or before its end: pos(x) - pos(e) <= 0.
            cs.push_back({x, e, 0});
        } else if (r.positional) {
            if (document) {
                cs.push_back({x, e, 0, true, true, false, true});
            } else {
                cs.push_back({x, s, -1, true, false, false, true});
                cs.push_back({s, e, 0});
            }
            cs.push_back({e, x, -1, false, false, true, false});
        } else {
            // The two ties pin a negated non-positional record to its end record's position.
            cs.push_back({x, e, 0});
            cs.push_back({e, x, 0});
        }
    }

    const qtree_word_opener& open_word_;
    const CTYPE8_VECTORS& chars_;
    const qtree_phrase_opener* open_phrase_;
    std::deque<record> arena_;
};

}  // namespace

// Covers days first..last greedily with blocks of 2^level days, each aligned to its size, level at
// most 15. For example, 5..20 gives " D5_0", " D3_1", " D1_3", " D4_2", " D14_0". A range with
// first > last gives no words.
std::vector<std::string> qtree_date_words(std::uint32_t first, std::uint32_t last) {
    std::vector<std::string> words;
    last = std::min(last, kLastDay);
    for (std::uint32_t s = first; s <= last;) {
        int level = 15;
        while (level > 0 && ((s & ((1u << level) - 1)) != 0 || s + (1u << level) - 1 > last)) --level;
        words.push_back(date_word(s >> level, level));
        s += 1u << level;
    }
    return words;
}

// Returns views into the nodes' text, valid while the tree lives. The result is empty unless every
// non-gap child is a word with text and there are at least two.
std::vector<std::string_view> qtree_phrase_words(const qtree_node* phrase) {
    std::vector<std::string_view> words;
    for (const qtree_node* c = phrase->child; c; c = c->next) {
        if (c->kind == QT_GAP) continue;
        if (c->kind != QT_WORD || c->text.empty()) return {};
        words.push_back(c->text);
    }
    if (words.size() < 2) words.clear();
    return words;
}

isr_ptr qtree_evaluate(const qtree_word_opener& open_word, const CTYPE8_VECTORS& chars, const qtree_node* root,
                       wx7_isr** end_reader, int mode, const qtree_phrase_opener* open_phrase) {
    // The end reader starts out null; run sets it only when an excluding end record exists.
    if (end_reader) *end_reader = nullptr;
    return evaluator(open_word, chars, open_phrase).run(root, end_reader, mode);
}
