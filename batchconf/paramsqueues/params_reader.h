// The reader of the batch parameters file "vqb.params": its Parameters
// sections (horizontal form only) turned into one parameter record on top
// of the record's defaults. Keywords are applied in the order of the
// reader's keyword table, not in file order, so a keyword sees the outcome
// of every keyword with a smaller number. Every refused line or value is
// logged and leaves batch error 98; reading goes on.
//
// Not re-entrant: the result and the process-wide settings below live in
// module state, and a read runs in one thread at a time.
#pragma once

#include "base/conf/cond_reader.h"
#include "batch/objmsg/parameter_info.h"

// The result of a read. The holder and its record belong to the reader and
// stay valid until the next call, which releases the record.
struct paramConf {
    parameterInfo *param;
};

// Reads the file behind `conf` from its first line. The holder, or NULL
// with vqberrno 97 (no handle, or memory ran out). vqberrno is 0 after a
// clean read, 98 after a warning, 36 when the last warning was an invalid
// ACCT_ARCHIVE_TIME.
paramConf *vqb_readparam(confHandle *conf);

// Reads the Parameters section whose Begin line was just read into the
// holder's record. 1 when read, 0 when skipped or failed (vqberrno 55:
// memory ran out). *lineNum follows the reading.
int do_Param(confHandle *conf, const char *fileName, int *lineNum);

// Logs that an obsolete keyword is ignored (vqberrno 98).
void warnObsoleteParam(const char *fn, const char *fileName, int lineNum, const char *key);

// 1 while no parameters file of this process gave a valid minimum refresh
// time (the second word of HBD_REFRESH_TIME), then 0 for good.
int isDefMinHbdRefreshTime(void);

// schedMetricSamplePeriod of the last record read; 60 before any read.
int getSchMetricsSamplePeriod(void);

// The absolute run limit switch an embedding program may set (0 at start).
int isAbsoluteRunLimitSet(void);
extern int absoluteRunLimit;

// Cuts a time value at its first "ms" and the blanks before it: 1 (the
// number is milliseconds), 2 when the text has no "ms" (seconds, text
// unchanged), -1 for NULL.
int stripMsUnit(char *value);

// Process-wide settings that single keywords set; they keep their value
// across reads of files without the keyword.
extern char *config_resreq_order;          // DEFAULT_RESREQ_ORDER, trimmed; NULL when none
extern int appendSyncHostStatMsgForTarvo;  // 1 once VQB_SYNC_HOST_STAT_KIO was Y or N
extern int cleanTimeoutJobWait4PDone;      // VQB_CLEAN_PDONE_TIMEOUT
