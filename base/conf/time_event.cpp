// Grammar:
//   event  : spec | spec "%" number unit        unit: nothing | "m" | "h"
//   spec   : name ":" values ":" values | values ":" values
//   name   : NAME | name "@" NAME
//   values : item | item "," values
//   item   : "*" | number | number "-" number
// "*" anywhere in a list makes the whole list "*"; a list keeps its first
// 200 values.
#include "base/conf/time_event.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/conf/expr_parse.h"
#include "base/conf/expr_scanner.h"

namespace {

const int kStar = 2147483647;
const int kNameSize = 1024;

void addValue(timeValueList *list, int v) {
    if (list->count < TIME_EVENT_MAX_VALUES) list->values[list->count++] = v;
}

struct TimParse {
    exprParser p;
    const char *err = "syntax error";
    bool memFail = false;

    bool syntax() {
        err = p.overflow ? "yacc stack overflow" : "syntax error";
        return false;
    }
    bool shift() { return p.shift() || syntax(); }
    bool reduce(int mark) { return p.reduce(mark) || syntax(); }
    bool expect(int tok) { return p.peek() == tok ? shift() : syntax(); }
    bool number(int *v) {
        if (p.peek() != EXPR_NUMBER) return syntax();
        *v = exprNumber(token);
        return shift();
    }

    bool valueList(timeValueList *out);
    bool spec(timeEventSpec **out);
    bool event(timeEventSpec **out);
};

bool TimParse::valueList(timeValueList *out) {
    int mark = p.depth;
    out->count = 0;
    bool star = false;
    for (;;) {
        int imark = p.depth;
        if (p.peek() == '*') {
            if (!shift()) return false;
            star = true;
        } else {
            int first = 0;
            if (!number(&first)) return false;
            if (p.peek() == '-') {
                int last = 0;
                if (!shift() || !number(&last)) return false;
                for (long long v = first; v <= last && out->count < TIME_EVENT_MAX_VALUES; ++v)
                    addValue(out, static_cast<int>(v));
            } else {
                addValue(out, first);
            }
        }
        if (!reduce(imark)) return false;
        if (p.peek() != ',') break;
        if (!shift()) return false;
    }
    if (star) out->count = kStar;
    return reduce(mark);
}

bool TimParse::spec(timeEventSpec **out) {
    int mark = p.depth;
    char name[kNameSize] = "";
    bool named = p.peek() == EXPR_NAME;
    // A path too long for the buffer is an error, not cut: a cut name would
    // tie the event to another calendar.
    bool tooLong = false;
    if (named && (!exprNamePath(p, name, sizeof(name), &tooLong) || tooLong)) return syntax();
    if (named && !expect(':')) return false;
    // The lists are large; they live in the record from the start.
    auto *rec = static_cast<timeEventSpec *>(yyalloc(&timAllocHead, sizeof(timeEventSpec)));
    auto *lists = static_cast<timeValueList *>(yyalloc(&timAllocHead, 2 * sizeof(timeValueList)));
    if (rec == nullptr || lists == nullptr) {
        memFail = true;
        return false;
    }
    if (!valueList(&lists[0]) || !expect(':') || !valueList(&lists[1])) return false;
    if (named) {
        rec->calName = static_cast<char *>(yyalloc(&timAllocHead, strlen(name) + 1));
        if (rec->calName == nullptr) {
            memFail = true;
            return false;
        }
        strcpy(rec->calName, name);
    }
    copyArrayInt(&rec->hours, &lists[0], 24);
    copyArrayInt(&rec->minutes, &lists[1], 60);
    rec->duration = 1;
    yyfree(&timAllocHead, lists);
    *out = rec;
    return reduce(mark);
}

bool TimParse::event(timeEventSpec **out) {
    int mark = p.depth;
    if (!spec(out)) return false;
    if (p.peek() == '%') {
        int n = 0;
        if (!shift() || !number(&n)) return false;
        int unit = p.peek();
        if (unit == EXPR_MINUTE || unit == EXPR_HOUR) {
            if (!shift()) return false;
        } else if (!p.push()) {
            return syntax();
        }
        long long minutes = unit == EXPR_HOUR ? 60LL * n : n;
        (*out)->duration = static_cast<int>(std::min<long long>(minutes, kStar));
    }
    if (!reduce(mark)) return false;
    return p.peek() == EXPR_END || syntax();
}

void releaseSpec(timeEventSpec *spec) {
    if (spec == nullptr) return;
    free(spec->calName);
    free(spec);
}

// A new array of count + 1 elements holding the list; null when memory runs out.
int *toArray(const timeValueList &list) {
    auto *a = static_cast<int *>(malloc(sizeof(int) * (static_cast<size_t>(list.count) + 1)));
    if (a == nullptr) return nullptr;
    a[0] = list.count;
    for (int i = 0; i < list.count; ++i) a[i + 1] = list.values[i];
    return a;
}

bool within(const int *a, int lo, int hi) {
    for (int i = 1; i <= a[0]; ++i)
        if (a[i] < lo || a[i] > hi) return false;
    return true;
}

}  // namespace

void copyArrayInt(timeValueList *dst, const timeValueList *src, int limit) {
    if (src->count == kStar) {
        int n = std::min(limit, TIME_EVENT_MAX_VALUES);
        dst->count = n;
        for (int i = 0; i < n; ++i) dst->values[i] = i;
        return;
    }
    dst->count = std::min(src->count, TIME_EVENT_MAX_VALUES);
    for (int i = 0; i < dst->count; ++i) dst->values[i] = src->values[i];
}

void sortIntArray(int *array) {
    if (array == nullptr || array[0] < 2) return;
    std::sort(array + 1, array + 1 + array[0]);
}

int timparse(timeEventSpec **spec) {
    timnerrs = 0;
    TimParse parse;
    timeEventSpec *rec = nullptr;
    if (!parse.event(&rec)) {
        if (parse.memFail) {
            yparseFail(&timAllocHead);
            calerrno = 7;
        } else {
            timerror(parse.err);
            ++timnerrs;
        }
        return 1;
    }
    yparseSucc(&timAllocHead);
    if (spec != nullptr)
        *spec = rec;
    else
        releaseSpec(rec);
    return 0;
}

int parseTimeEvent(const char *text, char **calName, int **hours, int **minutes, int *duration) {
    yybuff = text;
    calerrno = 0;
    timeEventSpec *rec = nullptr;
    if (timparse(&rec) != 0) return -1;
    if (hours == nullptr || minutes == nullptr || duration == nullptr) {
        releaseSpec(rec);
        return 0;
    }
    if (calName != nullptr)
        *calName = rec->calName;
    else
        free(rec->calName);
    rec->calName = nullptr;

    int *h = toArray(rec->hours);
    int *m = toArray(rec->minutes);
    if (h == nullptr || m == nullptr) calerrno = 7;
    if (h == nullptr || m == nullptr || !within(h, 0, 24) || !within(m, 0, 60)) {
        free(h);
        free(m);
        releaseSpec(rec);
        return -1;
    }
    sortIntArray(h);
    sortIntArray(m);
    *hours = h;
    *minutes = m;
    *duration = rec->duration;
    releaseSpec(rec);
    return 0;
}
