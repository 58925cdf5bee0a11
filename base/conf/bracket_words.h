// The word reader for value lists with brackets, such as
// "1 2 EXCLUDE(3 4)": a word holding "(" ends just after it, and a ")" that
// does not begin a word starts the next one.
#pragma once

// The next blank-separated word of *cursor, as getNextWord_ reads it, in a
// buffer the next call of any base word reader overwrites; null at the end.
// A word holding "(" is cut just after its first "(" and the cursor put
// behind its last "("; otherwise a word holding ")" not at its start is cut
// before its first ")" and the cursor put on its last ")". A word beginning
// with ")" comes back whole.
char *a_getNextWord_(char **cursor);
