// Parsing support shared by the expression grammars: one token of lookahead
// and the stack accounting that bounds every parse.
//
// The grammars are parsed by recursive descent, but they keep the depth
// limit of a shift-reduce parser: `depth` counts the states such a parser
// would hold (its start state plus one per grammar symbol on its stack), and
// a parse that would need more than EXPR_MAX_DEPTH fails with "yacc stack
// overflow". Right-recursive lists and nested expressions therefore end at
// the same length as they always have, and the recursion stays bounded.
#pragma once

#include <cstddef>

#include "base/conf/expr_scanner.h"

#define EXPR_MAX_DEPTH 300

struct exprParser {
    int la = -1;    // lookahead token; -1 when none has been read
    int depth = 1;  // the start state
    bool overflow = false;

    int peek() {
        if (la < 0) la = yylex();
        return la;
    }
    // Shifts the lookahead: false when the stack is full.
    bool shift() {
        la = -1;
        return push();
    }
    // One more symbol on the stack: false when the stack is full.
    bool push() {
        if (depth + 1 > EXPR_MAX_DEPTH) {
            overflow = true;
            return false;
        }
        ++depth;
        return true;
    }
    // Replaces the symbols above `mark` by the one they reduce to.
    bool reduce(int mark) {
        depth = mark;
        return push();
    }
};

// Reads a name path, NAME ("@" NAME)*, with the stack accounting of a
// left-recursive rule, into `name` joined as "a@b". False on a syntax error
// or a full stack; *tooLong is set when the path does not fit `size` bytes
// (the rest is still read, name keeps what fitted).
bool exprNamePath(exprParser &p, char *name, size_t size, bool *tooLong);

// Value of a number token's text: its decimal value, or 2147483647 when it
// does not fit 32 bits.
int exprNumber(const char *text);
