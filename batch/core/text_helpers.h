// Text helpers of the batch library.
#pragma once

// Stores in *result a new copy of the text without leading and trailing
// white space and without one leading and one trailing double quote; quotes
// and blanks inside stay. A null or empty text leaves *result unchanged, and
// so does a failed allocation (vqberrno 55).
void stripQuotes(const char *text, char **result);
