// Catalogue texts shared by the readers of section files: the look-up of a
// text by set and number with its built-in default, and the few messages
// that every section reader logs in the same words.
#pragma once

#include <cstdio>

#include "base/runtime/i18n.h"
#include "base/runtime/log.h"

// The text of message `num` of catalogue set `set`, or `text` without a
// catalogue.
inline const char *confMsg(int set, int num, const char *text) {
    return _i18n_msg_get(vq_catd, set, num, text);
}

// "<fn>: <file>(<line>): Premature EOF in section <section>" at LOG_ERR.
void logPrematureEOF_(const char *fn, const char *file, int line, const char *section);

// The horizontal-form refusal of vertical-only sections at LOG_ERR.
void logHorizontalSection_(const char *fn, const char *file, int line, const char *section);

// The horizontal-form refusal, then the rest of the section skipped.
void skipHorizontalSection_(const char *fn, FILE *fp, const char *file, int *lineNum, const char *logName,
                            const char *skipName);

// "<fn>: <call>() failed, <errno text>." at LOG_ERR.
void logAllocFailed_(const char *fn, const char *call);
