// Calendar expressions: the tree that a calendar text parses into, the
// calendar record of the embedding daemon, and the routines that make,
// reference and release them. The parser is in calendar_parse.h, the
// evaluation into days in calendar_eval.h.
//
// Dates are packed as year * 10000 + month * 100 + day with the month
// counted 0-11 (see calendar_date.h).
#pragma once

#include "base/runtime/set_list.h"

// Expression node kinds.
enum { CAL_ATOM = 0, CAL_NOT = 1, CAL_AND = 2, CAL_OR = 3, CAL_DATES = 5 };

struct calExprNode {
    int kind;
    void *first;   // ATOM: the calAtom; DATES: a set list of packed dates; NOT: the operand; AND, OR: left
    void *second;  // AND, OR: the right operand; otherwise null
};

// A selector or range. In a selector a negative value counts from the end
// (-1 is the last) and 2147483647 stands for "*".
struct indexData {
    int first;
    int last;
    int step;
};

// Year item kinds: 1 fiscal years by selector, 2 calendar years by selector
// or number range, 3 every calendar year, 4 every fiscal year, 5 an explicit
// date range {first date, last date or 2147483647, 0}.
struct yearData {
    int kind;
    struct indexData *range;
    struct yearData *next;
};

// Period item kinds: 0-11 one calendar month (January 0); 12 weeks, 13
// months and 16 quarters counted within the period (selector or none); 14
// calendar months numbered 1-12 {first, last, 1}; 15 every month.
struct periodData {
    int kind;
    struct indexData *range;
    struct periodData *next;
};

struct calendarRec;

// Day item kinds: 0-6 one weekday (Sunday 0); 7 days of the month from first
// to last; 8 weekdays from first to last counted 1-7 with Sunday 1; 9 every
// day narrowed by its selector ("day"); 10 every day ("*"); 11 the days of
// another calendar narrowed by its selector.
struct dayData {
    int kind;
    struct calendarRec *calendar;  // kind 11: the referenced record, or null
    char *name;                    // kind 11: the reference as written
    struct indexData *range;       // selector, or {first, last} for kinds 7 and 8
    struct dayData *next;
};

struct calAtom {
    struct yearData *years;      // null without a year part
    struct periodData *periods;  // null without a period part
    struct dayData *days;        // never null
};

// The embedding daemon's calendar record; only these fields are used here.
struct calendarRec {
    char *name;
    char *desc;
    char *exprText;
    int status;   // -1 marks a void calendar
    int lastOcc;  // packed date
    int nextOcc;  // packed date
    struct calExprNode *expr;
    int refCount;
};

// Slots filled by the embedding daemon: slot 0 releases a calendar
// reference (argument: the record); slot 1 finds a calendar record by name
// (argument: the name) and returns it or null. Both are empty unless filled.
typedef void *(*hbdCalFunc)(void *);
extern hbdCalFunc hbd_func[2];

// The user on whose behalf an expression is parsed (set by calCreate).
extern const char *userName;

// A new zero-filled node tracked for the running parse; null with calerrno
// 7 when memory runs out.
struct calExprNode *getCalExprNode(void);
// Releases a tree: operands, date sets (to the set-list pool), atoms with
// their items; references to other calendars go back through hbd_func slot
// 0 first. A null tree does nothing.
void freeCalExpr(struct calExprNode *node);
// Releases a record's texts, its expression and the record. Null is ignored.
void freeCal(struct calendarRec *cal);
// The record with one more reference; null for a null or void record.
struct calendarRec *createCalRef(struct calendarRec *cal);
