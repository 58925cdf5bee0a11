// Grammar (tokens as the scanner names them):
//   expr      : atom | "(" dates ")" | "(" expr ")" | "!" expr | expr op expr
//   op        : "&&" | "||"                (equal precedence, to the right;
//                                           "!" takes all that follows)
//   atom      : days | years ":" days | years ":" periods ":" days
//   years     : yearitem | yearitem "," years | "range" "(" date ["," date] ")"
//   yearitem  : "*" | numbers | "yy" yearsel | "fy" yearsel
//   yearsel   : "(" "*" ")" | selector
//   periods   : "*" | numbers | month ranges | "week"/"month"/"quarter" lists
//   days      : "*" | numbers | weekday items | day items ("day" or a
//               calendar name, each with a selector)
//   selector  : nothing | "(" value ")" | "(" value "," value "," value ")"
//   value     : "*" | number | "-" number
//   dates     : date | dates "," date          date: value "/" value "/" value
//   numbers   : range | range "," numbers      range: n | n "-" | n "-" n
// A comma inside a list of numbers always continues that list. "*" or a
// list of numbers followed by ":" (or "*" by ",") starts a year part; in
// the middle of a three-part atom it is a month part.
#include "base/conf/calendar_parse.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/conf/expr_parse.h"
#include "base/conf/expr_scanner.h"
#include "base/runtime/str_util.h"

namespace {

const int kMaxNumbers = EXPR_MAX_DEPTH;  // a list of n ranges needs 2n - 1 stack entries
const int kNameSize = 1024;
const int kStar = 2147483647;

struct NumRange {
    int first;
    int last;
};

struct NumList {
    NumRange r[kMaxNumbers];
    int n = 0;
};

// Objects that a failed parse must release before its tracked memory goes:
// date sets and references to other calendars.
struct Pending {
    void *obj;
    bool isDay;  // dayData of kind 11, else a calExprNode of kind 5
    Pending *next;
};

// A first token the caller has already shifted: "*" or a number.
struct Pre {
    // A tok of -1 means that nothing was shifted ahead, so the rule reads its own first token.
    // Once a Pre has been consumed, loops reset it to Pre() so that later elements are read from
    // the scanner.
    int tok = -1;
    int value = 0;
};

// Walks to the null link at the tail, so items keep the order of the text. The chain may hold
// several items, because one year item can be a whole number list: "*,1990,1991" appends the
// two-item chain for the numbers after the item for "*".
template <typename T>
void append(T **head, T *chain) {
    while (*head != nullptr) head = &(*head)->next;
    *head = chain;
}

bool isWeekday(int t) { return t >= EXPR_MON && t <= EXPR_SUN; }
bool isMonth(int t) { return t >= EXPR_JAN && t <= EXPR_DEC; }

// Records a value error without stopping the parse: the tree is still completed and calCreate
// rejects it because calerrno is set. A later call replaces both the message and the code, so the
// last error found is the one that remains.
void check(int code, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void check(int code, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(yyerr, sizeof(yyerr), fmt, ap);
    va_end(ap);
    calerrno = code;
}

// A number range outside [lo, hi] or reversed: " <what> error <n>" for one
// number (or equal ends), else " <what> error <first-last>".
void checkSpan(const NumRange &r, int lo, int hi, int code, const char *what) {
    if (r.first >= lo && r.last <= hi && r.last >= r.first) return;
    if (r.first == r.last)
        check(code, " %s error <%d>", what, r.last);
    else
        check(code, " %s error <%d-%d>", what, r.first, r.last);
}

void checkYears(const NumRange &r) {
    // Only the lower limit is tested, so an open range such as "1995-", whose end is 2147483647,
    // passes. A reversed range such as 2000-1990 also gets through here, but numberList has
    // already recorded code 5 for it.
    if (r.first < 1900 || r.last < 1900) check(1, "Invalid Year spec %d-%d \n", r.first, r.last);
}

void checkMonths(const NumRange &r) { checkSpan(r, 1, 12, 2, "month"); }
void checkDays(const NumRange &r) { checkSpan(r, 1, 31, 3, "day"); }

// Recursive descent that also keeps count of the entries a shift-reduce stack would hold. A rule
// notes the depth at its start as its mark, each shift adds an entry, and reduce(mark) folds
// everything above the mark into one. The marks therefore decide how much input fits before the
// overflow error, and changing where a rule reduces changes that limit. A method that returns
// false has already set err or memFail, so callers just pass the failure up and leave tracked
// objects where they are.
class CalParse {
public:
    bool calendar(calExprNode **out);
    // Undoes what the tracked memory cannot: date sets go back to their
    // pool and references back to the daemon.
    void releasePending();
    void dropPending();
    const char *err = "syntax error";
    // Separates running out of memory from bad input: calparse then discards the tracked memory
    // and reports code 7 instead of a syntax message.
    bool memFail = false;

private:
    exprParser p;
    Pending *pending = nullptr;

    bool syntax() {
        err = p.overflow ? "yacc stack overflow" : "syntax error";
        return false;
    }
    bool nomem() {
        calerrno = 7;
        memFail = true;
        return false;
    }
    bool shift() { return p.shift() || syntax(); }
    bool push() { return p.push() || syntax(); }
    bool reduce(int mark) { return p.reduce(mark) || syntax(); }
    bool expect(int tok) { return p.peek() == tok ? shift() : syntax(); }
    // A token shifted ahead already occupies the top entry, so the rule that takes it over starts
    // one entry lower.
    int markFor(const Pre &pre) const { return pre.tok >= 0 ? p.depth - 1 : p.depth; }

    void *alloc(size_t size) { return yyalloc(&calAllocHead, size); }
    indexData *index(int first, int last, int step);
    bool addPending(void *obj, bool isDay);
    // Sets only kind and range. The next link and the other fields rely on the zero-filled memory
    // from yyalloc, which append needs to find the end of a chain.
    template <typename T>
    T *item(int kind, indexData *range) {
        auto *it = static_cast<T *>(alloc(sizeof(T)));
        if (it != nullptr) {
            it->kind = kind;
            it->range = range;
        }
        return it;
    }

    bool expression(const Pre &pre, calExprNode **out);
    bool primary(calExprNode **out);
    bool dateList(int mark, const Pre &pre, listSetCell **set);
    bool date(const Pre &pre, long long *packed);
    bool value(const Pre &pre, int *v);
    bool selector(indexData **out);
    bool selectorRest(int first, indexData **out);
    bool atom(const Pre &pre, calAtom **out);
    bool numberList(const Pre &pre, NumList *list);
    bool yearList(int mark, yearData *first, yearData **out);
    bool yearItem(yearData **out);
    bool yearSelector(int *kind, indexData **range);
    bool rangeSpec(yearData **out);
    // One item per number range, newest first, each range checked.
    template <typename T>
    bool fromNumbers(const NumList &list, int kind, void (*checkRange)(const NumRange &), T **out);
    bool monthRangeList(periodData **out);
    bool relativeList(int word, periodData **out);
    bool daySpec(int mark, dayData **out);
    bool dayStar(int mark, dayData **out);
    bool dayNumbers(int mark, const NumList &list, dayData **out);
    bool weekdayList(dayData **out);
    bool dayItemList(dayData **out);
    dayData *reference(const char *name, bool tooLong);
};

indexData *CalParse::index(int first, int last, int step) {
    auto *r = static_cast<indexData *>(alloc(sizeof(indexData)));
    if (r != nullptr) {
        r->first = first;
        r->last = last;
        r->step = step;
    }
    return r;
}

// The cells are plain malloc memory outside the tracked list, so dropPending has to free them
// after success and failure alike. When this returns false the object is not registered, and the
// caller must release whatever it holds.
bool CalParse::addPending(void *obj, bool isDay) {
    auto *cell = static_cast<Pending *>(malloc(sizeof(Pending)));
    if (cell == nullptr) return false;
    cell->obj = obj;
    cell->isDay = isDay;
    cell->next = pending;
    pending = cell;
    return true;
}

void CalParse::dropPending() {
    while (pending != nullptr) {
        Pending *next = pending->next;
        free(pending);
        pending = next;
    }
}

// Reads the nodes and items themselves, so it must run while the tracked memory still exists. Each
// pointer is cleared after its release so that nothing reached through the object later can
// release it a second time.
void CalParse::releasePending() {
    for (Pending *c = pending; c != nullptr; c = c->next) {
        if (c->isDay) {
            auto *d = static_cast<dayData *>(c->obj);
            if (d->calendar != nullptr && hbd_func[0] != nullptr) hbd_func[0](d->calendar);
            d->calendar = nullptr;
        } else {
            auto *node = static_cast<calExprNode *>(c->obj);
            listSetFree(static_cast<listSetCell *>(node->first));
            node->first = nullptr;
        }
    }
    dropPending();
}

bool CalParse::calendar(calExprNode **out) {
    if (!expression(Pre(), out)) return false;
    // An expression ends at the first token it cannot use, so leftovers such as a stray ")" are
    // caught only here. On failure *out may already point to part of a tree, which calparse does
    // not pass on.
    if (p.peek() != EXPR_END) return syntax();
    return true;
}

// Both operators recurse to the right with equal rank: "mon && tue || wed" becomes AND(mon,
// OR(tue, wed)), and "!mon && tue" becomes NOT(AND(mon, tue)). The left operand and the operator
// stay on the stack while the right side is parsed, so each further operator in a chain costs two
// entries.
bool CalParse::expression(const Pre &pre, calExprNode **out) {
    int mark = markFor(pre);
    calExprNode *left = nullptr;
    if (pre.tok < 0 && p.peek() == '!') {
        if (!shift() || !expression(Pre(), &left)) return false;
        calExprNode *node = getCalExprNode();
        if (node == nullptr) return nomem();
        node->kind = CAL_NOT;
        node->first = left;
        *out = node;
        return reduce(mark);
    }
    // primary has already taken the "*" or number after a "(", so this goes straight to atom,
    // which knows how to continue from it. Calling primary again would look for a fresh first
    // token.
    if (pre.tok >= 0) {
        calAtom *a = nullptr;
        if (!atom(pre, &a)) return false;
        left = getCalExprNode();
        if (left == nullptr) return nomem();
        left->kind = CAL_ATOM;
        left->first = a;
        if (!reduce(mark)) return false;
    } else if (!primary(&left)) {
        return false;
    }
    *out = left;
    int t = p.peek();
    if (t != EXPR_AND && t != EXPR_OR) return true;
    if (!shift()) return false;
    calExprNode *right = nullptr;
    if (!expression(Pre(), &right)) return false;
    calExprNode *node = getCalExprNode();
    if (node == nullptr) return nomem();
    node->kind = t == EXPR_AND ? CAL_AND : CAL_OR;
    node->first = left;
    node->second = right;
    *out = node;
    return reduce(mark);
}

// After "(" either a date list or a nested expression can follow, and both may begin with "*" or a
// number. That token is therefore shifted ahead and the next one decides: "(96/3/15)" has a "/"
// and is a date list, while "(1990:mon)" goes on as an expression with the number handed over in
// pre.
bool CalParse::primary(calExprNode **out) {
    int mark = p.depth;
    if (p.peek() != '(') {
        calAtom *a = nullptr;
        if (!atom(Pre(), &a)) return false;
        calExprNode *node = getCalExprNode();
        if (node == nullptr) return nomem();
        node->kind = CAL_ATOM;
        node->first = a;
        *out = node;
        return reduce(mark);
    }
    if (!shift()) return false;
    Pre pre;
    int t = p.peek();
    if (t == '*' || t == EXPR_NUMBER) {
        pre.tok = t;
        pre.value = t == '*' ? kStar : exprNumber(token);
        if (!shift()) return false;
    }
    // No atom starts with "-", so a leading minus can only be the first value of a date.
    if (t == '-' || (pre.tok >= 0 && p.peek() == '/')) {
        listSetCell *set = nullptr;
        if (!dateList(markFor(pre), pre, &set) || !expect(')')) {
            // The set is not registered as pending yet, so a failure up to this point must free it
            // here, including the case where dates were read but the ")" is absent.
            listSetFree(set);
            return false;
        }
        calExprNode *node = getCalExprNode();
        if (node == nullptr) {
            listSetFree(set);
            return nomem();
        }
        node->kind = CAL_DATES;
        node->first = set;
        *out = node;
        // From here on the pending list answers for the set if the parse fails later. If
        // registration itself fails, the set is freed at once and the node is cleared so that it
        // holds no stale pointer.
        if (!addPending(node, false)) {
            listSetFree(set);
            node->first = nullptr;
            return nomem();
        }
        return reduce(mark);
    }
    if (!expression(pre, out) || !expect(')')) return false;
    return reduce(mark);
}

bool CalParse::dateList(int mark, const Pre &pre, listSetCell **set) {
    Pre first = pre;
    for (;;) {
        long long packed = 0;
        if (!date(first, &packed)) return false;
        first = Pre();
        // A failed insertion leaves the earlier set in *set, where primary can still free it.
        listSetCell *grown = listSetInsert(packed, *set);
        if (grown == nullptr) return nomem();
        *set = grown;
        // Folding after every date keeps the depth constant however long the list is, unlike
        // numberList, which folds its elements at the end.
        if (!reduce(mark)) return false;
        if (p.peek() != ',') return true;
        if (!shift()) return false;
    }
}

// Packs the date with the month counted from 0 and adds 1900 to a year below 100: 96/3/15 gives
// 1996 * 10000 + 2 * 100 + 15 = 19960215. The sum is made in 64 bits because a large year number,
// or "*" as the year, times 10000 exceeds an int. If day and month are both out of range, only the
// day is reported.
bool CalParse::date(const Pre &pre, long long *packed) {
    int mark = markFor(pre);
    int year = 0, month = 0, day = 0;
    if (!value(pre, &year) || !expect('/') || !value(Pre(), &month) || !expect('/') || !value(Pre(), &day))
        return false;
    long long y = year;
    if (y < 100) y += 1900;
    if (day < 1 || day > 31)
        check(3, " day error <%d>", day);
    else if (month < 1 || month > 12)
        check(2, " month error <%d>", month);
    *packed = y * 10000 + static_cast<long long>(month - 1) * 100 + day;
    return reduce(mark);
}

bool CalParse::value(const Pre &pre, int *v) {
    int mark = markFor(pre);
    if (pre.tok >= 0) {
        *v = pre.value;
        return reduce(mark);
    }
    int t = p.peek();
    if (t == '*') {
        *v = kStar;
        if (!shift()) return false;
    } else if (t == EXPR_NUMBER) {
        *v = exprNumber(token);
        if (!shift()) return false;
    } else if (t == '-') {
        if (!shift()) return false;
        if (p.peek() != EXPR_NUMBER) return syntax();
        *v = -exprNumber(token);
        if (!shift()) return false;
    } else {
        return syntax();
    }
    return reduce(mark);
}

bool CalParse::selector(indexData **out) {
    *out = nullptr;
    // The empty alternative still takes a stack entry of its own, so push stands in for the
    // missing parentheses. *out stays null, which tells the item that no selector was given.
    if (p.peek() != '(') return push();
    int mark = p.depth;
    int a = 0;
    if (!shift() || !value(Pre(), &a) || !selectorRest(a, out)) return false;
    return reduce(mark);
}

// The rest of a selector after its first value: ")" or "," value "," value ")".
bool CalParse::selectorRest(int first, indexData **out) {
    // A single value selects just itself: "(-1)" becomes {-1, -1, 1}. The long form needs all
    // three values, so "(1,*,2)" becomes {1, 2147483647, 2} and "(1,5)" is a syntax error.
    // yearSelector shares this part because it has to examine a leading "*" first.
    int last = first, step = 1;
    if (p.peek() != ')' && (!expect(',') || !value(Pre(), &last) || !expect(',') || !value(Pre(), &step)))
        return false;
    if (!expect(')')) return false;
    *out = index(first, last, step);
    return *out != nullptr || nomem();
}

// Turns "3,7-9,12-" into {3, 3}, {7, 9} and {12, 2147483647}. Limits are not checked here, since
// at this point the numbers may still turn out to be years, months or days; fromNumbers applies
// the right check later. Each range is folded to one entry but the commas stay until the final
// reduce.
bool CalParse::numberList(const Pre &pre, NumList *list) {
    int mark = markFor(pre);
    Pre first = pre;
    for (;;) {
        int rmark = markFor(first);
        NumRange r{};
        if (first.tok >= 0) {
            r.first = first.value;
        } else {
            if (p.peek() != EXPR_NUMBER) return syntax();
            r.first = exprNumber(token);
            if (!shift()) return false;
        }
        first = Pre();
        r.last = r.first;
        if (p.peek() == '-') {
            if (!shift()) return false;
            r.last = kStar;
            if (p.peek() == EXPR_NUMBER) {
                r.last = exprNumber(token);
                if (!shift()) return false;
                if (r.last < r.first) check(5, " range error <%d-%d>", r.first, r.last);
            }
        }
        if (!reduce(rmark)) return false;
        // Protects the fixed array. Setting overflow makes syntax() report the stack message, the
        // same as for input that is too deep.
        if (list->n >= kMaxNumbers) {
            p.overflow = true;
            return syntax();
        }
        list->r[list->n++] = r;
        if (p.peek() != ',') break;
        if (!shift()) return false;
        if (p.peek() != EXPR_NUMBER) return syntax();
    }
    return reduce(mark);
}

// The first token does not tell which part it belongs to, so a "*" or number list is read first
// and the following token settles its role. "1995:3" has no second colon, so it means day 3 of
// 1995, while "1995:3:mon" makes the same 3 a month. Every object is tracked as soon as it exists,
// so the early returns need no cleanup.
bool CalParse::atom(const Pre &pre, calAtom **out) {
    int mark = markFor(pre);
    auto *a = static_cast<calAtom *>(alloc(sizeof(calAtom)));
    if (a == nullptr) return nomem();
    *out = a;
    int t = pre.tok >= 0 ? pre.tok : p.peek();
    if (t == '*') {
        if (pre.tok < 0 && !shift()) return false;
        t = p.peek();
        // A "*" counts as a year part only before "," or ":"; otherwise it is the day part and the
        // atom is complete.
        if (t != ',' && t != ':') return dayStar(mark, &a->days) && reduce(mark);
        yearData *y = item<yearData>(3, nullptr);
        if (y == nullptr) return nomem();
        if (!reduce(mark) || !yearList(mark, y, &a->years)) return false;
    } else if (t == EXPR_NUMBER) {
        static_assert(sizeof(NumList) < 4096, "number list on the stack");
        NumList list;
        if (!numberList(pre, &list)) return false;
        // A comma cannot remain at this point because numberList has consumed it, so the colon
        // alone decides between years and days.
        if (p.peek() != ':') return dayNumbers(mark, list, &a->days) && reduce(mark);
        yearData *y = nullptr;
        if (!fromNumbers(list, 2, checkYears, &y)) return false;
        if (!reduce(mark) || !yearList(mark, y, &a->years)) return false;
    } else if (t == EXPR_YY || t == EXPR_FY || t == EXPR_RANGE) {
        if (!yearList(mark, nullptr, &a->years)) return false;
    } else {
        return daySpec(mark, &a->days) && reduce(mark);
    }

    // years ":" then a day part or a period part
    if (!expect(':')) return false;
    // The middle part gets its own mark so that folding it leaves the years and the colon beneath
    // it in place.
    int pmark = p.depth;
    t = p.peek();
    if (t == '*') {
        if (!shift()) return false;
        if (p.peek() != ':') return dayStar(pmark, &a->days) && reduce(mark);
        a->periods = item<periodData>(15, nullptr);
        if (a->periods == nullptr) return nomem();
        if (!reduce(pmark)) return false;
    } else if (t == EXPR_NUMBER) {
        NumList list;
        if (!numberList(Pre(), &list)) return false;
        if (p.peek() != ':') return dayNumbers(pmark, list, &a->days) && reduce(mark);
        if (!fromNumbers(list, 14, checkMonths, &a->periods) || !reduce(pmark)) return false;
    } else if (isMonth(t)) {
        if (!monthRangeList(&a->periods) || !reduce(pmark)) return false;
    } else if (t == EXPR_WEEK || t == EXPR_MONTH || t == EXPR_QUARTER) {
        if (!relativeList(t, &a->periods) || !reduce(pmark)) return false;
    } else {
        return daySpec(pmark, &a->days) && reduce(mark);
    }
    if (!expect(':')) return false;
    return daySpec(p.depth, &a->days) && reduce(mark);
}

// The caller may pass a first item, or a chain of them, that it has already read and folded;
// without a comma after it the list is finished. Otherwise items are read until no comma follows.
// "range(...)" ends the list, so "*,range(96/1/1)" is accepted, but a comma after the closing
// parenthesis is a syntax error in atom.
bool CalParse::yearList(int mark, yearData *first, yearData **out) {
    *out = first;
    if (first != nullptr) {
        if (p.peek() != ',') return reduce(mark);
        if (!shift()) return false;
    }
    for (;;) {
        if (p.peek() == EXPR_RANGE) {
            yearData *y = nullptr;
            if (!rangeSpec(&y)) return false;
            append(out, y);
            break;
        }
        yearData *y = nullptr;
        if (!yearItem(&y)) return false;
        append(out, y);
        if (p.peek() != ',') break;
        if (!shift()) return false;
    }
    return reduce(mark);
}

bool CalParse::yearItem(yearData **out) {
    int mark = p.depth;
    int t = p.peek();
    if (t == '*') {
        if (!shift()) return false;
        *out = item<yearData>(3, nullptr);
        if (*out == nullptr) return nomem();
    } else if (t == EXPR_NUMBER) {
        NumList list;
        if (!numberList(Pre(), &list) || !fromNumbers(list, 2, checkYears, out)) return false;
    } else if (t == EXPR_YY || t == EXPR_FY) {
        int kind = 3;
        indexData *range = nullptr;
        if (!shift() || !yearSelector(&kind, &range)) return false;
        // yearSelector answers in calendar-year kinds: 3 for every year, 2 for a selection. For
        // "fy" these become 4 and 1, so "fy(1995)" gives kind 1 with {1995, 1995, 1} and a bare
        // "fy" gives kind 4.
        if (t == EXPR_FY) kind = kind == 3 ? 4 : 1;
        *out = item<yearData>(kind, range);
        if (*out == nullptr) return nomem();
    } else {
        return syntax();
    }
    return reduce(mark);
}

// "(*)" and no selector at all mean the same: kind 3 and a null range. Anything else gives kind 2,
// and both ends must be at least 1900, so counting from the end, as in "yy(-1)", records code 1
// here although other selectors allow it.
bool CalParse::yearSelector(int *kind, indexData **range) {
    int mark = p.depth;
    *kind = 3;
    *range = nullptr;
    if (p.peek() == '(') {
        if (!shift()) return false;
        int a = 0;
        if (p.peek() == '*') {
            if (!shift()) return false;
            if (p.peek() == ')') return shift() && reduce(mark);
            // The "*" turned out to be the first of several values, so its token is folded into a
            // value, just as value() would have done, before selectorRest continues.
            if (!reduce(p.depth - 1)) return false;
            a = kStar;
        } else if (!value(Pre(), &a)) {
            return false;
        }
        if (!selectorRest(a, range) || !reduce(mark)) return false;
    } else if (!push()) {
        return false;
    }
    if (*range != nullptr) {
        *kind = 2;
        if ((*range)->first < 1900) check(1, "Invalid Year spec %d ", (*range)->first);
        if ((*range)->last < 1900) check(1, "Invalid Year spec %d ", (*range)->last);
    }
    return reduce(mark);
}

// Without a second date the range stays open: "range(96/1/1)" gives {19960001, 2147483647, 0}. The
// arguments are folded above the word "range" first, and then the word together with them.
bool CalParse::rangeSpec(yearData **out) {
    int mark = p.depth;
    if (!shift()) return false;  // "range"
    int smark = p.depth;
    long long first = 0, last = kStar;
    if (!expect('(') || !date(Pre(), &first)) return false;
    if (p.peek() == ',' && (!shift() || !date(Pre(), &last))) return false;
    if (!expect(')') || !reduce(smark)) return false;
    // Dates that do not fit 32 bits lie outside every evaluation window.
    auto clamp = [](long long v) { return static_cast<int>(v > kStar ? kStar : (v < -kStar ? -kStar : v)); };
    indexData *r = index(clamp(first), clamp(last), 0);
    if (r == nullptr) return nomem();
    *out = item<yearData>(5, r);
    if (*out == nullptr) return nomem();
    return reduce(mark);
}

// Each new item goes in front of the previous ones, so the days "1,5-7" give {5, 7, 1} followed by
// {1, 1, 1}. A range that fails its check still becomes an item, because the error is only
// recorded and the parse goes on.
template <typename T>
bool CalParse::fromNumbers(const NumList &list, int kind, void (*checkRange)(const NumRange &), T **out) {
    *out = nullptr;
    for (int i = 0; i < list.n; ++i) {
        const NumRange &r = list.r[i];
        checkRange(r);
        indexData *range = index(r.first, r.last, 1);
        T *it = range != nullptr ? item<T>(kind, range) : nullptr;
        if (it == nullptr) return nomem();
        it->next = *out;
        *out = it;
    }
    return true;
}

// The caller has made sure that the first token is a month. Kinds count months from 0 but the
// stored ranges count from 1: "mar" gives kind 2 with {3, 3, 1}, "mar-may" gives kind 14 with {3,
// 5, 1}, and an open "oct-" runs to December as {10, 12, 1}.
bool CalParse::monthRangeList(periodData **out) {
    int mark = p.depth;
    for (;;) {
        int rmark = p.depth;
        int lo = p.peek() - EXPR_JAN;
        if (!shift()) return false;
        periodData *pd = nullptr;
        if (p.peek() == '-') {
            if (!shift()) return false;
            int hi = 11;
            if (isMonth(p.peek())) {
                hi = p.peek() - EXPR_JAN;
                if (!shift()) return false;
                if (hi < lo) check(2, " month error <%d-%d>", lo, hi);
            }
            indexData *r = index(lo + 1, hi + 1, 1);
            pd = r != nullptr ? item<periodData>(14, r) : nullptr;
        } else {
            indexData *r = index(lo + 1, lo + 1, 1);
            pd = r != nullptr ? item<periodData>(lo, r) : nullptr;
        }
        if (pd == nullptr) return nomem();
        append(out, pd);
        if (!reduce(rmark)) return false;
        if (p.peek() != ',') break;
        if (!shift()) return false;
        if (!isMonth(p.peek())) return syntax();
    }
    return reduce(mark);
}

// All items of the list must repeat the word it began with, since expect(word) refuses any other:
// "week(1),week(-1)" parses, "week,month" does not.
bool CalParse::relativeList(int word, periodData **out) {
    int mark = p.depth;
    const int kind = word == EXPR_WEEK ? 12 : (word == EXPR_MONTH ? 13 : 16);
    for (;;) {
        int imark = p.depth;
        if (!expect(word)) return false;
        indexData *sel = nullptr;
        if (!selector(&sel)) return false;
        periodData *pd = item<periodData>(kind, sel);
        if (pd == nullptr) {
            yyfree(&calAllocHead, sel);
            return nomem();
        }
        append(out, pd);
        if (!reduce(imark)) return false;
        if (p.peek() != ',') break;
        if (!shift()) return false;
    }
    return reduce(mark) && reduce(mark);
}

// One list holds one family of items. Weekdays cannot be mixed with "day" or calendar names, nor
// either of them with numbers, because each list method accepts only its own kind of token after a
// comma.
bool CalParse::daySpec(int mark, dayData **out) {
    int t = p.peek();
    if (t == '*') return shift() && dayStar(mark, out);
    if (t == EXPR_NUMBER) {
        NumList list;
        return numberList(Pre(), &list) && dayNumbers(mark, list, out);
    }
    if (isWeekday(t)) return weekdayList(out) && reduce(mark) && reduce(mark);
    if (t == EXPR_DAY || t == EXPR_NAME) return dayItemList(out) && reduce(mark);
    return syntax();
}

// Expects the "*" to be shifted already, by daySpec or by atom, and covers it with the mark.
bool CalParse::dayStar(int mark, dayData **out) {
    *out = item<dayData>(10, nullptr);
    if (*out == nullptr) return nomem();
    return reduce(mark) && reduce(mark);
}

bool CalParse::dayNumbers(int mark, const NumList &list, dayData **out) {
    return fromNumbers(list, 7, checkDays, out) && reduce(mark) && reduce(mark);
}

// Weekday kinds start at Sunday 0, while stored ranges start at Sunday 1: "tue-thu" gives kind 8
// with {3, 5, 1}, and an open "fri-" runs to Saturday as {6, 7, 1}. A range cannot wrap past
// Saturday, so "fri-sun" records code 3. Only a single weekday takes a selector, as in "mon(1)".
bool CalParse::weekdayList(dayData **out) {
    int mark = p.depth;
    for (;;) {
        int imark = p.depth;
        int lo = (p.peek() - 3) % 7;  // mon 4 ... sat 9 give 1-6, sun 10 gives 0
        if (!shift()) return false;
        dayData *d = nullptr;
        if (p.peek() == '-') {
            if (!shift()) return false;
            int hi = 6;
            if (isWeekday(p.peek())) {
                hi = (p.peek() - 3) % 7;
                if (!shift()) return false;
                if (hi < lo) check(3, " week day error <%d-%d>", lo, hi);
            }
            indexData *r = index(lo + 1, hi + 1, 1);
            d = r != nullptr ? item<dayData>(8, r) : nullptr;
        } else {
            indexData *sel = nullptr;
            if (!selector(&sel)) return false;
            d = item<dayData>(lo, sel);
            if (d == nullptr) yyfree(&calAllocHead, sel);
        }
        if (d == nullptr) return nomem();
        append(out, d);
        if (!reduce(imark)) return false;
        if (p.peek() != ',') break;
        if (!shift()) return false;
        if (!isWeekday(p.peek())) return syntax();
    }
    return reduce(mark);
}

// Each item is linked into the list before its selector is read, and the selector is then written
// directly into the item's range. "day" and calendar names may alternate within one list.
bool CalParse::dayItemList(dayData **out) {
    int mark = p.depth;
    for (;;) {
        int imark = p.depth;
        dayData *d = nullptr;
        if (p.peek() == EXPR_DAY) {
            if (!shift()) return false;
            d = item<dayData>(9, nullptr);
            if (d == nullptr) return nomem();
        } else {
            char name[kNameSize];
            bool tooLong = false;
            // A path too long for the buffer is flagged, not cut: a cut
            // name could find another calendar.
            if (!exprNamePath(p, name, sizeof(name), &tooLong)) return syntax();
            d = reference(name, tooLong);
            if (d == nullptr) return nomem();
        }
        append(out, d);
        if (!reduce(imark)) return false;
        if (!selector(&d->range)) return false;
        if (!reduce(imark)) return false;
        if (p.peek() != ',') break;
        if (!shift()) return false;
        int t = p.peek();
        if (t != EXPR_DAY && t != EXPR_NAME) return syntax();
    }
    return reduce(mark);
}

// Returns null only when memory runs out. An unknown or void calendar still yields an item, with a
// null record and code 4 recorded, so the parse can continue to the end of the text.
dayData *CalParse::reference(const char *name, bool tooLong) {
    auto *d = item<dayData>(11, nullptr);
    if (d == nullptr) return nullptr;
    d->name = static_cast<char *>(alloc(strlen(name) + 1));
    // The item is registered before a record is attached, so a reference taken below is covered
    // from the start. If this step fails, calendar is still null and there is nothing to give
    // back.
    if (d->name == nullptr || !addPending(d, true)) return nullptr;
    strcpy(d->name, name);

    calendarRec *found = nullptr;
    if (!tooLong && hbd_func[1] != nullptr) {
        found = static_cast<calendarRec *>(hbd_func[1](const_cast<char *>(name)));
        // The name is tried as written first, then qualified with the user, then with SYS: for
        // "hol" and user "ann" that is "hol", "hol@ann" and "hol@SYS". The first hit wins and the
        // remaining owners are skipped, as is a null user.
        const char *owners[2] = {userName, "SYS"};
        for (const char *owner : owners) {
            char full[2 * kNameSize] = "";
            if (found != nullptr || owner == nullptr) continue;
            if (snprintfcat(full, sizeof(full), "%s@%s", name, owner) != 0) continue;
            found = static_cast<calendarRec *>(hbd_func[1](full));
        }
    }
    if (found == nullptr || found->status == -1) {
        check(4, "calendar invalid/non-exist <%s>", name);
        return d;
    }
    // The item holds one counted reference of its own, which releasePending returns after a failed
    // parse and freeCalExpr returns when the finished tree is released.
    d->calendar = createCalRef(found);
    return d;
}

}  // namespace

// Returns 0 when the text fits the grammar, even if a value check has set calerrno, so callers
// must test both. Only mode 2 with a result pointer hands the tree over; in other modes the text
// is merely checked and the tree is released again.
int calparse(calExprNode **result, int mode) {
    calnerrs = 0;
    CalParse parse;
    calExprNode *tree = nullptr;
    if (!parse.calendar(&tree)) {
        // Must come before the tracked memory is discarded, since the pending cells point into it.
        parse.releasePending();
        if (parse.memFail) {
            yparseFail(&calAllocHead);
            calerrno = 7;
        } else {
            calerror(parse.err);
            ++calnerrs;
        }
        return 1;
    }
    // The tree now owns its date sets and references, so only the cells are freed. Releasing the
    // objects as well would leave the tree with dead pointers.
    parse.dropPending();
    yparseSucc(&calAllocHead);
    if (mode == 2 && result != nullptr)
        *result = tree;
    else
        freeCalExpr(tree);
    return 0;
}

// Parser input, error state and user are globals, so a calendar lookup that called this function
// during a parse would overwrite them. The user pointer is stored, not copied, and must stay valid
// while reference() builds qualified names.
calExprNode *calCreate(const char *text, const char *user) {
    yybuff = text;
    yylineno = 1;
    calerrno = 0;
    userName = user;
    calExprNode *tree = nullptr;
    // Text can be well formed and still be refused: "32" parses as a day number and leaves code 3.
    // The complete tree is then released here, which also gives back its references to other
    // calendars.
    if (calparse(&tree, 2) != 0 || calerrno != 0) {
        freeCalExpr(tree);
        return nullptr;
    }
    return tree;
}
