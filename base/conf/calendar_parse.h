// Calendar expressions: "2008:jan:mon(1)", "*:quarter(1,4,2):day(1)",
// "(2008/12/25) || holidays && !sat" parse into a calExprNode tree.
#pragma once

#include "base/conf/calendar_expr.h"

// Parses `text` on behalf of `user` (used to find references to other
// calendars). The tree, the caller's to release with freeCalExpr; null on
// failure with calerrno and yyerr saying why:
//   1 a year below 1900, 2 a month error, 3 a day or weekday error,
//   4 a reference to an unknown or void calendar, 5 a syntax error or a
//   reversed number range, 7 memory ran out.
// A failed semantic check does not stop the parse: the last one reported
// is what remains.
struct calExprNode *calCreate(const char *text, const char *user);

// Parses the text at the scanner cursor. 0 when it was accepted (with mode
// 2 the tree goes into *result, with any other mode it is released), 1 on
// a syntax error, a stack overflow or exhausted memory; nothing built is
// left then.
int calparse(struct calExprNode **result, int mode);
