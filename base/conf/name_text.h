// Small text helpers of host and value names.
#pragma once

// ---------------------------------------------------------------------------
// Other helpers
// ---------------------------------------------------------------------------

// The last occurrence of the pattern in the text (occurrences may overlap),
// or NULL.
char *reverse_strstr(const char *text, const char *pattern);

// NULL for NULL. A name without '[' comes back as a fresh heap copy that the
// caller frees; any other as a copy in this module's buffer (valid until the
// next call) with every blank between a '[' and the following ']' removed.
char *stripBlanksBetweenBrackets(const char *name);

// Wipes the text of stripBlanksBetweenBrackets's buffer (wipeLineWords_).
void wipeNameBuffers_(void);
