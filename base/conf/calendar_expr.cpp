/*
 * Releases calendar expression trees and the daemon's calendar records, hands out tree nodes and
 * counts references to records. freeCalExpr walks a tree depth first, so operands go before their
 * node and the three item chains of an atom go before the atom. A reference to another calendar
 * goes back through slot 0 of hbd_func, which the parser also uses when it gives up. Record texts
 * come from plain malloc memory and are freed directly, while tree objects pass through yyfree.
 */
#include "base/conf/calendar_expr.h"

#include <cstdlib>

#include "base/conf/expr_alloc.h"
#include "base/conf/expr_scanner.h"

hbdCalFunc hbd_func[2] = {nullptr, nullptr};
const char *userName = nullptr;

namespace {

// Objects of a tree are tracked while their parse runs; yyfree forgets a
// tracked object before releasing it and releases an untracked one as is.
void release(void *obj) { yyfree(&calAllocHead, obj); }

void freeYears(yearData *y) {
    while (y != nullptr) {
        yearData *next = y->next;
        release(y->range);
        release(y);
        y = next;
    }
}

void freePeriods(periodData *p) {
    while (p != nullptr) {
        periodData *next = p->next;
        release(p->range);
        release(p);
        p = next;
    }
}

void freeDays(dayData *d) {
    while (d != nullptr) {
        dayData *next = d->next;
        if (d->kind == 11) {
            // The record goes back before the item pointing at it is released. With slot 0 empty
            // the pointer is merely dropped.
            if (d->calendar != nullptr && hbd_func[0] != nullptr) hbd_func[0](d->calendar);
            d->calendar = nullptr;
            release(d->name);
        }
        release(d->range);
        release(d);
        d = next;
    }
}

void freeCalAtom(calAtom *atom) {
    if (atom == nullptr) return;
    freeYears(atom->years);
    freePeriods(atom->periods);
    freeDays(atom->days);
    release(atom);
}

}  // namespace

calExprNode *getCalExprNode(void) {
    auto *node = static_cast<calExprNode *>(yyalloc(&calAllocHead, sizeof(calExprNode)));
    if (node == nullptr) calerrno = 7;
    return node;
}

void freeCalExpr(calExprNode *node) {
    if (node == nullptr) return;
    switch (node->kind) {
        case CAL_ATOM:
            freeCalAtom(static_cast<calAtom *>(node->first));
            break;
        case CAL_NOT:
            freeCalExpr(static_cast<calExprNode *>(node->first));
            break;
        case CAL_AND:
        case CAL_OR:
            freeCalExpr(static_cast<calExprNode *>(node->first));
            freeCalExpr(static_cast<calExprNode *>(node->second));
            break;
        case CAL_DATES:
            listSetFree(static_cast<listSetCell *>(node->first));
            break;
        default:
            break;
    }
    release(node);
}

void freeCal(calendarRec *cal) {
    if (cal == nullptr) return;
    free(cal->name);
    free(cal->desc);
    free(cal->exprText);
    freeCalExpr(cal->expr);
    free(cal);
}

calendarRec *createCalRef(calendarRec *cal) {
    // A void record gains no reference, so a caller that receives null has nothing to give back.
    if (cal == nullptr || cal->status == -1) return nullptr;
    ++cal->refCount;
    return cal;
}
