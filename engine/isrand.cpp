// The constrained conjunction.
//
// A constraint i -> j (position(i) - position(j) <= d) can only be broken
// by i moving forward, and is repaired by moving j forward to at least
// position(i) - d. So after the driving reader moves, demands propagate
// along the constraints; the reader with the largest demand plus overshoot
// estimate moves first (rare readers, which land far beyond what is asked,
// drag the others forward in big steps). When no demand is left, every
// constraint holds and the driving reader stands on a match.
#include "isrand.h"

#include <algorithm>
#include <limits>

#include "abort.h"
#include "wordhash.h"

namespace {

constexpr int kDerivedMax = 6;
// No two locations of a document without the large-document markers lie further apart.
constexpr std::int32_t kLargeBound = static_cast<std::int32_t>(WX7_BIG_DOCUMENT);

class conjunction_reader : public wx7_isr {
public:
    conjunction_reader(std::vector<isr_ptr> readers, std::vector<isrand_constraint> constraints, int driver,
                       isrand_markers markers)
        : constraints_(std::move(constraints)), driver_(driver), markers_(markers) {
        members_.resize(readers.size());
        for (std::size_t k = 0; k < readers.size(); ++k) members_[k].reader = std::move(readers[k]);
        members_[driver_].required = true;
        for (const isrand_constraint& c : constraints_) {
            members_[c.i].required |= c.i_required;
            members_[c.j].required |= c.j_required;
        }
        for (const member& m : members_) {
            if (m.required && m.reader->at_end()) {
                constraints_.clear();
                set_end();
                return;
            }
        }
        add_derived_constraints();
        add_large_document_bounds();
        for (const isrand_constraint& c : constraints_) members_[c.i].out.push_back(c);
        form_groups();
        for (member& m : members_) m.overshoot = m.reader->at_end() ? 0 : m.reader->loc;
        isr_set_text(*this, members_[driver_].reader->text);
        loc = 0;
        skip_to(1, ISR_NOLIMIT);
    }

    int close_inputs() override {
        int result = 0;
        for (member& m : members_)
            if (isr_close(std::move(m.reader)) < 0) result = -1;
        return result;
    }

    int skip_to(std::uint32_t target, std::uint32_t limit) override {
        if (at_end() || (!unverified_ && loc >= target)) return 1;
        wx7_isr& drv = *members_[driver_].reader;
        if (drv.skip_to(target, limit) == 0) return give_up();
        if (drv.at_end()) return end();
        if (unverified_) {
            // A search that gave up at the limit left demands half done:
            // check every constraint again.
            work_.clear();
            for (member& m : members_) {
                m.demand_cur = m.demand_prev = 0;
                m.queued = false;
            }
            for (std::size_t k = 0; k < members_.size(); ++k) propagate(k);
        } else if (members_[driver_].group >= 0) {
            if (const int rc = settle(members_[driver_].group, limit); rc <= 0) return rc == 0 ? end() : give_up();
        } else {
            propagate(driver_);
        }
        unverified_ = false;
        while (!work_.empty()) {
            const std::size_t k = take_first();
            member& m = members_[k];
            if (!move(m)) return end();
            if (static_cast<int>(k) == driver_ && drv.loc > limit) return give_up();
            if (m.group >= 0) {
                if (const int rc = settle(m.group, limit); rc <= 0) return rc == 0 ? end() : give_up();
            } else {
                propagate(k);
            }
        }
        loc = drv.loc;
        return 1;
    }

    void next() override {
        if (at_end()) return;
        // An unverified position has not been looked at yet: it may match.
        skip_to(unverified_ ? loc : loc + 1, ISR_NOLIMIT);
    }

private:
    struct member {
        isr_ptr reader;
        std::vector<isrand_constraint> out;  // the constraints with this reader as i
        std::uint64_t demand_cur = 0;
        std::uint64_t demand_prev = 0;
        std::uint32_t overshoot = 0;
        bool required = false;
        bool queued = false;
        int group = -1;            // the group of readers held at fixed distances this one belongs to
        std::int64_t offset = 0;  // position - offset is the same for every reader of the group

        std::uint64_t key() const { return std::max(demand_cur, demand_prev) + overshoot; }
    };

    // Position of a reader; -1 when the constraint no longer applies to it.
    static std::int64_t position(const member& m, bool prev) {
        if (prev) return m.reader->prev_location();
        return m.reader->at_end() ? -1 : m.reader->loc;
    }

    // The reader with the largest demand plus overshoot leaves the work list.
    std::size_t take_first() {
        std::size_t best = 0;
        for (std::size_t w = 1; w < work_.size(); ++w)
            if (members_[work_[w]].key() > members_[work_[best]].key()) best = w;
        const std::size_t k = work_[best];
        work_[best] = work_.back();
        work_.pop_back();
        members_[k].queued = false;
        return k;
    }

    int end() {
        set_end();
        return 1;
    }

    int give_up() {
        unverified_ = true;
        loc = members_[driver_].reader->loc;
        if (at_end()) set_end();
        return 0;
    }

    void propagate(std::size_t k) {
        const member& mi = members_[k];
        const std::int64_t current = position(mi, false);
        std::int64_t previous = -2;  // read once, when a constraint needs it
        for (const isrand_constraint& c : mi.out) {
            if (c.i_prev && previous == -2) previous = position(mi, true);
            const std::int64_t pi = c.i_prev ? previous : current;
            if (pi < 0) continue;  // i is exhausted: the constraint holds
            if (c.outside_large && in_large_document(static_cast<std::uint32_t>(pi))) continue;
            member& j = members_[c.j];
            if (!c.j_prev && j.reader->at_end()) continue;
            const std::int64_t bound = pi - c.d;
            if (position(j, c.j_prev) >= bound) continue;
            std::uint64_t& demand = c.j_prev ? j.demand_prev : j.demand_cur;
            const std::uint64_t wanted = static_cast<std::uint64_t>(std::max<std::int64_t>(bound, 1));
            if (wanted <= demand) continue;
            demand = wanted;
            if (!j.queued) {
                j.queued = true;
                work_.push_back(static_cast<std::size_t>(c.j));
            }
        }
    }

    static void skip(wx7_isr& r, std::uint64_t demand) {
        const std::uint32_t target = static_cast<std::uint32_t>(std::min<std::uint64_t>(demand, ISR_END));
        if (r.skip_to(target, target) == 0) r.skip_to(target, ISR_NOLIMIT);
    }

    // Moves a reader to meet its demands; false when the conjunction can
    // have no further match.
    bool move(member& m) {
        wx7_isr& r = *m.reader;
        const std::uint64_t demand = std::max(m.demand_cur, m.demand_prev);
        std::uint32_t actual = 0;
        if (m.demand_cur) {
            skip(r, m.demand_cur);
            actual = r.loc;
        }
        if (m.demand_prev && r.prev_location() < m.demand_prev) {
            skip(r, m.demand_prev);
            r.next();
            actual = r.prev_location();
            // An exhausted reader's previous location never grows again.
            if (actual < m.demand_prev) return false;
        }
        m.demand_cur = m.demand_prev = 0;
        if (r.at_end()) return !m.required;
        m.overshoot = (7u * m.overshoot + actual - static_cast<std::uint32_t>(demand)) / 8u;
        return true;
    }

    // Readers that the constraints hold at fixed distances from each other
    // (i - j <= d and j - i <= -d, as the words of a phrase) move as one:
    // each lagging reader is skipped straight to where the one standing
    // furthest on puts it, until all agree. Every such move is one the
    // demands would force, so the conjunction stands where it would have,
    // without a round of propagation per move.
    void form_groups() {
        const auto tight = [&](const isrand_constraint& c) {
            return !c.i_prev && !c.j_prev && !c.outside_large && c.i != c.j && members_[c.i].required &&
                   members_[c.j].required;
        };
        for (const isrand_constraint& a : constraints_) {
            if (!tight(a)) continue;
            for (const isrand_constraint& b : constraints_) {
                if (!tight(b) || b.i != a.j || b.j != a.i || std::int64_t{a.d} + b.d != 0) continue;
                join(a.i, a.j, -std::int64_t{a.d});
            }
        }
    }

    // Places i and j in one group, j at position(i) + distance. A reader
    // already placed stays where it is: groups are not merged, and a
    // constraint that contradicts the places is left to the demands.
    void join(int i, int j, std::int64_t distance) {
        member& mi = members_[i];
        member& mj = members_[j];
        if (mi.group < 0 && mj.group >= 0) {
            place(i, mj.group, mj.offset - distance);
            return;
        }
        if (mi.group < 0) {
            groups_.emplace_back();
            place(i, static_cast<int>(groups_.size()) - 1, 0);
        }
        if (mj.group < 0) place(j, mi.group, mi.offset + distance);
    }

    void place(int k, int g, std::int64_t offset) {
        members_[k].group = g;
        members_[k].offset = offset;
        groups_[static_cast<std::size_t>(g)].push_back(static_cast<std::size_t>(k));
    }

    // Brings the readers of a group into agreement, then passes their
    // demands on: 1, 0 when the conjunction has no further match, -1 when
    // the driving reader passed the limit. Demands a reader of the group
    // still has stay queued; they are met or pass on as usual. Out of line,
    // so that the loop of a conjunction without groups stays as compact.
    [[gnu::noinline]] int settle(int g, std::uint32_t limit) {
        const std::vector<std::size_t>& group = groups_[static_cast<std::size_t>(g)];
        std::int64_t base = std::numeric_limits<std::int64_t>::min();
        for (std::size_t k : group) base = std::max(base, members_[k].reader->loc - members_[k].offset);
        for (bool agree = false; !agree;) {
            agree = true;
            for (std::size_t k : group) {
                wx7_isr& r = *members_[k].reader;
                const std::int64_t wanted = base + members_[k].offset;
                if (r.loc >= wanted) continue;
                skip(r, static_cast<std::uint64_t>(std::max<std::int64_t>(wanted, 1)));
                if (r.at_end()) return 0;
                if (static_cast<int>(k) == driver_ && r.loc > limit) return -1;
                if (r.loc > wanted) {
                    base = r.loc - members_[k].offset;
                    agree = false;
                }
            }
        }
        for (std::size_t k : group) propagate(k);
        return 1;
    }

    // Constraints implied through a required reader k: i -> k (d1) and
    // k -> j (d2) on the same side of k give i -> j (d1 + d2). A few of them,
    // from the rarer reader (standing further on) to the more frequent one,
    // let a rare reader drag a frequent one forward without the middle man.
    void add_derived_constraints() {
        struct candidate {
            isrand_constraint c;
            std::int64_t rarity;
        };
        std::vector<candidate> found;
        for (const isrand_constraint& a : constraints_) {
            if (!members_[a.j].required) continue;
            for (const isrand_constraint& b : constraints_) {
                if (b.i != a.j || b.i_prev != a.j_prev || b.j == a.i) continue;
                const std::int64_t d = std::int64_t{a.d} + b.d;
                if (d < INT32_MIN || d > INT32_MAX) continue;
                const bool stronger_exists = std::any_of(constraints_.begin(), constraints_.end(), [&](const auto& e) {
                    return e.i == a.i && e.j == b.j && e.i_prev == a.i_prev && e.j_prev == b.j_prev && e.d <= d + 2;
                });
                if (stronger_exists) continue;
                isrand_constraint c{a.i, b.j, static_cast<std::int32_t>(d), a.i_prev, b.j_prev, false, false};
                found.push_back({c, first_location(a.i) - first_location(b.j)});
            }
        }
        std::stable_sort(found.begin(), found.end(),
                         [](const candidate& x, const candidate& y) { return x.rarity > y.rarity; });
        for (std::size_t n = 0; n < found.size() && n < kDerivedMax; ++n) constraints_.push_back(found[n].c);
    }

    // Readers tied to the end of the document lie within 16384 locations of
    // each other in every shorter document: bounds between every such pair
    // that has no tighter one, applied while the pushing reader stands
    // outside a large document.
    void add_large_document_bounds() {
        if (markers_.begbig < 0 || markers_.bigend < 0 || markers_.enddoc < 0) return;
        std::vector<int> tied;
        for (const isrand_constraint& c : constraints_)
            if (c.j == markers_.enddoc && c.d <= 0 && !c.i_prev && !c.j_prev && members_[c.i].required &&
                c.i != markers_.enddoc && std::find(tied.begin(), tied.end(), c.i) == tied.end())
                tied.push_back(c.i);
        // Without a single large document the bounds hold everywhere.
        const bool any_large = !members_[markers_.begbig].reader->at_end();
        std::vector<isrand_constraint> bounds;
        for (int x : tied) {
            for (int y : tied) {
                if (x == y) continue;
                const bool bounded = std::any_of(constraints_.begin(), constraints_.end(), [&](const auto& c) {
                    return c.i == x && c.j == y && !c.i_prev && !c.j_prev && c.d <= kLargeBound;
                });
                if (!bounded) bounds.push_back({x, y, kLargeBound, false, false, false, false, any_large});
            }
        }
        constraints_.insert(constraints_.end(), bounds.begin(), bounds.end());
    }

    // Whether a location lies in a document that carries the large-document
    // markers. The marker pairs are read in order as far as asked, and the
    // ranges passed are kept, since the readers ask in no particular order.
    bool in_large_document(std::uint32_t location) {
        wx7_isr& begins = *members_[markers_.begbig].reader;
        wx7_isr& ends = *members_[markers_.bigend].reader;
        while (!ends.at_end() && ends.loc < location) {
            if (!begins.at_end()) large_.push_back({begins.loc, ends.loc});
            begins.next();
            ends.next();
        }
        if (!ends.at_end() && !begins.at_end() && begins.loc <= location) return true;
        auto after = std::upper_bound(large_.begin(), large_.end(), location,
                                      [](std::uint32_t l, const auto& range) { return l < range.first; });
        return after != large_.begin() && location <= (after - 1)->second;
    }

    std::int64_t first_location(int k) const {
        const wx7_isr& r = *members_[k].reader;
        return r.at_end() ? std::int64_t{ISR_END} : r.loc;
    }

    std::vector<member> members_;
    std::vector<isrand_constraint> constraints_;
    int driver_;
    isrand_markers markers_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> large_;  // large documents passed
    bool unverified_ = true;
    std::vector<std::size_t> work_;  // readers with a demand
    std::vector<std::vector<std::size_t>> groups_;
};

}  // namespace

isr_ptr isrand_open(std::vector<isr_ptr> a, std::vector<isr_ptr> b, std::vector<isrand_constraint> constraints,
                    int driver, isrand_markers markers) {
    const int na = static_cast<int>(a.size());
    const int n = na + static_cast<int>(b.size());
    if (driver < 0 || driver >= n) WX7_ABORT(WX7_E_INTERNAL, "isrand_open");
    for (const isrand_constraint& c : constraints) {
        if (c.i < 0 || c.i >= n || c.j < 0 || c.j >= n) WX7_ABORT(WX7_E_INTERNAL, "isrand_open");
        if ((c.i_prev && c.i < na) || (c.j_prev && c.j < na)) WX7_ABORT(WX7_E_INTERNAL, "isrand_open");
    }
    std::vector<isr_ptr> readers = std::move(a);
    for (isr_ptr& r : b) readers.push_back(std::move(r));
    for (const isr_ptr& r : readers)
        if (!r) WX7_ABORT(WX7_E_INTERNAL, "isrand_open");
    for (int m : {markers.begbig, markers.bigend, markers.enddoc})
        if (m >= n || (m >= 0 && m < na)) WX7_ABORT(WX7_E_INTERNAL, "isrand_open");
    return std::make_unique<conjunction_reader>(std::move(readers), std::move(constraints), driver, markers);
}
