// The event file set of a cluster read by time window: the current file
// "vqb.events" (first line "#<byte offset>", reading starts at that offset)
// and the history files "vqb.events.<N>" (first line "#<header time>",
// larger N older). A handle opens the oldest file that can hold records of
// the window and moves on to newer files as each one ends, stopping after
// the newest file the window needs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "batch/events/event_parse.h"

struct eventRec;

#define EVENT_DIR_LEN 256   // a directory of at most 255 characters
#define EVENT_PATH_LEN 512  // the directory and a file name of the set

// The window asked for.
struct eventLogFile {
    char dir[EVENT_DIR_LEN];  // the directory of the event files
    time_t beginTime;
    time_t endTime;
};

// An open file set. The handle keeps its own copy of the directory, so a
// directory whose name contains "vqb.events" names the right files.
struct eventLogHandle {
    FILE *fp;  // the open file, or null
    char openEventFile[EVENT_PATH_LEN];
    int curOpenFile;   // 0 the current file, N history file N
    int lastOpenFile;  // the newest file to read; -1: reading ends with the open one
    char dir[EVENT_DIR_LEN];
};

// Opens the oldest file of the window (see the header comment) and returns a
// new handle (the caller frees it after vqb_closeelog), or null: vqberrno 55
// (no memory), 54 (a history file cannot be opened, or the first line of a
// history file or of the chosen current file cannot be read: logged); a null
// window, a directory too long for the paths and a chosen file that cannot
// be opened are logged and leave vqberrno as it was. When the current file is opened,
// *lineNum becomes 1 plus the line ends before its offset.
eventLogHandle *vqb_openelog(eventLogFile *window, int *lineNum);
// The next record of the set (the timed reader's record, valid until its
// next call), or null with vqberrno: 47 after the newest file of the window,
// 54 when the next file cannot be opened or its first line cannot be read
// (the handle is then left without a stream) or the open one cannot be read
// (the walk does not go on past a read error), or the reader's error for a
// bad line (the next call goes on after it). A file holding only its header line is passed over.
eventRec *vqb_getelogrec(eventLogHandle *handle, int *lineNum);
// Closes the handle's stream, if any; the handle stays the caller's.
void vqb_closeelog(eventLogHandle *handle);
// The time of an accounting or event file: the time of its first record,
// the modification time of an empty file, or -1 (also when a read fails).
time_t vqb_getAcctFileTime(const char *path);
// Adds to *count the line ends the stream holds from its position up to
// byte `offset`.
void countLineNum(FILE *fp, long offset, int *count);

// Positions a current event file (just opened) at the offset its first
// line gives, *lineNum then 1 plus the line ends before the offset; a first
// line of another form is logged at `level` with `what` ("failed" or
// "warning"), and the file is read from its start. `caller` names the
// routine in the log lines. 0, or -1 when a read of the file fails (logged
// at LOG_ERR; the stream is left where the failure left it).
int eventSeekCurrentFile_(FILE *fp, const char *path, int *lineNum, int level, const char *caller,
                          const char *message);
