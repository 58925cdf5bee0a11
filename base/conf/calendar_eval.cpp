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

struct Window {
    long long lo;
    long long hi;
};

// Builds an ascending set by appending.
struct SetBuilder {
    listSetCell *head = nullptr;
    listSetCell **tail = &head;
    bool add(long long v) {
        listSetCell *cell = listSetAlloc(v);
        if (cell == nullptr) return false;
        *tail = cell;
        tail = &cell->next;
        return true;
    }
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
        if (i < lo) i += (lo - i + step - 1) / step * step;
        for (long long top = std::min(last, hi); i <= top; i += step) visit(i);
    } else {
        long long s = -step;
        long long i = first;
        if (i > hi) i -= (i - hi + s - 1) / s * s;
        for (long long bottom = std::max(last, lo); i >= bottom; i -= s) visit(i);
    }
}

// Normalises a selector against a count n: negative ends count from the end
// and last is at most n. Without a selector (n, 0, 1).
void setIndex(const indexData *sel, long long n, long long *first, long long *last, long long *step) {
    if (sel == nullptr) {
        *first = n;
        *last = 0;
        *step = 1;
        return;
    }
    *first = sel->first < 0 ? n + sel->first + 1 : sel->first;
    *last = sel->last < 0 ? n + sel->last + 1 : sel->last;
    *step = sel->step;
    if (*last > n) *last = n;
}

calBound *allocBound(int kind, long long start, long long end) {
    auto *b = static_cast<calBound *>(calloc(1, sizeof(calBound)));
    if (b == nullptr) {
        calerrno = 7;
        return nullptr;
    }
    auto clamp = [](long long v) { return static_cast<int>(std::max(-kNoDate, std::min(kNoDate, v))); };
    b->kind = kind;
    b->start = clamp(start);
    b->end = clamp(end);
    return b;
}

// Appends a chain to another; returns the (possibly new) head.
calBound *linkWith(calBound *head, calBound *more) {
    if (head == nullptr) return more;
    calBound *t = head;
    while (t->next != nullptr) t = t->next;
    t->next = more;
    return head;
}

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
        if (win->lo > start && isRealDate(win->lo)) d = unpack(win->lo);
        end = std::min(end, win->hi);
    }
    for (long long p = pack(d); p <= end; forward(d, 1), p = pack(d))
        if (keep(d) && !out.add(p)) return out.fail();
    return out.head;
}

listSetCell *daysOf(long long from, long long to) {
    return walkDays(from, to, nullptr, [](const Ymd &) { return true; });
}

// The days at the selector's positions (from 1) among days; consumes days.
listSetCell *selectIndexDays(const indexData *sel, listSetCell *days) {
    int n = listSetNumEle(days);
    if (n == 0) return nullptr;
    auto *all = static_cast<long long *>(malloc(sizeof(long long) * static_cast<size_t>(n)));
    auto *chosen = static_cast<long long *>(malloc(sizeof(long long) * static_cast<size_t>(n)));
    SetBuilder out;
    if (all != nullptr && chosen != nullptr) {
        int i = 0, k = 0;
        for (listSetCell *c = days; c != nullptr; c = c->next) all[i++] = c->elem;
        long long first = 0, last = 0, step = 0;
        setIndex(sel, n, &first, &last, &step);
        forEachPosition(first, last, step, 1, n, [&](long long pos) {
            if (k < n) chosen[k++] = all[pos - 1];
        });
        std::sort(chosen, chosen + k);
        for (int j = 0; j < k; ++j)
            if (!out.add(chosen[j])) {
                out.fail();
                break;
            }
    }
    free(all);
    free(chosen);
    listSetFree(days);
    return out.head;
}

listSetCell *getDays(long long start, long long end, const dayData *item, const Window &win) {
    if (end < start) return nullptr;
    const indexData *r = item->range;
    const int kind = item->kind;
    if (kind >= 0 && kind <= 6) {
        auto isKind = [kind](const Ymd &d) { return weekday(d) == kind; };
        if (r == nullptr) return walkDays(start, end, &win, isKind);
        return selectIndexDays(r, walkDays(start, end, nullptr, isKind));
    }
    switch (kind) {
    case 7:
        return walkDays(start, end, &win, [r](const Ymd &d) { return r != nullptr && d.d >= r->first && d.d <= r->last; });
    case 8:
        return walkDays(start, end, &win, [r](const Ymd &d) {
            int w = weekday(d);
            return r != nullptr && w >= r->first - 1 && w <= r->last - 1;
        });
    case 9:
        if (r == nullptr) return walkDays(start, end, &win, [](const Ymd &) { return true; });
        return selectIndexDays(r, daysOf(start, end));
    case 10:
        return walkDays(start, end, &win, [](const Ymd &) { return true; });
    case 11: {
        if (item->calendar == nullptr) return nullptr;
        listSetCell *days = getCalDays(static_cast<int>(start), static_cast<int>(end), item->calendar->expr);
        return r == nullptr ? days : selectIndexDays(r, days);
    }
    default:
        return nullptr;
    }
}

calBound *yearBound(int kind, long long y, bool fiscal) {
    int fm = FY_MONTH;
    if (!fiscal || fm <= 0 || fm > 11) return allocBound(kind, pack(Ymd{y, 0, 1}), pack(Ymd{y, 11, 31}));
    return allocBound(kind, pack(Ymd{y - 1, fm, 1}), pack(Ymd{y, fm - 1, monthLength(y, fm - 1)}));
}

// The periods of the year items within [from, to].
calBound *getRange(int from, int to, const yearData *items) {
    calBound *out = nullptr;
    const long long fromYear = unpack(from).y, toYear = unpack(to).y;
    for (const yearData *y = items; y != nullptr; y = y->next) {
        if (y->kind == 5) {
            if (y->range == nullptr) continue;
            long long start = y->range->first, end = std::min<long long>(y->range->last, to);
            if (start <= end) out = linkWith(out, allocBound(5, start, end));
        } else if (y->kind == 3 || y->kind == 4) {
            for (long long year = fromYear; year <= toYear + 1; ++year)
                out = linkWith(out, yearBound(y->kind, year, y->kind == 4));
        } else if (y->kind == 1 || y->kind == 2) {
            // Years before from's year end before the window.
            long long first = 0, last = 0, step = 0;
            setIndex(y->range, toYear + 1, &first, &last, &step);
            forEachPosition(first, last, step, fromYear, toYear + 1, [&](long long year) {
                out = linkWith(out, yearBound(y->kind, year, y->kind == 1));
            });
        }
    }
    return out;
}

// Months of P whose index lies in [lo, hi], skipping those outside the window.
calBound *selectYearMonths(const calBound *P, int lo, int hi, const Window &win) {
    calBound *out = nullptr, **tail = &out;
    Ymd m = monthStart(unpack(P->start));
    if (win.lo > P->start && isRealDate(win.lo)) m = monthStart(unpack(win.lo));
    const long long end = std::min<long long>(P->end, win.hi);
    while (m.m >= 0 && m.m <= 11 && pack(m) <= end) {
        if (m.m >= lo && m.m <= hi) {
            calBound *b = allocBound(P->kind, pack(m), pack(monthEnd(m)));
            if (b != nullptr) {
                *tail = b;
                tail = &b->next;
            }
        }
        forward(m, monthLength(m.y, m.m));
    }
    return out;
}

// Months lo to hi of P, counted from 1 at P's first month.
calBound *selectRelMonths(const calBound *P, long long lo, long long hi) {
    long long months = evalNumMonths(P->start, P->end);
    if (lo <= 0 || hi <= 0 || hi < lo || lo > months) return nullptr;
    Ymd s = monthStart(unpack(P->start));
    auto addMonths = [](Ymd d, long long n) {
        long long total = d.m + n;
        d.y += total / 12;
        d.m = static_cast<int>(total % 12);
        return d;
    };
    Ymd first = addMonths(s, lo - 1);
    Ymd last = addMonths(s, std::min(hi, months) - 1);
    return allocBound(P->kind, pack(first), pack(monthEnd(last)));
}

// Weeks lo to hi of P, Sunday to Saturday, counted from P's first day.
calBound *selectRelWeeks(const calBound *P, long long lo, long long hi) {
    if (hi < lo || lo < 1 || hi < 1) return nullptr;
    Ymd a = unpack(P->start), b = unpack(P->start);
    forward(a, 7 * (lo - 1));
    forward(b, 7 * (hi - 1));
    backward(a, weekday(a));
    forward(b, 6 - weekday(b));
    return allocBound(P->kind, pack(a), pack(b));
}

calBound *getPeriod(const calBound *P, const periodData *items, const Window &win) {
    calBound *out = nullptr;
    const long long n = P->kind == 5 ? evalNumMonths(P->start, P->end) : 12;
    for (const periodData *it = items; it != nullptr; it = it->next) {
        long long first = 0, last = 0, step = 0;
        const int kind = it->kind;
        if (kind >= 0 && kind <= 11) {
            out = linkWith(out, selectYearMonths(P, kind, kind, win));
        } else if (kind == 14) {
            setIndex(it->range, 12, &first, &last, &step);
            forEachPosition(first, last, step, 1, 12, [&](long long m) {
                out = linkWith(out, selectYearMonths(P, static_cast<int>(m - 1), static_cast<int>(m - 1), win));
            });
        } else if (kind == 15) {
            out = linkWith(out, selectYearMonths(P, 0, 11, win));
        } else if (kind == 13 || kind == 12 || kind == 16) {
            long long count = n;
            if (kind == 12) count = P->kind == 5 ? evalNumWeeks(P->start, P->end) : 53;
            if (kind == 16) count = n >= 1 ? (n - 1) / 3 + 1 : 0;
            if (it->range == nullptr) {
                first = 1;
                last = count;
                step = 1;
            } else {
                setIndex(it->range, count, &first, &last, &step);
            }
            forEachPosition(first, last, step, 1, count, [&](long long i) {
                calBound *b = kind == 12 ? selectRelWeeks(P, i, i)
                              : kind == 13 ? selectRelMonths(P, i, i)
                                           : selectRelMonths(P, 3 * i - 2, 3 * i);
                out = linkWith(out, b);
            });
        }
    }
    return out;
}

listSetCell *getAtomDays(int from, int to, const calAtom *atom) {
    calBound *periods = atom->years == nullptr ? allocBound(3, from, to) : getRange(from, to, atom->years);
    listSetCell *result = nullptr;
    for (const calBound *P = periods; P != nullptr; P = P->next) {
        if (atom->periods == nullptr) {
            const Window win{from, to};
            for (const dayData *d = atom->days; d != nullptr; d = d->next)
                result = listSetUnion(result, getDays(P->start, P->end, d, win));
            continue;
        }
        const Window win{std::max<long long>(P->start, from), std::min<long long>(P->end, to)};
        if (win.hi < win.lo) continue;
        calBound *subs = getPeriod(P, atom->periods, win);
        listSetCell *part = nullptr;
        for (const calBound *S = subs; S != nullptr; S = S->next)
            for (const dayData *d = atom->days; d != nullptr; d = d->next)
                part = listSetUnion(part, getDays(S->start, S->end, d, win));
        freeBounds(subs);
        result = listSetUnion(result, listSetSelect(P->start, P->end, part));
    }
    freeBounds(periods);
    return result;
}

}  // namespace

listSetCell *getCalDays(int from, int to, calExprNode *expr) {
    if (expr == nullptr) return nullptr;
    switch (expr->kind) {
    case CAL_DATES:
        return listSetSelect(from, to, listSetDuplicate(static_cast<listSetCell *>(expr->first)));
    case CAL_ATOM:
        if (expr->first == nullptr) return nullptr;
        return listSetSelect(from, to, getAtomDays(from, to, static_cast<calAtom *>(expr->first)));
    case CAL_NOT:
        return listSetSub(daysOf(from, to), getCalDays(from, to, static_cast<calExprNode *>(expr->first)));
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
    if (cal == nullptr || cal->status == -1) return;
    const long long year = unpack(date).y;
    listSetCell *days = getCalDays(packClamped(Ymd{year - 1, 0, 1}), packClamped(Ymd{year + 2, 11, 31}), cal->expr);
    int last = 0, current = 0, next = 0;
    setLCNdays(days, &last, &current, &next);
    listSetFree(days);
    cal->lastOcc = last;
    cal->nextOcc = next == kNoDate ? 0 : next;
    cal->status = current != 0 ? 1 : 0;
}
