// Evaluation walks the periods of an atom day by day. Days outside the
// window asked for are cut from every result, so items whose days do not
// depend on their position (no selector) are only walked inside the window,
// and periods wholly outside it are skipped; results are the same as a walk
// over the whole of every period.
#include "base/conf/calendar_eval.h"

#include <algorithm>
#include <cstdlib>

#include "base/conf/calendar_date.h"
#include "base/conf/calendar_walk.h"
#include "base/conf/expr_scanner.h"

using namespace caldate;

namespace {

const long long kNoDate = 2147483647;

// Packed dates, both ends included. Neither has to be a real date, so code that steps from an end
// or turns it into a day number first tests it or goes through ordCeil and ordFloor.
struct Window {
    long long lo;
    long long hi;
};

// Builds an ascending set by appending.
struct SetBuilder {
    // tail points at the link to fill next, so appending needs no walk. It starts out pointing
    // into the object itself, so a builder must not be copied. Values must be added in ascending
    // order, as nothing here sorts them.
    listSetCell *head = nullptr;
    listSetCell **tail = &head;
    bool add(long long v) {
        listSetCell *cell = listSetAlloc(v);
        if (cell == nullptr) return false;
        *tail = cell;
        tail = &cell->next;
        return true;
    }
    // Drops the partial set and returns null, so that a caller can return the result directly.
    listSetCell *fail() {
        listSetFree(head);
        head = nullptr;
        tail = &head;
        return nullptr;
    }
};

bool isRealDate(long long packed) {
    Ymd d = unpack(packed);
    return d.m >= 0 && d.m <= 11 && d.d >= 1 && d.d <= monthLength(d.y, d.m);
}

// Positions first, first + step, ... for as long as step * (last - i) >= 0,
// visiting only those within [lo, hi]. A step of 0 takes the first position
// once.
template <typename F>
void forEachPosition(long long first, long long last, long long step, long long lo, long long hi, F visit) {
    if (step == 0) {
        if (first >= lo && first <= hi) visit(first);
        return;
    }
    if (step > 0) {
        long long i = first;
        // Moves i up to the first position at or above lo without leaving the step's grid: first
        // 1, step 3 and lo 6 give 1 + 7 / 3 * 3 = 7, as in 1, 4, 7.
        if (i < lo) i += (lo - i + step - 1) / step * step;
        for (long long top = std::min(last, hi); i <= top; i += step) visit(i);
    } else {
        long long s = -step;
        long long i = first;
        // The same going down: first 10, step -3 and hi 6 give 10 - 6 / 3 * 3 = 4, as in 10, 7, 4.
        if (i > hi) i -= (i - hi + s - 1) / s * s;
        for (long long bottom = std::max(last, lo); i >= bottom; i -= s) visit(i);
    }
}

// Normalises a selector against a count n: negative ends count from the end
// and last is at most n. Without a selector (n, 0, 1).
void setIndex(const indexData *sel, long long n, long long *first, long long *last, long long *step) {
    // For n of 1 or more these values visit nothing in forEachPosition, so a caller that wants a
    // missing selector to mean everything must handle it beforehand.
    if (sel == nullptr) {
        *first = n;
        *last = 0;
        *step = 1;
        return;
    }
    *first = sel->first < 0 ? n + sel->first + 1 : sel->first;
    *last = sel->last < 0 ? n + sel->last + 1 : sel->last;
    *step = sel->step;
    // With n = 30, -3 to -1 has become 28 to 30 here. Only last is cut; a first outside 1 to n
    // passes through, and the limits that callers give forEachPosition drop such positions.
    if (*last > n) *last = n;
}

// The cell comes zeroed, so next is null, which BoundChain relies on to find the end. Null with
// calerrno 7 when memory runs out; add takes that as an empty chain.
calBound *allocBound(int kind, long long start, long long end) {
    auto *b = static_cast<calBound *>(calloc(1, sizeof(calBound)));
    if (b == nullptr) {
        calerrno = 7;
        return nullptr;
    }
    // Dates are computed in 64 bits, while the bound stores ints; limiting them first keeps a far
    // year from wrapping.
    auto clamp = [](long long v) { return static_cast<int>(std::max(-kNoDate, std::min(kNoDate, v))); };
    b->kind = kind;
    b->start = clamp(start);
    b->end = clamp(end);
    return b;
}

// Appends chains in order without walking what is already there.
struct BoundChain {
    calBound *head = nullptr;
    calBound **tail = &head;
    // more may be one cell, a whole chain or null. tail ends on the last null link, and the cells
    // then belong to the chain, which freeBounds releases.
    void add(calBound *more) {
        *tail = more;
        while (*tail != nullptr) tail = &(*tail)->next;
    }
};

void freeBounds(calBound *b) {
    while (b != nullptr) {
        calBound *next = b->next;
        free(b);
        b = next;
    }
}

// Every walked date from start while it is at most end (and at least from
// the window's low end when that is a real date), kept when keep(date) holds.
template <typename F>
listSetCell *walkDays(long long start, long long end, const Window *win, F keep) {
    SetBuilder out;
    if (end < start) return nullptr;
    Ymd d = unpack(start);
    if (win != nullptr) {
        // Jumping ahead is allowed because keep looks at the date alone, not at its position. An
        // unreal low end is not jumped to, as the walk would offer it to keep as a day of its own.
        if (win->lo > start && isRealDate(win->lo)) d = unpack(win->lo);
        end = std::min(end, win->hi);
    }
    // p is 64 bits wide, so the loop also ends when end is 2147483647.
    for (long long p = pack(d); p <= end; forward(d, 1), p = pack(d))
        if (keep(d) && !out.add(p)) return out.fail();
    return out.head;
}

// The full set from which CAL_NOT subtracts. from is in it even when it is no real date.
listSetCell *daysOf(long long from, long long to) {
    return walkDays(from, to, nullptr, [](const Ymd &) { return true; });
}

// Positions of a selector over n candidates that also lie in [lo, hi], in
// ascending order of the dates they stand for.
template <typename F>
listSetCell *selectPositions(const indexData *sel, long long n, long long lo, long long hi, F dateAt) {
    long long first = 0, last = 0, step = 0;
    setIndex(sel, n, &first, &last, &step);
    // Keeps dateAt within the candidates 1 to n, whatever window limits the caller worked out.
    lo = std::max(lo, 1LL);
    hi = std::min(hi, n);
    long long span = hi >= lo ? hi - lo + 1 : 0;
    if (span == 0) return nullptr;
    // A selector visits a position at most once, so span places are enough. Null for lack of
    // memory looks the same to callers as an empty selection.
    auto *chosen = static_cast<long long *>(malloc(sizeof(long long) * static_cast<size_t>(span)));
    if (chosen == nullptr) return nullptr;
    long long k = 0;
    forEachPosition(first, last, step, lo, hi, [&](long long pos) {
        if (k < span) chosen[k++] = dateAt(pos);
    });
    // A negative step visits the dates from late to early, but SetBuilder needs them ascending.
    std::sort(chosen, chosen + k);
    SetBuilder out;
    for (long long j = 0; j < k; ++j)
        if (!out.add(chosen[j])) {
            out.fail();
            break;
        }
    free(chosen);
    return out.head;
}

// The selector's days among the days of [start, end]; only those in the
// window are made.
listSetCell *selectDays(const indexData *sel, long long start, long long end, const Window &win) {
    DateWalk walk(start, end);
    // The window becomes a range of positions, one wider at each end. The selector still counts
    // over the whole of [start, end], and getCalDays cuts any surplus day.
    const long long lo = walk.position(ordCeil(unpack(win.lo))) - 1;
    const long long hi = walk.position(ordFloor(unpack(win.hi))) + 1;
    listSetCell *set =
        selectPositions(sel, walk.count, lo, hi, [&](long long pos) { return pack(walk.date(pos)); });
    // The limits come from real dates, so they can pass over an unreal start that lies in the
    // window. When lo is above 1, position 1 was not visited, so the selector is tried on it
    // alone.
    if (!walk.headReal) {  // the start itself is position 1
        long long first = 0, last = 0, step = 0;
        setIndex(sel, walk.count, &first, &last, &step);
        bool picked = false;
        forEachPosition(first, last, step, 1, 1, [&](long long) { picked = true; });
        if (picked && lo > 1) set = listSetUnion(set, listSetAlloc(start));
    }
    return set;
}

// The selector's days among the dates of [start, end] that fall on weekday
// k (the start counts when the weekday formula gives k for it).
listSetCell *selectWeekdays(const indexData *sel, int k, long long start, long long end, const Window &win) {
    DateWalk walk(start, end);
    if (walk.count == 0) return nullptr;
    const long long headCount = !walk.headReal && weekday(walk.head) == k ? 1 : 0;
    const long long realCount = walk.headReal ? walk.count : walk.count - 1;
    // The first day on weekday k from walk.first on: if that is a Thursday (4) and k is Monday
    // (1), (1 - 4 + 7) % 7 = 4 days later.
    const long long firstK = walk.first + (k - ordWeekday(walk.first) + 7) % 7;
    const long long lastOrd = walk.first + realCount - 1;
    // An unreal start counts as the first candidate, then one comes every 7 days: firstK 10 and
    // lastOrd 31 give 21 / 7 + 1 = 4 of them, 10, 17, 24 and 31.
    const long long n = headCount + (realCount > 0 && firstK <= lastOrd ? (lastOrd - firstK) / 7 + 1 : 0);
    auto dateAt = [&](long long pos) {
        if (pos <= headCount) return pack(walk.head);
        return pack(fromOrdinal(firstK + 7 * (pos - 1 - headCount)));
    };
    // Day o on weekday k has position 1 + headCount + (o - firstK) / 7. The low limit is rounded
    // down and the high one carries an extra 1, so no day of the window is missed; getCalDays cuts
    // the surplus.
    long long lo = 1 + headCount + floorDiv(ordCeil(unpack(win.lo)) - firstK - 6, 7);
    long long hi = 1 + headCount + floorDiv(ordFloor(unpack(win.hi)) - firstK, 7) + 1;
    listSetCell *set = selectPositions(sel, n, lo, hi, dateAt);
    // The limits can leave out the unreal start, which has no day number, so position 1 is looked
    // at separately.
    if (headCount == 1 && lo > 1) set = listSetUnion(set, selectPositions(sel, n, 1, 1, dateAt));
    return set;
}

// The selector's days among a set of days; consumes the set.
listSetCell *selectIndexDays(const indexData *sel, listSetCell *days) {
    const long long n = listSetNumEle(days);
    // The array gives selectPositions access by position, which a list cannot. At least one place
    // is requested, since malloc may return null for size 0 and that would read as a failure.
    auto *all = static_cast<long long *>(malloc(sizeof(long long) * static_cast<size_t>(n > 0 ? n : 1)));
    listSetCell *set = nullptr;
    if (all != nullptr) {
        long long i = 0;
        for (listSetCell *c = days; c != nullptr; c = c->next) all[i++] = c->elem;
        set = selectPositions(sel, n, 1, n, [all](long long pos) { return all[pos - 1]; });
    }
    free(all);
    listSetFree(days);
    return set;
}

// Weekdays (0-6), all days (9) and another calendar's days (11) can take a selector, which counts
// from start. Kinds 7 and 8 use range as plain limits instead and give no days without one.
listSetCell *getDays(long long start, long long end, const dayData *item, const Window &win) {
    if (end < start) return nullptr;
    const indexData *r = item->range;
    const int kind = item->kind;
    if (kind >= 0 && kind <= 6) {
        auto isKind = [kind](const Ymd &d) { return weekday(d) == kind; };
        if (r == nullptr) return walkDays(start, end, &win, isKind);
        return selectWeekdays(r, kind, start, end, win);
    }
    switch (kind) {
        case 7:
            return walkDays(start, end, &win,
                            [r](const Ymd &d) { return r != nullptr && d.d >= r->first && d.d <= r->last; });
        case 8:
            return walkDays(start, end, &win, [r](const Ymd &d) {
                int w = weekday(d);
                // The limits count from 1 with Sunday first, while weekday starts at 0: 2 to 6
                // keeps 1 to 5, Monday to Friday.
                return r != nullptr && w >= r->first - 1 && w <= r->last - 1;
            });
        case 9:
            if (r == nullptr) return walkDays(start, end, &win, [](const Ymd &) { return true; });
            return selectDays(r, start, end, win);
        case 10:
            return walkDays(start, end, &win, [](const Ymd &) { return true; });
        case 11: {
            if (item->calendar == nullptr) return nullptr;
            // Evaluated over the whole period, not just the window, because a selector counts the
            // other calendar's days from the period's start.
            listSetCell *days =
                getCalDays(static_cast<int>(start), static_cast<int>(end), item->calendar->expr);
            return r == nullptr ? days : selectIndexDays(r, days);
        }
        default:
            return nullptr;
    }
}

// Fiscal year y starts in y - 1: with FY_MONTH 7, 2009 runs from 20080701 to 20090631, 1 August
// 2008 to 31 July 2009. An FY_MONTH outside 1-11 gives the calendar year.
calBound *yearBound(int kind, long long y, bool fiscal) {
    int fm = FY_MONTH;
    if (!fiscal || fm <= 0 || fm > 11) return allocBound(kind, pack(Ymd{y, 0, 1}), pack(Ymd{y, 11, 31}));
    return allocBound(kind, pack(Ymd{y - 1, fm, 1}), pack(Ymd{y, fm - 1, monthLength(y, fm - 1)}));
}

// The periods of the year items within [from, to].
calBound *getRange(int from, int to, const yearData *items) {
    BoundChain out;
    const long long fromYear = unpack(from).y, toYear = unpack(to).y;
    for (const yearData *y = items; y != nullptr; y = y->next) {
        if (y->kind == 5) {
            if (y->range == nullptr) continue;
            // Only the end is cut to the window. The start stays as given, since selectors count
            // from it.
            long long start = y->range->first, end = std::min<long long>(y->range->last, to);
            if (start <= end) out.add(allocBound(5, start, end));
        } else if (y->kind == 3 || y->kind == 4) {
            // One year more than to's is needed because fiscal year toYear + 1 can begin within
            // toYear. For calendar years the extra period adds no days.
            for (long long year = fromYear; year <= toYear + 1; ++year)
                out.add(yearBound(y->kind, year, y->kind == 4));
        } else if (y->kind == 1 || y->kind == 2) {
            // Years before from's year end before the window.
            long long first = 0, last = 0, step = 0;
            // The positions are the year numbers themselves, and negative ends count back from
            // toYear + 1. For 2007 to 2011 in steps of 2 and a window from 2008 to 2009, only 2009
            // is made.
            setIndex(y->range, toYear + 1, &first, &last, &step);
            forEachPosition(first, last, step, fromYear, toYear + 1,
                            [&](long long year) { out.add(yearBound(y->kind, year, y->kind == 1)); });
        }
    }
    return out.head;
}

// Months of P whose index lies in [lo, hi], skipping those outside the window.
calBound *selectYearMonths(const calBound *P, int lo, int hi, const Window &win) {
    BoundChain out;
    Ymd m = monthStart(unpack(P->start));
    // Starts at the window's first month instead of walking there. This changes no result, since
    // months are chosen by their index in the year, not by their position in P.
    if (win.lo > P->start && isRealDate(unpack(win.lo))) m = monthStart(unpack(win.lo));
    const long long end = std::min<long long>(P->end, win.hi);
    while (m.m >= 0 && m.m <= 11 && pack(m) <= end) {
        // Whole months are made even where P begins or ends within one, so day selectors count
        // from the 1st; getAtomDays cuts the days outside P afterwards.
        if (m.m >= lo && m.m <= hi) out.add(allocBound(P->kind, pack(m), pack(monthEnd(m))));
        // From the 1st, a step of the month's length lands on the 1st of the next month.
        forward(m, monthLength(m.y, m.m));
    }
    return out.head;
}

// Numbers months without a break across years: December 2008 is 24107, January 2009 is 24108.
long long monthIndex(long long packed) {
    Ymd d = unpack(packed);
    return d.y * 12 + d.m;
}

// Months lo to hi of P, counted from 1 at P's first month.
calBound *selectRelMonths(const calBound *P, long long lo, long long hi) {
    long long months = evalNumMonths(P->start, P->end);
    if (lo <= 0 || hi <= 0 || hi < lo || lo > months) return nullptr;
    const long long base = monthIndex(P->start);
    auto month = [](long long index) {
        return Ymd{floorDiv(index, 12), static_cast<int>(index - floorDiv(index, 12) * 12), 1};
    };
    // For P from 15 November 2008 to 10 February 2009, month 3 is 24106 + 3 - 1 = 24108, the whole
    // of January 2009. A range that starts within P but runs past it is cut to P's last month.
    Ymd first = month(base + lo - 1);
    Ymd last = month(base + std::min(hi, months) - 1);
    return allocBound(P->kind, pack(first), pack(monthEnd(last)));
}

// Weeks lo to hi of P, Sunday to Saturday: week i holds the date 7 (i - 1)
// days after P's first day.
calBound *selectRelWeeks(const calBound *P, long long lo, long long hi) {
    if (hi < lo || lo < 1 || hi < 1) return nullptr;
    DateWalk walk(P->start, P->start);
    // If P starts on Thursday 1 January 2009, week 1 goes back 4 days to Sunday 28 December and
    // forward 2 to Saturday 3 January. getAtomDays later removes the days before P.
    Ymd a = walk.date(7 * (lo - 1) + 1), b = walk.date(7 * (hi - 1) + 1);
    backward(a, weekday(a));
    forward(b, 6 - weekday(b));
    return allocBound(P->kind, pack(a), pack(b));
}

// Turns each period item into the stretches of P it names, leaving out most that cannot meet the
// window. Stretches may overlap or come in descending order, as getAtomDays unites their days.
calBound *getPeriod(const calBound *P, const periodData *items, const Window &win) {
    BoundChain out;
    // The number of months that relative months and three-month blocks count over: those P touches
    // when it is an explicit range, otherwise 12.
    const long long n = P->kind == 5 ? evalNumMonths(P->start, P->end) : 12;
    // Relative months and weeks that may meet the window.
    const long long monthLo = monthIndex(win.lo) - monthIndex(P->start),
                    monthHi = monthIndex(win.hi) - monthIndex(P->start) + 2;
    DateWalk walk(P->start, P->start);
    // Week i reaches at most 6 days either side of position 7 (i - 1) + 1. The limits are wide
    // enough for that, so a week that only partly overlaps the window is kept.
    const long long weekLo = floorDiv(walk.position(ordCeil(unpack(win.lo))) - 8, 7),
                    weekHi = floorDiv(walk.position(ordFloor(unpack(win.hi))) + 7, 7) + 1;
    for (const periodData *it = items; it != nullptr; it = it->next) {
        long long first = 0, last = 0, step = 0;
        const int kind = it->kind;
        if (kind >= 0 && kind <= 11) {
            out.add(selectYearMonths(P, kind, kind, win));
        } else if (kind == 14) {
            setIndex(it->range, 12, &first, &last, &step);
            // The selector counts months from 1, while selectYearMonths takes an index from 0,
            // hence m - 1.
            forEachPosition(first, last, step, 1, 12, [&](long long m) {
                out.add(selectYearMonths(P, static_cast<int>(m - 1), static_cast<int>(m - 1), win));
            });
        } else if (kind == 15) {
            out.add(selectYearMonths(P, 0, 11, win));
        } else if (kind == 13 || kind == 12 || kind == 16) {
            long long count = n, lo = monthLo, hi = monthHi;
            if (kind == 12) {
                // Week 53 is the last whose date, 364 days after the first day, can fall within a
                // year.
                count = P->kind == 5 ? evalNumWeeks(P->start, P->end) : 53;
                lo = weekLo;
                hi = weekHi;
            } else if (kind == 16) {
                // Rounds up, so a range of 4 months has 2 blocks, the second of them incomplete.
                count = n >= 1 ? (n - 1) / 3 + 1 : 0;
                lo = floorDiv(monthLo, 3);
                hi = floorDiv(monthHi + 2, 3) + 1;
            }
            // No selector means every week, month or block here, which setIndex would not give.
            if (it->range == nullptr) {
                first = 1;
                last = count;
                step = 1;
            } else {
                setIndex(it->range, count, &first, &last, &step);
            }
            forEachPosition(first, last, step, std::max(lo, 1LL), std::min(hi, count), [&](long long i) {
                // Block i covers months 3i - 2 to 3i: block 2 is months 4 to 6.
                out.add(kind == 12   ? selectRelWeeks(P, i, i)
                        : kind == 13 ? selectRelMonths(P, i, i)
                                     : selectRelMonths(P, 3 * i - 2, 3 * i));
            });
        }
    }
    return out.head;
}

listSetCell *getAtomDays(int from, int to, const calAtom *atom) {
    // Without year items the window itself is the only period, so positions count from from.
    calBound *periods = atom->years == nullptr ? allocBound(3, from, to) : getRange(from, to, atom->years);
    listSetCell *result = nullptr;
    for (const calBound *P = periods; P != nullptr; P = P->next) {
        if (atom->periods == nullptr) {
            // The days may be taken from the whole of P, since getCalDays cuts the result to from
            // and to.
            const Window win{from, to};
            for (const dayData *d = atom->days; d != nullptr; d = d->next)
                result = listSetUnion(result, getDays(P->start, P->end, d, win));
            continue;
        }
        // The part of P inside the window. Periods that miss it are skipped before any months or
        // weeks are built.
        const Window win{std::max<long long>(P->start, from), std::min<long long>(P->end, to)};
        if (win.hi < win.lo) continue;
        calBound *subs = getPeriod(P, atom->periods, win);
        listSetCell *part = nullptr;
        for (const calBound *S = subs; S != nullptr; S = S->next)
            for (const dayData *d = atom->days; d != nullptr; d = d->next)
                part = listSetUnion(part, getDays(S->start, S->end, d, win));
        freeBounds(subs);
        // Months and weeks can stick out of P, so their days are cut to P before they join the
        // result; otherwise they would bring in days of a neighbouring year.
        result = listSetUnion(result, listSetSelect(P->start, P->end, part));
    }
    freeBounds(periods);
    return result;
}

}  // namespace

// The caller frees the list; null means no days. Only the leaves are cut to [from, to], because
// NOT, AND and OR of sets inside it stay inside it.
listSetCell *getCalDays(int from, int to, calExprNode *expr) {
    if (expr == nullptr) return nullptr;
    switch (expr->kind) {
        case CAL_DATES:
            // The list belongs to the expression and is needed again, so a copy is cut.
            return listSetSelect(from, to, listSetDuplicate(static_cast<listSetCell *>(expr->first)));
        case CAL_ATOM:
            if (expr->first == nullptr) return nullptr;
            return listSetSelect(from, to, getAtomDays(from, to, static_cast<calAtom *>(expr->first)));
        case CAL_NOT:
            return listSetSub(daysOf(from, to),
                              getCalDays(from, to, static_cast<calExprNode *>(expr->first)));
        case CAL_AND:
            return listSetIntersect(getCalDays(from, to, static_cast<calExprNode *>(expr->first)),
                                    getCalDays(from, to, static_cast<calExprNode *>(expr->second)));
        case CAL_OR:
            return listSetUnion(getCalDays(from, to, static_cast<calExprNode *>(expr->first)),
                                getCalDays(from, to, static_cast<calExprNode *>(expr->second)));
        default:
            return nullptr;
    }
}

// With a null array only the count is returned. Otherwise the caller frees *array, which is null
// when there are no days or memory runs out; the latter gives 0 with calerrno 7.
int getCalExprOccs(calExprNode *expr, int from, int to, int **array) {
    listSetCell *days = getCalDays(from, to, expr);
    int n = listSetNumEle(days);
    if (array != nullptr) *array = nullptr;
    if (n > 0 && array != nullptr) {
        *array = static_cast<int *>(malloc(sizeof(int) * static_cast<size_t>(n)));
        if (*array == nullptr) {
            calerrno = 7;
            n = 0;
        } else {
            int i = 0;
            for (listSetCell *c = days; c != nullptr; c = c->next) (*array)[i++] = static_cast<int>(c->elem);
        }
    }
    listSetFree(days);
    return n;
}

void setLCNdays(listSetCell *days, int *last, int *current, int *next) {
    const long long today = getToday();
    int l = 0, c = 0, n = static_cast<int>(kNoDate);
    // Relies on ascending days: the last one before today stays in l, and the first one after it
    // ends the search. With 10, 20 and 30 December and today the 25th, last is the 20th, current 0
    // and next the 30th.
    for (; days != nullptr; days = days->next) {
        if (days->elem == today) {
            c = static_cast<int>(today);
        } else if (days->elem > today) {
            n = static_cast<int>(days->elem);
            break;
        } else {
            l = static_cast<int>(days->elem);
        }
    }
    if (last != nullptr) *last = l;
    if (current != nullptr) *current = c;
    if (next != nullptr) *next = n;
}

void calUpdate(calendarRec *cal, int date) {
    // A record with status -1 is left as it is; this function sets only 0 or 1.
    if (cal == nullptr || cal->status == -1) return;
    const long long year = unpack(date).y;
    // date only chooses the years searched: one in 2008 gives 1 January 2007 to 31 December 2010.
    // Which day is last, current or next is judged by getToday in setLCNdays.
    listSetCell *days =
        getCalDays(packClamped(Ymd{year - 1, 0, 1}), packClamped(Ymd{year + 2, 11, 31}), cal->expr);
    int last = 0, current = 0, next = 0;
    setLCNdays(days, &last, &current, &next);
    listSetFree(days);
    cal->lastOcc = last;
    // The record uses 0 for no next day, where setLCNdays gives 2147483647.
    cal->nextOcc = next == kNoDate ? 0 : next;
    cal->status = current != 0 ? 1 : 0;
}
