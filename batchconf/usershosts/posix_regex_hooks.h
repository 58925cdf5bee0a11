// The regular-expression hooks the programs install for host-name patterns,
// on the C library's POSIX extended expressions. A compiled handle is an
// allocated copy of the expression text (released with free()); the compiled
// form lives in this module's cache, kept as the expression's top-level
// alternatives, each compiled once per process when a name that could match
// it is first matched. A host list of many patterns so takes memory in
// proportion to its text, not to the product of its patterns.
#pragma once

// The compile hook: the handle, or null when the expression does not compile
// (or memory runs out).
char *posixRegComp(const char *expression);

// The match hook: 1 when the whole name matches the handle's expression, 0
// when not (or for a handle that does not compile).
int posixRegExec(const char *handle, const char *name);

// Installs both hooks (setRegCompFunc, setRegExecFunc).
void installPosixRegexHooks(void);

// Releases every compiled expression of the cache.
void clearPosixRegexCache(void);
