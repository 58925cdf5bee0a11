// Event records in memory and the reading of record lines: the head every
// line opens with (quoted NAME, quoted VERSION, TIME), the bodies of the
// cluster control and master daemon records, and the sequential reader over
// an open event file.
//
// Every record body is read by its family's module through the dispatch here;
// the few record types that carry no body keep a zeroed one. A record's body owns what its reader allocated:
// freeLogRec (batch/events/event_release.h) releases it.
//
// The line parser parseEventLine_ keeps its state (the record's version, the
// parse-error text, the line start) in a context of the caller, so that
// several threads can parse lines of one file at once; the sequential reader
// uses the module's own context and publishes it through `version` and
// `vqbEventErrMsg`.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "batch/events/calendar_log.h"
#include "batch/events/cluster_ctrl.h"
#include "batch/events/cluster_forward.h"
#include "batch/events/cpu_profile.h"
#include "batch/events/event_parse.h"
#include "batch/events/job_chunk.h"
#include "batch/events/job_control.h"
#include "batch/events/job_execute.h"
#include "batch/events/job_ext_msg.h"
#include "batch/events/job_fanout.h"
#include "batch/events/job_finish.h"
#include "batch/events/job_force.h"
#include "batch/events/job_group.h"
#include "batch/events/job_modify2.h"
#include "batch/events/job_new.h"
#include "batch/events/job_occupy.h"
#include "batch/events/job_provision.h"
#include "batch/events/job_resize.h"
#include "batch/events/job_start.h"
#include "batch/events/master_records.h"
#include "batch/events/rsv_finish.h"
#include "batch/events/task_finish.h"
#include "batch/events/job_status.h"
#include "batch/events/job_switch.h"
#include "batch/events/job_signal.h"

// Record codes this module reads bodies of (JOB_FINISH is 10, with its body).
#define EVENT_JOB_NEW 1
#define EVENT_JOB_START 2
#define EVENT_PRE_EXEC_START 14
#define EVENT_JOB_ROUTE 16
#define EVENT_JOB_MODIFY 17
#define EVENT_JOB_ACCEPT 23
#define EVENT_JOB_EXT_MSG 47
#define EVENT_JOB_ATTA_DATA 48
#define EVENT_QUEUE_CTRL 6
#define EVENT_HOST_CTRL 7
#define EVENT_HBD_DIE 8
#define EVENT_HBD_START 15
#define EVENT_LOG_SWITCH 43
#define EVENT_HGHOST_CTRL 52

struct queueCtrlLog {
    int32_t opCode;  // 1 open, 2 close, 3 activate, 4 inactivate
    char queue[EVENT_QUEUE_LEN];
    int32_t userId;  // -1 before VERSION 2.2
    char userName[EVENT_USER_LEN];
    char message[EVENT_MSG_LEN];  // from VERSION 6.0
};

struct hostCtrlLog {
    int32_t opCode;  // 1 open, 2 close, 3 restart, 4 shutdown, 5 close
    char host[EVENT_HOST_LEN];
    int32_t userId;
    char userName[EVENT_USER_LEN];
    char message[EVENT_MSG_LEN];
};

struct hgHostCtrlLog {
    int32_t opCode;  // 1 added to the group, 2 removed from it
    char host[EVENT_HOST_LEN];
    char grpname[EVENT_HOST_LEN];
    int32_t userId;
    char userName[EVENT_USER_LEN];
    char message[EVENT_MSG_LEN];
};

struct hbdDieLog {
    char master[EVENT_HOST_LEN];
    int32_t numRemoveJobs;
    int32_t exitCode;  // 201-205, 208, or the signal that ended the daemon
    char message[EVENT_MSG_LEN];
};

union eventLog {
    struct jobNewLog jobNewLog;
    struct jobStartLog jobStartLog;
    struct jobFinishLog jobFinishLog;
    struct jobAcceptLog jobAcceptLog;
    struct jobExternalMsgLog jobExternalMsgLog;
    struct queueCtrlLog queueCtrlLog;
    struct hostCtrlLog hostCtrlLog;
    struct hgHostCtrlLog hgHostCtrlLog;
    struct hbdDieLog hbdDieLog;
    struct hbdStartLog hbdStartLog;
    struct logSwitchLog logSwitchLog;
    struct jobAttrSetLog jobAttrSetLog;
    struct taskFinishLog taskFinishLog;
    struct jobResizeNotifyStartLog jobResizeNotifyStartLog;
    struct jobResizeNotifyAcceptLog jobResizeNotifyAcceptLog;
    struct jobResizeNotifyDoneLog jobResizeNotifyDoneLog;
    struct jobResizeReleaseLog jobResizeReleaseLog;
    struct jobResizeCancelLog jobResizeCancelLog;
    struct jobResizeLog jobResizeLog;
    struct jobChunkLog jobChunkLog;
    struct cpuProfileStatusLog cpuProfileStatusLog;
    struct rsvFinishLog rsvFinishLog;
    struct jobOccupyReqLog jobOccupyReqLog;
    struct jobVacatedLog jobVacatedLog;
    struct jobStatusLog jobStatusLog;
    struct jobSwitchLog jobSwitchLog;
    struct jobSwitch2Log jobSwitch2Log;
    struct jobMoveLog jobMoveLog;
    struct jobSigactLog jobSigactLog;
    struct unfulfillLog unfulfillLog;
    struct loadIndexLog loadIndexLog;
    struct chkpntLog chkpntLog;
    struct migLog migLog;
    struct calNewLog calNewLog;
    struct jobExecuteLog jobExecuteLog;
    struct jobStartAcceptLog jobStartAcceptLog;
    struct jobRequeueLog jobRequeueLog;
    struct jobCleanLog jobCleanLog;
    struct jobExceptionLog jobExceptionLog;
    struct nbdJobStatusLog nbdJobStatusLog;
    struct nbdUnreportedStatusLog nbdUnreportedStatusLog;
    struct grpAddLog grpAddLog;
    struct grpCtrlLog grpCtrlLog;
    struct grpStatusLog grpStatusLog;
    struct jobModify2Log jobModify2Log;
    struct jobForwardLog jobForwardLog;
    struct jobAcceptAckLog jobAcceptAckLog;
    struct jobStatAckLog jobStatAckLog;
    struct jobSignalLog jobSignalLog;
    struct jobMsgLog jobMsgLog;
    struct jobForceLog jobForceLog;
    struct jobProvisionStartLog jobProvisionStartLog;
    struct jobProvisionEndLog jobProvisionEndLog;
    struct fanoutInfoEntry fanoutInfoEntry;
};

struct eventRec {
    char version[EVENT_VERSION_MAX + 1];  // the head's VERSION text
    int type;                             // the record code
    time_t eventTime;
    union eventLog eventLog;
};

// Parses one record line (no line end; modified in place only by nothing:
// the line is read only) into a zero-filled `rec`. 0, or the batch error: 45
// unknown NAME, 46 malformed (ctx->errMsg says why), 53 user name look-up
// failed, 55 no memory. Safe to call from several threads at once with
// their own contexts and records.
int parseEventLine_(const char *line, eventRec *rec, eventParseCtx *ctx);
// The same over `len` characters (no terminator needed). Without
// `withBody` only the head is read, and ctx->errMsg is written only for a
// failure; with it, the body is zeroed before anything else and read for the
// types this module reads bodies of, and the caller releases it with
// freeLogRec whatever the result.
int parseEventLineN_(const char *line, size_t len, eventRec *rec, eventParseCtx *ctx, int withBody);
// Releases what the body of `rec` owns and leaves the whole record
// zero-filled, clearing only the bytes a body of its type can have written.
void eventClearRecord_(eventRec *rec);
// parseEventLineN_ with its body into a record left zero-filled, by
// eventClearRecord_ or otherwise (the body is not zeroed again).
int eventParseIntoClear_(const char *line, size_t len, eventRec *rec, eventParseCtx *ctx);
// 1 when this module reads the body of record code `type`.
int eventHasBodyReader_(int type);
// 1 when the reader of record code `type` keeps nothing when it only judges
// a body (ctx->checkOnly): such a record has nothing to release.
int eventJudgedKeepsNothing_(int type);

// The sequential readers (batch/events/event_stream.cpp). Each family of
// entry points keeps one record of its own; a record a family hands out
// stays valid until the next call of the same family, which releases it
// (also when that call fails). The caller never releases such a record.
// Every call adds one to *lineNum (when given) before it reads, passes over
// comment lines ("#" first) and leaves the stream open and after the line
// it parsed. Null with vqberrno: 47 at the end, 55 no memory, 54 when a
// read fails (errno tells why; a line the failure cut is not parsed), 46 malformed
// (vqbEventErrMsg says why), 45 unknown NAME, 53 user name look-up failed.
struct fileHandler;

// Family 1, the reader of checkpoint logs and accounting files: lines of
// blanks are passed over too, and a bad head leaves vqbEventErrMsg empty.
eventRec *vqb_geteventrec(FILE *fp, int *lineNum);
// The same; when `line` is given, the text of the line that was parsed is
// copied into it, cut to lineSize - 1 characters.
eventRec *vqb_geteventrec_ex(FILE *fp, int *lineNum, char *line, size_t lineSize);
// The same, handing out a deep copy owned by the caller, who releases it
// with freeLogRec and then free(). Null also with 52 for a record type that
// is not copied (see cpEventRecord).
eventRec *vqb_geteventrec2(FILE *fp, int *lineNum);

// Family 2, the reader of the history searches: a line of blanks is read
// as an empty (malformed) one, and a bad head says "bad eventName", "bad
// eventVersion" or "bad eventTimeStamp" in vqbEventErrMsg.
eventRec *vqb_geteventrecord(FILE *fp, int *lineNum);
// The same; when `line` is given, the text *line points to is freed and
// replaced by a new copy of the line that was parsed (the caller frees the
// last one).
eventRec *vqb_geteventrecordEx(FILE *fp, int *lineNum, char **line);

// Family 3: family 2 over a bounded stream (_openfile_), read through the
// stream's own buffers. Null with 455 when the stream reached its byte
// limit.
eventRec *vqb_geteventrecord2(struct fileHandler *handle, int *lineNum);
eventRec *vqb_geteventrecordEx2(struct fileHandler *handle, int *lineNum, char **line);

// Family 4: parses `line` as vqb_readeventrecord does into the family's
// record and copies that into *rec: the strings and lists of the body stay
// the family's, valid until the next call. A line beginning with "#" gives
// 46 without being parsed. 0, or -1 with vqberrno set (not touched for a
// null argument).
int vqb_geteventrecbyline(const char *line, eventRec *rec);

// A whole JOB_NEW or JOB_ACCEPT line given as a string (head included) into
// the module's own record, valid until the next call, which releases it.
// Null with vqberrno 46 (a bad VERSION or TIME also says "bad
// eventVersion" or "bad eventTimeStamp"), 45, 55 or the body reader's
// error; null with vqberrno untouched for a record of any other type
// (logged).
eventRec *vqb_getnewjob_from_string(const char *line);

// Parses `line` into the caller's record, which is zeroed first (release
// what an earlier parse left in it with freeLogRec before reusing it; the
// body of this parse is released the same way, also after a failure). 0, or
// -1 with vqberrno set (not touched for a null argument).
int vqb_readeventrecord(const char *line, eventRec *rec);

// The body dispatch: reads the body that starts at `text` into rec's body
// by rec->type, for a record of the process-wide version, with columns of
// failures counted from the line start set last (eventSetLineStart_) when
// `text` lies in that line, else from `text`; offset texts are appended to
// vqbEventErrMsg. The result (0 for types without a body reader) is also
// stored in vqberrno.
int readEventRecord(const char *text, eventRec *rec);
// Notes where the line being parsed starts, for readEventRecord.
void eventSetLineStart_(const char *line);

// Turns a line as read from the file into the form the parser takes: white
// space characters become blanks and trailing blanks are cut. Returns the
// new length.
size_t normalizeEventLine_(char *line, size_t len);
// Copies n bytes from `from` to `to` (which do not overlap) with white space
// characters turned into blanks, as normalizeEventLine_ turns them.
void eventBlankCopy_(char *to, const char *from, size_t n);
// The length of the line at `at` when its newline lies among the `avail`
// bytes and no other white space than blanks comes before it: a line that
// reads the same without being normalised. SIZE_MAX otherwise. Reads
// nothing outside the `avail` bytes.
size_t eventPlainLine_(const char *at, size_t avail);
// The same when no NUL comes before the newline either: a line that reads
// the same as a text.
size_t eventPlainTextLine_(const char *at, size_t avail);
