// The history of live reconfiguration, as the cluster daemon that applies
// the requests writes it: one line per request, read back record by record.
//
// Line: version (quoted), time, user (quoted), action, object kind,
// identity, key-value text and comments (quoted), done, the number of
// result entries (1 or more), each entry as object kind, identity
// (quoted), action, key-value pairs (quoted) and the changed file
// (quoted), then the reserved text (quoted); one blank between fields.
// Lines beginning with "#" are comments. A quoted field is a double quote,
// the text with every double quote doubled, a double quote.
//
// Failures are explained in a 4096-byte message text (texts joined by
// "; ") with their column: "Offset[C:N]: field" where C counts from 1 at
// the line's first character (from 0 for a quoted field the line ended
// before) and N is the number of values converted plus 1 (1 when the line
// had ended). One thread at a time.
#pragma once

#include <cstdio>

#include "batch/objmsg/live_conf_types.h"

// The next record of the open history file, the caller's (release it with
// LiC_clearLogRec, then free it), or null. *lineNum grows by 1 per call.
// *msgBuf receives a new zeroed message text of 4096 bytes on every call,
// which the caller frees. vqberrno: 0 with a record; 47 at the end of the
// file; 46 for a malformed line; 55 when memory runs out; 54 when the file
// cannot be read.
qzliveHistRec *vqb_getQzliveHistRec(FILE *fp, int *lineNum, char **msgBuf);

// Reads one line into a new record stored at *rec, which must be null. 0;
// 35 for a missing argument or a record already there; 46; 55. On failure
// *rec stays null and nothing is kept.
int readQzliveHistRecord(const char *line, qzliveHistRec **rec, char *msgBuf);

// The request fields (action to comments) at *pos into a new request at
// *req; the results, numResult entries (0: none), into a new array at
// *results. 0, 46 or 55; *pos moves past what was read only on success.
// Columns count from the line readQzliveHistRecord was given last.
int readLiveConfReq(const char **pos, liveConfRequest **req, char *msgBuf);
int readLiveConfResult(const char **pos, liveConfResult **results, int numResult, char *msgBuf);
