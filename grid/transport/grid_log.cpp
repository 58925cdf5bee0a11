/*
 * Carries a diagnostic message from a printf-style call to the open log. The entry points funnel
 * into vem_vloggerlog, which tests threshold and debug class, expands the format, masks control
 * characters and passes the text to log_logger_log for the appenders. The openers meet in
 * vem_openlog2, which sets the shared logger and appender pointers and drops the debug-object
 * table, so rotation settings and debug objects have to be applied after opening.
 */
#include "grid/transport/grid_log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "grid/kernel/vem_errno.h"
#include "grid/transport/syslog_appender.h"

log_logger_t *syslogger = nullptr;
log_appender_t *sysappender = nullptr;
hashtab_t *debugObjTab = nullptr;
int vCluster = 0;
char *vHostname = nullptr;

namespace {

struct maskName {
    const char *name;
    int level;
};

const maskName kMasks[] = {{"LOG_EMERG", 0}, {"LOG_ALERT", 1},   {"LOG_CRIT", 2},
                           {"LOG_ERR", 3},   {"LOG_WARNING", 4}, {"LOG_NOTICE", 5},
                           {"LOG_INFO", 6},  {"LOG_DEBUG", 7},   {"LOG_TRACE", 8}};

// Indexed by level, so the order must match the numbers in kMasks and the range test in strlevel.
const char *const kLevels[] = {"EMERG", "ALERT", "CRIT", "ERROR", "WARN", "NOTICE", "INFO", "DEBUG", "TRACE"};

// Indexed by the VEM_OBJCLASS numbers; the texts are the keys under which debugObjTab holds its
// classes.
const char *const kObjClasses[] = {"", "alloc", "container", "debug_consumer", "debug_user", "debug_host"};

// Doubles every percent sign, so that an inserted error text is never read
// as a directive by the formatter.
std::string escapePercent(const char *text) {
    std::string out;
    for (const char *p = text; *p != '\0'; p++) {
        out += *p;
        if (*p == '%') out += '%';
    }
    return out;
}

}  // namespace

// An unknown name gives -1 rather than the default of 4, so that vem_openlog2 can report it.
// Matching is exact, letter case included.
int getLogThreshold(const char *mask) {
    if (mask == nullptr) return 4;
    for (const maskName &m : kMasks)
        if (strcmp(mask, m.name) == 0) return m.level;
    return -1;
}

const char *strlevel(int level) {
    if (level < 0 || level > 8) return "UNKNOWN";
    return kLevels[level];
}

log_logger_t *log_logger_new(void) {
    auto *l = static_cast<log_logger_t *>(calloc(1, sizeof(log_logger_t)));
    if (l == nullptr) return nullptr;
    l->level = 4;
    l->appenders = initLink();
    if (l->appenders == nullptr) {
        free(l);
        return nullptr;
    }
    return l;
}

// Appenders are not owned by the logger, so vem_closelog destroys the system appender separately.
void log_logger_destroy(log_logger_t *logger) {
    if (logger == nullptr) return;
    finLink(logger->appenders);
    free(logger);
}

void log_logger_setlevel(log_logger_t *logger, int level) {
    if (logger != nullptr) logger->level = level;
}

int log_logger_addappender(log_logger_t *logger, log_appender_t *app) {
    if (logger == nullptr || app == nullptr) return -1;
    return pushLink(logger->appenders, app) == 0 ? 0 : -1;
}

int log_logger_delappender(log_logger_t *logger, log_appender_t *app) {
    if (logger == nullptr || app == nullptr) return -1;
    rmLink(logger->appenders, app);
    return 0;
}

void log_logger_log(log_logger_t *logger, int level, const char *msg) {
    if (logger == nullptr || level > logger->level) return;
    // The event lives on the stack and borrows msg, so an appender must copy whatever it wants to
    // keep after returning.
    log_event_t ev;
    ev.time = time(nullptr);
    ev.level = level;
    ev.msg = msg;
    link_t *cur = nullptr;
    traverseInit(logger->appenders, &cur);
    void *data;
    while ((data = traverseLink(&cur)) != nullptr) {
        auto *app = static_cast<log_appender_t *>(data);
        if (app->append != nullptr) app->append(app, &ev);
    }
}

void vem_openlog(const char *name, const char *logdir, int toStderr, const char *mask) {
    int flags = SYSLOG_TO_STDERR;
    if (toStderr == 0) {
        flags = SYSLOG_TO_FILE;
        // The mask must match exactly: "LOG_TRACE" lets more messages through but does not keep
        // the file open.
        if (mask != nullptr && strcmp(mask, "LOG_DEBUG") == 0) flags |= SYSLOG_KEEP_OPEN;
    }
    vem_openlog2(name, logdir, flags, mask);
}

void vem_openlog_syslog(const char *name, const char *mask) {
    vem_openlog2(name, nullptr, SYSLOG_TO_SYSLOG, mask);
}

namespace {

void dropDebugObjects() {
    if (debugObjTab != nullptr) {
        hashfree(debugObjTab, free_debug_objclass);
        debugObjTab = nullptr;
    }
}

}  // namespace

void vem_openlog2(const char *name, const char *logdir, int flags, const char *mask) {
    syslogger = nullptr;
    sysappender = nullptr;
    // Debug objects are set for an open log only.
    dropDebugObjects();
    log_logger_t *logger = log_logger_new();
    if (logger == nullptr) return;
    // The logger is published before its appender exists. If creating the appender fails, the log
    // stays open with its threshold set but has nowhere to write.
    syslogger = logger;
    log_appender_t *app = vem_newSyslogAppender(name, logdir, flags | SYSLOG_FOLD);
    int level = getLogThreshold(mask);
    bool badMask = level < 0;
    if (badMask) level = 4;
    log_logger_setlevel(logger, level);
    if (app == nullptr) return;
    sysappender = app;
    log_logger_addappender(logger, app);
    // This waits until the appender is attached, as the line would otherwise reach no destination.
    // The mask cannot be null here, because null yields 4 and not -1.
    if (badMask)
        vem_syslog(3, "vem_openlog: Incorrect RUK_LOG_MASK=%s defined, use default %s", mask, "LOG_WARNING");
}

void vem_closelog(void) {
    dropDebugObjects();
    if (syslogger != nullptr) {
        // The appender leaves the logger's list before it is destroyed, so the list does not keep
        // a pointer to it.
        log_logger_delappender(syslogger, sysappender);
        vem_destroySyslogAppender(sysappender);
        log_logger_destroy(syslogger);
        syslogger = nullptr;
        sysappender = nullptr;
    }
}

void vem_setRotationParams(int maxMB, int count) {
    // Without an open log the values are not remembered for a later one.
    if (sysappender == nullptr || maxMB <= 0 || count <= 0) return;
    auto *st = static_cast<syslog_state_t *>(sysappender->state);
    st->rotateMB = maxMB;
    st->rotateCount = count;
}

// Class 0 passes even without a table; the other classes need an entry in debugObjTab. If class 4
// lists just "u1", then "u1" passes and "u2" does not, unless bit 0 of flags is set. The object
// name "all" passes for any class that has an entry.
int match_debug_objclass(int objclass, const char *object) {
    if (objclass == VEM_OBJCLASS_NONE) return 1;
    if (debugObjTab == nullptr) return 0;
    // The range test must come before the class number is used as an index into kObjClasses.
    if (objclass < 0 || objclass > 5 || object == nullptr) return 0;
    auto *ent = static_cast<debug_objclass_t *>(hashlookup(debugObjTab, kObjClasses[objclass]));
    if (ent == nullptr) return 0;
    if ((ent->flags & 1) != 0 || strcmp(object, "all") == 0) return 1;
    // hashlookup returns the stored value, so a name installed with a null value would count as
    // absent.
    return ent->objects != nullptr && hashlookup(ent->objects, object) != nullptr ? 1 : 0;
}

void free_debug_objclass(void *entry) {
    auto *ent = static_cast<debug_objclass_t *>(entry);
    if (ent == nullptr) return;
    // The null function makes hashfree release the values with free(), so they must be heap
    // blocks.
    hashfree(ent->objects, nullptr);
    free(ent);
}

void vem_maskControls(char *text, bool keepTab) {
    if (text == nullptr) return;
    for (char *p = text; *p != '\0'; p++) {
        // Through unsigned char, bytes from 0x80 up are not taken for negative numbers below 0x20,
        // so UTF-8 text stays intact.
        auto ch = static_cast<unsigned char>(*p);
        if ((ch < 0x20 && !(keepTab && ch == '\t')) || ch == 0x7f) *p = '?';
    }
}

int my_vsnprintf(char *buf, int size, const char *fmt, va_list ap) {
    // Building the expanded format can change errno, so it is saved for the "%m" text and put back
    // before vsnprintf runs.
    int savedErrno = errno;
    std::string work;
    const char *use = fmt;
    // "%M" is looked for first, and "%m" is expanded here only when the format has no "%M". With
    // errno 2, "open: %m" becomes "open: No such file or directory" before the arguments are
    // formatted.
    const char *at = strstr(fmt, "%M");
    std::string inserted;
    if (at != nullptr) {
        inserted = escapePercent(vem_strerror(vemerrno));
    } else if ((at = strstr(fmt, "%m")) != nullptr) {
        char num[32];
        const char *text = strerror(savedErrno);
        // The library's wording for an unknown number is replaced by a uniform one: errno 9999
        // gives "error 9999".
        if (text == nullptr || strncmp(text, "Unknown error", 13) == 0) {
            snprintf(num, sizeof(num), "error %d", savedErrno);
            text = num;
        }
        inserted = escapePercent(text);
    }
    if (at != nullptr) {
        work.assign(fmt, static_cast<size_t>(at - fmt));
        work += inserted;
        work += at + 2;
        if (work.size() >= VEM_LOG_MSGLEN) work.resize(VEM_LOG_MSGLEN - 1);
        use = work.c_str();
    }
    errno = savedErrno;
    // As with vsnprintf, the result is the length the full text needs, which can exceed what was
    // stored in buf.
    return vsnprintf(buf, static_cast<size_t>(size), use, ap);
}

void vem_vloggerlog(int level, int objclass, const char *object, const char *fmt, va_list ap) {
    // The tests come before any formatting, so a suppressed message costs little.
    if (syslogger == nullptr || level > syslogger->level) return;
    if (!match_debug_objclass(objclass, object)) return;
    char msg[VEM_LOG_MSGLEN];
    my_vsnprintf(msg, sizeof(msg), fmt, ap);
    // Masking follows formatting so that inserted arguments are covered too, and it happens once
    // for all appenders.
    vem_maskControls(msg, true);
    log_logger_log(syslogger, level, msg);
}

void vem_syslogv(int level, const char *fmt, va_list ap) {
    vem_vloggerlog(level, VEM_OBJCLASS_NONE, nullptr, fmt, ap);
}

void vem_syslog(int level, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vem_vloggerlog(level, VEM_OBJCLASS_NONE, nullptr, fmt, ap);
    va_end(ap);
}

void vem_loggerlog(int level, int objclass, const char *object, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vem_vloggerlog(level, objclass, object, fmt, ap);
    va_end(ap);
}

void vem_systrace(int objclass, const char *object, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vem_vloggerlog(VEM_LOG_TRACE, objclass, object, fmt, ap);
    va_end(ap);
}

void vem_logerr(int level, int err, const char *fmt, ...) {
    // Formatting the caller's text may change errno, so the value is kept for the "%m" below.
    int savedErrno = errno;
    char text[VEM_LOG_MSGLEN];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    if (err == VEME_SYSTEM) {
        errno = savedErrno;
        // The finished text goes in as a "%s" argument, so percent signs inside it are not read as
        // directives.
        vem_syslog(level, "%s due to system error, %m", text);
    } else {
        vem_syslog(level, "%s, %s", text, vem_strerror(err));
    }
}
