// Job-array index lists: "[1-10:2,15]" and "[1-100]%5" parse into a chain of
// index ranges and a limit on the elements that may run at once. Callers
// check counts and maxima themselves.
#pragma once

struct indexRange {
    int start;  // first index, at least 1
    int end;    // last index, at least start; 2147483647 for an open end
    int step;   // at least 1
    struct indexRange *next;
};

// Parses the text at the scanner cursor `yybuff`, which the caller points at
// the "[". 0 on success: *ranges holds the chain in text order, every cell
// the caller's to free; *limit gets the number after "%" when the text has
// one and is untouched otherwise. 1 on failure: *ranges and *limit are not
// touched, nothing built is left, yyerr holds the error text and idxerrno is
// 1 for a range that breaks the boundary rules, 2 when memory ran out, and
// unchanged after a syntax error.
int idxparse(struct indexRange **ranges, int *limit);
