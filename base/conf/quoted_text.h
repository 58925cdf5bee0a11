// The quoted-string notation of one-line records: a blank, a double quote,
// the text with every double quote doubled, a closing double quote.
#pragma once

#include <cstdio>

// ---------------------------------------------------------------------------
// Quoted-string notation of one-line records
// ---------------------------------------------------------------------------

// Writes a blank, a double quote, the text with every double quote doubled
// and a closing double quote. 0, or -1 as soon as one character cannot be
// written (what was written stays). A NULL text is written as "".
int addQStr(FILE *fp, const char *text);

// Reads one quoted string starting at the first double quote of the source
// into the destination (which must hold as many bytes as remain in the
// source). Returns the number of source characters through the closing
// quote, or -1 when there is no opening or no closing quote (the destination
// is then not to be used).
int stripQStr(const char *source, char *destination);
