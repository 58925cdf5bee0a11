// Layout of a value's tokens in the line model, so that an edited value
// keeps the look of the file: single blanks between values, the same number
// of values per line when the value is spread over several lines, and the
// same indentation after each break.
//
// A line break token sequence is a blank " ", a continuation "\", a newline
// and, when the indentation is above 0, a blank of that many spaces. The
// popular number is how many values stand on one line of a value spread
// over several lines (0 for a value on one line); the start point is the
// indentation of its last line, a tab counting 8 columns and a group the
// summed length of its entries' texts.
#pragma once

#include "batchconf/liveconf/line_model.h"

// Popular number of the tokens from first up to (not including) stop; -1
// when memory runs out.
int LiC_calcPopularNumber(struct listEntry *first, struct listEntry *stop);
// Start point of the tokens from first up to (not including) stop.
int LiC_calcStartPoint(struct listEntry *first, struct listEntry *stop);
// Summed length of the texts of a sub-list's entries.
int LiC_getMultiValueLen(struct namedList *list);
// Inserts a line break token sequence after token; the last token inserted,
// or NULL on failure.
struct itemInfoEntry *LiC_insertLineBreakAndSpacesAfterEntry(struct namedList *list, struct listEntry *token,
                                                             int indent);
// Lays out the tokens from first up to (not including) stop: a blank
// between adjacent values of one kind (a word directly followed by a group,
// as in host[1-8], stays joined), and with a popular number above 0 a line
// break after every popular-number values. A NULL first lays out the whole
// list up to its last entry. stop itself is never changed. 0, or -1.
int LiC_adjustItemInfoList(struct namedList *list, struct listEntry *first, struct listEntry *stop,
                           int popular, int startPoint);
