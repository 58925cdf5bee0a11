// The one lexical scanner of the expression languages: job-array index lists,
// calendar expressions and time events, and the calendar name check. It reads
// an in-memory text through the cursor `yybuff` and hands token values to
// whichever grammar is running. The unit also holds what the grammars share:
// the error location text, their error reporters and the error text `yyerr`.
//
// The scanner state is process-wide: one parse or name check runs at a time.
#pragma once

#include <cstdio>

#include "base/conf/expr_alloc.h"

// Token values. Values 33 to 41 coincide with character codes, so "==" is the
// same token as "!", a quoted string the same as "%", "dates" the same as "("
// and "zzzz" the same as ")"; every other single byte is its own code.
enum {
    EXPR_END = 0,
    EXPR_NUMBER = 1,
    EXPR_DECIMAL = 2,
    EXPR_MON = 4,  // mon ... sat 4-9, sun 10
    EXPR_SUN = 10,
    EXPR_JAN = 11,  // jan ... dec 11-22
    EXPR_DEC = 22,
    EXPR_YY = 23,
    EXPR_FY = 24,
    EXPR_WEEK = 25,
    EXPR_MONTH = 26,
    EXPR_QUARTER = 27,
    EXPR_DAY = 28,
    EXPR_OR = 29,
    EXPR_AND = 30,
    EXPR_LE = 31,
    EXPR_GE = 32,
    EXPR_EQ = 33,
    EXPR_DOTDOT = 34,
    EXPR_HOUR = 35,
    EXPR_MINUTE = 36,
    EXPR_STRING = 37,
    EXPR_NAME = 38,
    EXPR_RANGE = 39,
    EXPR_DATES = 40,
    EXPR_ZZZZ = 41,
};

// Size of the pushback buffer and of the token text (at most 199 characters).
#define YYLMAX 200
// Size of the saved-token text and of the error text.
#define EXPR_TOKEN_SIZE 1024
#define EXPR_ERR_SIZE 512

// Read cursor: the caller points it at the text before parsing; the NUL byte
// ends the input. A null cursor reads as an empty text.
extern const char *yybuff;
// Characters pushed back by the matcher, read again before the cursor's.
extern char yysbuf[YYLMAX];
extern char *yysptr;
// Text and length of the current token.
extern char yytext[YYLMAX];
extern int yyleng;
// Line counter, from 1.
extern int yylineno;
// Text of the last number, decimal, name or quoted-string token; keywords
// and single characters leave it unchanged.
extern char token[EXPR_TOKEN_SIZE];
// Text of the last parse or check error.
extern char yyerr[EXPR_ERR_SIZE];
// Stream of yyoutput; standard output unless changed.
extern FILE *yyout;

// Syntax errors counted in the current parse of each grammar.
extern int idxnerrs;
extern int calnerrs;
extern int timnerrs;
// Failure codes: of the index grammar, and shared by the calendar and
// time-event grammars.
extern int idxerrno;
extern int calerrno;

// The next token value; 0 at end of input.
int yylex(void);
// End-of-input hook: 1, there is never further input.
int yywrap(void);
// The next character, pushed-back ones first; counts newlines; 0 at the end.
int yyinput(void);
// Pushes one character back (dropped when the buffer is full); pushing back
// a newline takes 1 from yylineno.
void yyunput(int c);
// Writes one character to yyout.
void yyoutput(int c);
// Appends the location of the current token to buf, which holds `size`
// bytes and a terminated text (the addition is cut to fit), and returns
// yylineno.
int yywhere(char *buf, int size);

// Error reporters of the calendar, time-event and index grammars: write
// "[error N] <location> <msg>" into yyerr, set the grammar's failure code
// (calerrno 5 for the first two, nothing for the index grammar), empty the
// pushback buffer, reset yylineno and release the grammar's tracked objects.
void calerror(const char *msg);
void timerror(const char *msg);
void idxerror(const char *msg);

// 1 when `name` may name a calendar ("name" or "name@name"), else 0. *msg
// points at a module buffer of 1024 bytes holding the reason, empty when the
// name is valid; the next call overwrites it.
int checkNameSpec(const char *name, char **msg);

// Puts the scanner back to its start-up state: empty pushback, empty texts,
// line 1, error counters and failure codes 0, tracked objects released.
void exprScannerReset(void);
