// The regular-expression hooks the programs install for host-name patterns,
// on the C library's POSIX extended expressions. A compiled handle is an
// allocated copy of the expression text (released with free()); the compiled
// form lives in this module's cache, so each distinct expression is compiled
// once per process however often it is converted or matched.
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
