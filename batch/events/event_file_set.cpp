// The event file set by time window; see batch/events/event_file_set.h.
#include "batch/events/event_file_set.h"

#include <sys/stat.h>
#include <syslog.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "batch/core/batch_errno.h"
#include "batch/events/event_record.h"
#include "batch/events/event_scramble.h"

namespace {

constexpr int kNoMem = VQBE_EVENT_NOMEM;
constexpr int kSysCall = 54;

// "%s/vqb.events" (n 0) or "%s/vqb.events.%d" into out; false when it does
// not fit.
bool filePath(char (&out)[EVENT_PATH_LEN], const char *dir, int n) {
    int len = n == 0 ? snprintf(out, sizeof out, "%s/vqb.events", dir)
                     : snprintf(out, sizeof out, "%s/vqb.events.%d", dir, n);
    return len >= 0 && static_cast<size_t>(len) < sizeof out;
}

// Logs a read of `path` that failed (errno tells why); -1.
int readFailed(const char *caller, const char *call, const char *path) {
    vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 6, "%s: %s(%s) failed, %m."), caller, call, path);
    return -1;
}

// The header time of history file `path`: 1, 0 when the first line is not
// "#<number>", -1 when the file cannot be opened or its first line cannot
// be read (a read error is logged).
int headerTime(const char *path, int64_t *when, const char *caller) {
    FILE *fp = fopen(path, "re");
    if (fp == nullptr) return -1;
    char c = 0;
    long t = 0;
    int got = fscanf(fp, "%c%ld", &c, &t);
    if (ferror(fp)) {
        const int err = errno;
        fclose(fp);
        errno = err;
        return readFailed(caller, "fscanf", path);
    }
    fclose(fp);
    if (got != 2 || c != '#') return 0;
    *when = t;
    return 1;
}

}  // namespace

void countLineNum(FILE *fp, long offset, int *count) {
    if (fp == nullptr || offset <= 0 || count == nullptr) return;
    // The bytes up to the offset are read in blocks, so that the stream is
    // left right after the last of them (or at the end of a shorter file).
    // A stream standing at the offset or past it already takes one byte; one
    // without a position is counted to its end.
    long at = ftell(fp);
    if (at >= offset) {
        (void)getc(fp);
        return;
    }
    char block[1 << 16];
    for (;;) {
        size_t want = sizeof block;
        if (at >= 0 && static_cast<unsigned long>(offset - at) < want) want = static_cast<size_t>(offset - at);
        const size_t got = fread(block, 1, want, fp);
        for (const char *p = block, *end = block + got;
             (p = static_cast<const char *>(memchr(p, '\n', static_cast<size_t>(end - p)))) != nullptr; ++p)
            (*count)++;
        // The end of the file, or a read error (ferror tells).
        if (got < want) return;
        if (at >= 0 && (at += static_cast<long>(got)) == offset) return;
    }
}

int eventSeekCurrentFile_(FILE *fp, const char *path, int *lineNum, int level, const char *caller,
                          const char *message) {
    char c = 0;
    int offset = 0;
    const int got = fscanf(fp, "%c%d ", &c, &offset);
    // A first line that cannot be read is no first line of the old form.
    if (ferror(fp)) return readFailed(caller, "fscanf", path);
    if (got == 2 && c == '#') {
        if (lineNum != nullptr) {
            *lineNum = 1;
            countLineNum(fp, offset, lineNum);
            if (ferror(fp)) return readFailed(caller, "getc", path);
        }
    } else {
        vq_syslog(level, _i18n_msg_get(vq_catd, 13, 5501, message), caller, path);
        offset = 0;
    }
    if (fseek(fp, offset, SEEK_SET) != 0)
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 9, "%s: %s(%d) failed, %m."), caller, "fseek", offset);
    return 0;
}

eventLogHandle *vqb_openelog(eventLogFile *window, int *lineNum) {
    static const char kFunc[] = "vqb_openelog";
    if (window == nullptr) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 13, 5500, "%s: event directory is NULL"), kFunc);
        return nullptr;
    }
    const size_t dirLen = strnlen(window->dir, sizeof window->dir);
    char path[EVENT_PATH_LEN];
    if (dirLen == sizeof window->dir || !filePath(path, window->dir, 999999999)) {
        vq_syslog(LOG_ERR, "%s: event directory is too long", kFunc);
        return nullptr;
    }
    auto *h = static_cast<eventLogHandle *>(calloc(1, sizeof(eventLogHandle)));
    if (h == nullptr) {
        vqberrno = kNoMem;
        return nullptr;
    }
    memcpy(h->dir, window->dir, dirLen + 1);
    // The oldest file the window needs, and the newest.
    bool found = false;
    int newest = 0, toOpen = 0;
    for (int n = 1;; n++) {
        filePath(path, h->dir, n);
        struct stat st;
        if (stat(path, &st) != 0) {
            if (!found) newest = n - 1;
            toOpen = n - 1;
            break;
        }
        int64_t when = 0;
        int got = headerTime(path, &when, kFunc);
        if (got < 0) {
            vqberrno = kSysCall;
            free(h);
            return nullptr;
        }
        if (got == 0) {
            vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 13, 5501, "%s: fscanf(%s) failed: old event file format"),
                      kFunc, path);
            if (!found) newest = n - 1;
            toOpen = n - 1;
            break;
        }
        if (when < window->endTime && !found) {
            found = true;
            newest = n - 1;
        }
        if (window->beginTime < when) continue;
        toOpen = n;
        if (!found) newest = n;  // no file starts before the window ends
        break;
    }
    if (newest == toOpen) newest = -1;
    filePath(path, h->dir, toOpen);
    FILE *fp = fopen(path, "re");
    if (fp == nullptr) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 6, "%s: %s(%s) failed, %m."), kFunc, "fopen", path);
        free(h);
        return nullptr;
    }
    if (toOpen == 0 && eventSeekCurrentFile_(fp, path, lineNum, LOG_WARNING, kFunc,
                                             "%s: fscanf(%s) failed: event file is old format") != 0) {
        fclose(fp);
        free(h);
        vqberrno = kSysCall;
        return nullptr;
    }
    h->fp = fp;
    memcpy(h->openEventFile, path, sizeof path);
    h->curOpenFile = toOpen;
    h->lastOpenFile = newest;
    return h;
}

eventRec *vqb_getelogrec(eventLogHandle *h, int *lineNum) {
    static const char kFunc[] = "vqb_getelogrec";
    if (h == nullptr || h->fp == nullptr) {
        vqberrno = VQBE_EOF;
        return nullptr;
    }
    for (;;) {
        eventRec *rec = vqb_geteventrec_decrypt(h->fp, lineNum);
        if (rec != nullptr || vqberrno != VQBE_EOF) return rec;
        if (!(h->lastOpenFile >= 0 && h->lastOpenFile < h->curOpenFile)) return nullptr;
        fclose(h->fp);
        h->fp = nullptr;
        if (h->curOpenFile == 1) {
            h->curOpenFile = 0;
            h->lastOpenFile = -1;
        } else {
            h->curOpenFile--;
        }
        filePath(h->openEventFile, h->dir, h->curOpenFile);
        FILE *fp = fopen(h->openEventFile, "re");
        if (fp == nullptr) {
            vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 6, "%s: %s(%s) failed, %m."), kFunc, "fopen",
                      h->openEventFile);
            vqberrno = kSysCall;
            return nullptr;
        }
        if (h->curOpenFile == 0 &&
            eventSeekCurrentFile_(fp, h->openEventFile, lineNum, LOG_ERR, kFunc,
                                  "%s: fscanf(%s) failed: old event file format") != 0) {
            fclose(fp);
            vqberrno = kSysCall;
            return nullptr;
        }
        h->fp = fp;
    }
}

void vqb_closeelog(eventLogHandle *h) {
    if (h == nullptr || h->fp == nullptr) return;
    fclose(h->fp);
    h->fp = nullptr;
}

time_t vqb_getAcctFileTime(const char *path) {
    struct stat st;
    if (path == nullptr || stat(path, &st) != 0) return -1;
    if (vqberrno == VQBE_EOF) vqberrno = 0;
    FILE *fp = fopen(path, "re");
    if (fp == nullptr) return -1;
    time_t result = -1;
    int lineNum = 0;
    for (;;) {
        eventRec *rec = vqb_geteventrec(fp, &lineNum);
        if (rec != nullptr) {
            result = rec->eventTime;
            break;
        }
        if (vqberrno == VQBE_EOF) {
            if (st.st_size == 0) result = st.st_mtime;
            break;
        }
        // A file that cannot be read has no time: every further read fails.
        if (vqberrno == VQBE_NO_MEM || ferror(fp)) break;
        if ((logclass & LC_EXEC) != 0)
            vq_syslog(LOG_DEBUG,
                      _i18n_msg_get(vq_catd, 13, 5507, "%s: Error in reading event file <%s> at line <%d>\n"),
                      "vqb_getAcctFileTime", path, lineNum);
    }
    fclose(fp);
    return result;
}
