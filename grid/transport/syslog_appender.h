// The grid log's system appender: writes each message to standard error, to
// the per-host file "<dir>/<prog>.log.<host>" (in the log directory, else the
// temporary directory) with size rotation, or to the system log; folds
// identical messages less than 600 seconds apart into one "Last message
// repeated" line. Appends are serialised by the appender's mutex; each
// message's lines reach the file with one write, so that processes sharing
// the file never mix their lines.
//
// Log files are opened without following links and must be regular files
// with a single link; anything else is refused and the next place tried.
#pragma once

#include <cstdio>
#include <ctime>
#include <pthread.h>
#include <sys/types.h>

#include "grid/transport/grid_log.h"

// Destination flags of syslog_state_t.
#define SYSLOG_TO_SYSLOG 1
#define SYSLOG_TO_FILE 2
#define SYSLOG_TO_STDERR 4
#define SYSLOG_KEEP_OPEN 8
#define SYSLOG_FOLD 16

// Seconds within which an identical message is folded.
#define SYSLOG_FOLD_WINDOW 600

struct syslog_state_t {
    int flags;
    char *logdir;    // owned or null
    char *tmpdir;    // owned
    int dirInUse;    // 0 the log directory, 1 the temporary one, -1 none
    char *progname;  // owned
    FILE *fp;        // open log file or null
    pthread_mutex_t mutex;
    int repeatCount;
    time_t lastTime;
    char lastMsg[VEM_LOG_MSGLEN];
    int rotateMB;     // 0: no rotation
    int rotateCount;  // 0: no rotation
};

// Time of the last rotation check, shared by all appenders.
extern time_t lastRotateTime;

log_appender_t *vem_newSyslogAppender(const char *name, const char *logdir, int flags);
int vem_destroySyslogAppender(log_appender_t *app);
int syslog_append(log_appender_t *app, log_event_t *ev);
int openSyslog(syslog_state_t *st);
int syslog_rotate(syslog_state_t *st);
// Writes the line of one message, after the "Last message repeated" line
// when repeatCount is positive, to fp with one write (after flushing what fp
// holds). 0, or -1 when fp did not take them whole.
int verrlog_(FILE *fp, const log_event_t *ev, int repeatCount, time_t lastTime);

// Host name of log file names, computed once (lower case); 0, or -1 when
// the system host name cannot be read.
int getFQHostName(char *buf, int len);
// "%Y-%m-%d %H:%M:%S.000 %Z" of the local time; null when buf is null, size
// is below 64 or the time cannot be converted.
char *my_ctime(time_t t, char *buf, int size);
// Allocated copy of path when it names a directory, else of TMPDIR when that
// does, else of "/tmp".
char *_getTempDir_(const char *path);
