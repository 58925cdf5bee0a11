// The grid client log: the one diagnostic channel of the grid layer. A small
// logger with a threshold and a list of appenders; the library's one
// appender, the system appender (grid/transport/syslog_appender.h), writes to
// standard error, to a per-host log file with size rotation, or to the
// system log, and folds repeated messages. Until vem_openlog runs every
// message is dropped at the first test.
//
// Levels are the system log's priorities plus 8 (trace); a message passes when
// its level is at most the threshold. In formats "%M" stands for the text of
// the current grid error number and "%m" for the system's text of errno (the
// first such directive only). One message is one line: once formatted, its
// control characters other than tab are written as '?', for every destination.
#pragma once

#include <cstdarg>
#include <ctime>

#include "grid/transport/grid_hash.h"
#include "grid/transport/link_list.h"

#define VEM_LOG_TRACE 8
// Room for one expanded message.
#define VEM_LOG_MSGLEN 16384

struct log_event_t {
    time_t time;
    int level;
    const char *msg;  // not owned
};

struct log_appender_t;
typedef int (*log_append_func)(log_appender_t *app, log_event_t *ev);

struct log_appender_t {
    char *name;  // owned; "SYSLOG" for the system appender
    log_append_func append;
    void *state;
};

struct log_logger_t {
    int level;          // threshold, 4 when created
    link_t *appenders;  // log_appender_t pointers, not owned
};

// Debug-object class entry of debugObjTab: bit 0 of flags enables every
// object of the class; objects holds owned copies of object names.
struct debug_objclass_t {
    int flags;
    hashtab_t *objects;
};

// Debug-object class indexes 0 (always passes) to 5.
#define VEM_OBJCLASS_NONE 0
#define VEM_OBJCLASS_ALLOC 1
#define VEM_OBJCLASS_CONTAINER 2
#define VEM_OBJCLASS_CONSUMER 3
#define VEM_OBJCLASS_USER 4
#define VEM_OBJCLASS_HOST 5

// Process-wide state: the open logger and system appender (null until open),
// the debug-object table (class name -> debug_objclass_t, null until a debug
// object is enabled), and the virtual-cluster settings of log file names.
extern log_logger_t *syslogger;
extern log_appender_t *sysappender;
extern hashtab_t *debugObjTab;
extern int vCluster;
extern char *vHostname;

// Opens the log: standard error when toStderr is non-zero, else a file in
// logdir (kept open between messages when mask is exactly "LOG_DEBUG").
void vem_openlog(const char *name, const char *logdir, int toStderr, const char *mask);
// Opens the log on the system log.
void vem_openlog_syslog(const char *name, const char *mask);
// The common opener; flags of grid/transport/syslog_appender.h (folding is
// always added). An unknown mask gives LOG_WARNING and one error line.
void vem_openlog2(const char *name, const char *logdir, int flags, const char *mask);
void vem_closelog(void);
// Size rotation of the open log's file (both values positive), else nothing.
void vem_setRotationParams(int maxMB, int count);

// The format is not checked by the compiler: "%M" is a directive of its own.
void vem_syslog(int level, const char *fmt, ...);
void vem_syslogv(int level, const char *fmt, va_list ap);
void vem_loggerlog(int level, int objclass, const char *object, const char *fmt, ...);
void vem_vloggerlog(int level, int objclass, const char *object, const char *fmt, va_list ap);
void vem_systrace(int objclass, const char *object, const char *fmt, ...);
// The formatted text followed by ", <grid error text>", or for error 31 by
// " due to system error, <system error text>".
void vem_logerr(int level, int err, const char *fmt, ...) __attribute__((format(printf, 3, 4)));

int match_debug_objclass(int objclass, const char *object);
void free_debug_objclass(void *entry);

// Writes every control character of the text (NUL-terminated) as '?' in
// place, tabs too unless keepTab, so that a message or record keeps to one
// line whatever a peer or user put into it. The grid client log applies it
// (keeping tabs) to every formatted message, the audit log to its fields.
void vem_maskControls(char *text, bool keepTab);

// Expands "%M" or "%m" (see above), then vsnprintf into buf; vsnprintf's result.
int my_vsnprintf(char *buf, int size, const char *fmt, va_list ap);

// Threshold of a mask name ("LOG_EMERG" 0 ... "LOG_TRACE" 8); 4 for null,
// -1 for a text that is not a mask name.
int getLogThreshold(const char *mask);
// Level name for log lines ("EMERG" ... "TRACE", else "UNKNOWN").
const char *strlevel(int level);

log_logger_t *log_logger_new(void);
void log_logger_destroy(log_logger_t *logger);
void log_logger_setlevel(log_logger_t *logger, int level);
int log_logger_addappender(log_logger_t *logger, log_appender_t *app);
int log_logger_delappender(log_logger_t *logger, log_appender_t *app);
// Hands the message to every appender, newest first, when its level passes.
void log_logger_log(log_logger_t *logger, int level, const char *msg);
