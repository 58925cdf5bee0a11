// The grammar of live reconfiguration values and the value checks built on
// it. A value is a list of items (names, numbers, percentages, ranges,
// names with ranges or administrator rights), a bracketed list of items with
// an integer or a percentage, optionally introduced by USER_SHARES, one of
// the words "-" and "!", or one of these in parentheses. The parse records
// which kinds of element the value holds, compares them with the types the
// key accepts (the position field of the key list) and collects the items
// for the rules of the object kind, the key and the action.
//
// With VQB_LIVCONF_SYNTAX_DEBUG set to "Y" at the start of a check, every
// rule prints its label on standard output as it completes, innermost rules
// first. All state is process-wide; one value is checked at a time.
#pragma once

#include "batchconf/liveconf/live_request.h"

// Set by LiC_error and by the scanner on a character it cannot use.
extern int LiC_syntaxErrorFlag;

// Parses the scanner's current input: 0 accepted, 1 a syntax error or a
// nesting too deep, -1 a forbidden zero share (VT_NONZERO_SHARE).
int LiC_parse(void);
// Sets the error flag; the text is not shown. 0.
int LiC_error(const char *text);
// Counts the item, appending a copy when it is new; null or empty: nothing.
void LiC_addItems(const char *text);
void LiC_setFormat2Normal(void);
void LiC_setFormat2Encap(void);
int LiC_syntaxDebug(void);
int LiC_reqValType(void);
void LiC_setValType(int bits);

// 1 when the value of keyList[pos] is acceptable for its key, the request's
// kind and action; 0 when not (one message appended to msgBuf); -1 when the
// value or the request is null.
int LiC_checkValue(confKeyEnt *keyList, int pos, liveConfRequest *req, char *msgBuf);
// The item rules of member changes and of the object kinds; they report by
// message and by the error flag.
void LiC_checkValueForActions(liveConfRequest *req, confKeyEnt *keyList, int pos, char *msgBuf);
void LiC_checkValue4KeyObj(liveConfRequest *req, confKeyEnt *keyList, int pos, char *msgBuf);
