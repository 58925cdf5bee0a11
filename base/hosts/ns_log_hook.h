// The name service's log hook. The name service writes no log of its own: it
// hands finished lines (level, text) to a hook that the environment start-up
// installs, and decides by its own copy of the log-class word which lines are
// handed on: trace lines only with LC_TRACE, look-up failure lines only with
// LC_COMM, every other line always. The hook writes the text unchanged (it is
// never used as a format).
//
// The hook, the class word and the last settings notice belong to a name
// service instance (nsState, base/hosts/name_service.h); the plain routines work on
// the library's process-wide instance.
#pragma once

struct nsState;

// The hook type: receives a level and a finished line.
typedef void (*nsSyslogFunc)(int level, const char *text);

// Replaces the log hook (null: lines are dropped).
void ns_setSyslogFuncPointer(nsSyslogFunc fn);
void ns_setSyslogFuncPointer(nsState *st, nsSyslogFunc fn);

// Replaces the name service's log-class word; the log-class reader calls it
// whenever the library's word changes.
void ns_setLogClass(int logClass);
void ns_setLogClass(nsState *st, int logClass);

// The last settings notice of ns_init_ (for instance a malformed
// RUK_PREFERRED_IP_MASK), or null. The text is static.
const char *getLasLogMsg(void);
const char *getLasLogMsg(nsState *st);

// Hands a finished line to the hook when one is set and the line is not
// empty; otherwise nothing.
void my_syslog(int level, const char *text);
void my_syslog(nsState *st, int level, const char *text);

// Formatting helpers for the service's own routines: the line is formatted
// here (any length) and handed on as a finished text.
//   nsLogf   - always handed on (errors, notices);
//   nsTracef - only with LC_TRACE in the instance's class word;
//   nsCommf  - only with LC_COMM (look-up failures).
void nsLogf(nsState *st, int level, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
void nsTracef(nsState *st, int level, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
void nsCommf(nsState *st, int level, const char *fmt, ...) __attribute__((format(printf, 3, 4)));

// 1 when the instance's class word has all bits of mask, else 0; lets a caller
// skip the work of building a trace line.
int nsLogClassOn(const nsState *st, int mask);
