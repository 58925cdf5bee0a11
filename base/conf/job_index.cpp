// Grammar:
//   spec   : list | list "%" number
//   list   : "[" items "]"
//   items  : item | item "," items
//   item   : range | range ":" number
//   range  : number | "-" number | number "-" | number "-" number
// Numbers from 0 to 2147483646 are taken as written, anything larger as
// 2147483647, the open end.
#include "base/conf/job_index.h"

#include <cstdlib>

#include "base/conf/expr_parse.h"
#include "base/conf/expr_scanner.h"
#include "base/runtime/i18n.h"
#include "base/runtime/str_util.h"

namespace {

const int kIdxSet = 22;

// Recursive-descent parser with one method for each grammar rule. Finished items are appended to
// the first/last chain, which idxparse hands out only once spec has succeeded. A false result
// means the error has already been reported, so callers just pass it up.
struct IdxParse {
    exprParser p;
    indexRange *first = nullptr;
    indexRange *last = nullptr;

    // A failed shift or reduce ends here as well as an unexpected token; p.overflow tells the two
    // apart for the message.
    bool syntaxError() {
        idxerror(p.overflow ? "yacc stack overflow" : "syntax error");
        ++idxnerrs;
        return false;
    }
    bool fail(int code, int msgNum, const char *text) {
        idxerror(_i18n_msg_get(vq_catd, kIdxSet, msgNum, text));
        idxerrno = code;
        return false;
    }
    bool expect(int tok) {
        if (p.peek() != tok) return syntaxError();
        return p.shift() || syntaxError();
    }
    bool number(int *value) {
        if (p.peek() != EXPR_NUMBER) return syntaxError();
        if (!p.shift()) return syntaxError();
        *value = my_atoi(token, 2147483647, -1);
        return true;
    }
    bool range(int *start, int *end);
    bool item();
    bool items();
    bool spec(int *limit, bool *haveLimit);
};

// Sets both bounds for every form: "-5" gives 1 to 5, "7" gives 7 to 7, "7-" gives 7 to
// 2147483647. The bounds are not compared here; item does that.
bool IdxParse::range(int *start, int *end) {
    int mark = p.depth;
    if (p.peek() == '-') {
        if (!p.shift()) return syntaxError();
        *start = 1;
        if (!number(end)) return false;
    } else {
        if (!number(start)) return false;
        *end = *start;
        if (p.peek() == '-') {
            if (!p.shift()) return syntaxError();
            *end = 2147483647;
            // The open end stands unless a number follows, so "7-" before a comma or bracket is
            // complete.
            if (p.peek() == EXPR_NUMBER && !number(end)) return false;
        }
    }
    return p.reduce(mark) || syntaxError();
}

bool IdxParse::item() {
    int mark = p.depth;
    int start = 0, end = 0, step = 1;
    if (!range(&start, &end)) return false;
    if (p.peek() == ':') {
        if (!p.shift()) return syntaxError();
        if (!number(&step)) return false;
    }
    if (!p.reduce(mark)) return syntaxError();
    // "[0]" fails on start, "[5-3]" on end and "[1-9:0]" on step.
    if (start < 1 || end < start || step < 1) return fail(1, 551, "boundary error");
    // Nothing here sets next, and the walk in idxparse stops only at a null one, so the cell must
    // arrive with next cleared.
    auto *cell = static_cast<indexRange *>(yyalloc(&idxAllocHead, sizeof(indexRange)));
    if (cell == nullptr) return fail(2, 550, "No Memory");
    cell->start = start;
    cell->end = end;
    cell->step = step;
    if (last == nullptr)
        first = cell;
    else
        last->next = cell;
    last = cell;
    return true;
}

bool IdxParse::items() {
    int mark = p.depth;
    // An item is required on each pass, so "[]" and "[1,]" are syntax errors.
    for (;;) {
        if (!item()) return false;
        if (p.peek() != ',') break;
        if (!p.shift()) return syntaxError();
    }
    return p.reduce(mark) || syntaxError();
}

bool IdxParse::spec(int *limit, bool *haveLimit) {
    int mark = p.depth;
    if (!expect('[') || !items() || !expect(']')) return false;
    if (!p.reduce(mark)) return syntaxError();
    if (p.peek() == '%') {
        if (!p.shift()) return syntaxError();
        if (!number(limit)) return false;
        *haveLimit = true;
    }
    if (!p.reduce(mark)) return syntaxError();
    // A token left over after the list or limit fails the whole text, although its cells are
    // already built.
    if (p.peek() != EXPR_END) return syntaxError();
    return true;
}

}  // namespace

int idxparse(indexRange **ranges, int *limit) {
    idxnerrs = 0;
    yparseFail(&idxAllocHead);
    IdxParse parse;
    // Locals keep the caller's *limit untouched when parsing fails after the number was read.
    int newLimit = 0;
    bool haveLimit = false;
    if (!parse.spec(&newLimit, &haveLimit)) return 1;
    yparseSucc(&idxAllocHead);
    if (ranges != nullptr) {
        *ranges = parse.first;
    } else {
        // Nobody takes the chain, so it is freed here, reading next before its cell goes.
        while (parse.first != nullptr) {
            indexRange *next = parse.first->next;
            free(parse.first);
            parse.first = next;
        }
    }
    if (haveLimit && limit != nullptr) *limit = newLimit;
    return 0;
}
