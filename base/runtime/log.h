// The logging module every program and library reports through. A program
// opens up to three logs (main, performance and query), each a text file
// "<dir>/<program>.log.<host>" (".perflog.", ".querylog.") that is opened and
// closed around every line, so that a rotated, removed or replaced file is
// picked up by the next line. Files that cannot be used give way to the
// temporary directory and then to the system log (facility LOG_DAEMON); a
// program can also log to standard error. The main log rotates by size.
// The line layout and the folding of repeated lines belong to verrlog_; each
// line is built whole and written with one append, and one the file does not
// take goes to the system log.
#pragma once

#include <sys/types.h>
#include <syslog.h>

// Levels beyond the system log's LOG_EMERG (0) ... LOG_DEBUG (7). They are
// written with their own number in file lines and sent to the system log
// as LOG_DEBUG.
#define LOG_DEBUG1 8
#define LOG_DEBUG2 9
#define LOG_DEBUG3 10

// Destinations (log_dest).
#define LOG_DEST_SYSLOG 0
#define LOG_DEST_FILE 1
#define LOG_DEST_STDERR 2

// Size of the file-name buffers of the three logs.
#define LOG_NAME_SIZE 1024

// Open the main, performance or query log of program `name` (may carry a
// directory; the part after its last '/' names the files and is the system
// log's ident) in directory `dir` (null or empty: the system log), with the
// level mask named by `mask` (see getLogMask). A non-zero `toStderr` sends
// main-log lines to standard error instead. An open may be repeated; it
// replaces the module's state. A message explaining an unusable mask name is
// logged at LOG_ERR right after the open (not in standard-error mode).
void _vq_openlog(const char *name, const char *dir, int toStderr, const char *mask);
void _vq_openperflog(const char *name, const char *dir, int toStderr, const char *mask);
void _vq_openquerylog(const char *name, const char *dir, int toStderr, const char *mask);

// Log one message at `level` (0 ... 10) to the main, performance or query
// log: printf-style format with the placeholders %M (the base library's
// error text), %m and %k (the text of errno at entry). Messages whose level
// is not in the mask cost nothing. Failures are silent: what cannot be
// written to its file goes to the system log. errno is preserved.
void vq_syslog(int level, const char *fmt, ...);
void vq_perflog(int level, const char *fmt, ...);
void vq_querylog(int level, const char *fmt, ...);

// Rotate the main log when it grows beyond `maxSizeMB` megabytes, keeping
// `backups` backups "<dir>/<ident>.log.<host>.<n>" (1 the newest; ident is
// the first 9 characters of the program's base name). Both must be above 0,
// else nothing changes.
void vq_setlogRotation(int maxSizeMB, int backups);

// Rotates the main log when it is too big (run by the writer at most once a
// second). 0, or -1 when the host name or the file's status cannot be had.
int vq_rotatelog(void);

// Closes the system-log connection when the destination is the system log.
void vq_closelog(void);
// Forgets the main log's file name; later main-log messages take the
// system-log path.
void vq_closelog_ext(void);
// With 1: when a main log file is set and the mask is not a debug mask, set
// the file's mode to 0644 and the destination to the system log. Other
// values do nothing.
void vq_changeJexLog(int flag);

// Sets the main log's file name (at most 1023 characters are kept).
void setLogFile(const char *file);
// The main log's file name (module buffer; empty when it has none).
char *getLogFile(void);

// Sets the version text written in every log line. The text is not copied
// and must stay valid.
void setLogVersion(const char *version);

// Sets the destination (LOG_DEST_...) and returns it.
int setLog_dest(int dest);
int getLog_dest(void);

// The user and group that log files are given when a process running as
// root creates them: the configured owner (RUK_LOGFILE_OWNER, else
// VQD_LOGFILE_OWNER), else the owner of ruk.conf (unless the grid layer is
// disabled), else the owner of vqd.conf. 0 when found, -1 otherwise.
int getAdminID(uid_t *uid, gid_t *gid);

// The first `argc` arguments joined by single blanks, cut at 127 characters,
// in a 128-byte buffer of this module overwritten by the next call.
char *argvmsg_(int argc, char **argv);

// Audit hooks of the administration command; they do nothing.
int vq_CC_openAudit(void);  // 2
int vq_CC_doAudit(void);    // 0
int vq_CC_logEvent(int kind, const char *fmt, ...) __attribute__((format(printf, 2, 3)));  // 0
int vq_CC_bkConfig(void);   // 0

// Replaces the write() that appends each line to its file (null restores
// it): a test makes the file system full with it. resetLog_ restores it too.
void vq_setLogWriteSeam_(ssize_t (*fn)(int fd, const void *buf, size_t len));

// Puts the module back to its start state (no files, destination system
// log, no rotation); for the clean-up and for tests.
void resetLog_(void);
