/*
 * Judges directory values by their form and tidies the caller's string in place. The basic check
 * accepts a Unix path, a Windows path or a pair of both; the stricter one runs it first, then
 * drops one trailing separator and asks the file system whether the directory exists. The string
 * may be changed even when the answer is a refusal, so its buffer must be writable.
 */
#include "batchconf/paramsqueues/spool_dirs.h"

#include <sys/stat.h>

#include <cctype>
#include <cstring>
#include <string>

#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"

namespace {

bool isBlank(char c) { return isspace(static_cast<unsigned char>(c)) != 0; }

// A path a Windows host reads: a UNC path or a drive letter and ':'.
bool windowsStart(const char *p) {
    // p[1] is read only after p[0] has proved not to be the end, so an empty string may be passed.
    return (p[0] == '\\' && p[1] == '\\') || (isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':');
}

void traceNtPart(const char *fn, const char *nt) {
    if (!(logclass & LC_FILE)) return;
    for (int i = 0; nt[i] != '\0'; i++) {
        if (nt[i] == '\\' && nt[i + 1] == '\\')
            vq_syslog(LOG_DEBUG3, "%s: NT's JOB_SPOOL_DIR[%d] is ## \n", fn, i);
        else if (nt[i] == '\\')
            vq_syslog(LOG_DEBUG3, "%s: NT's JOB_SPOOL_DIR[%d] is # \n", fn, i);
        else
            vq_syslog(LOG_DEBUG3, "%s: NT's JOB_SPOOL_DIR[%d] is %c\n", fn, i, nt[i]);
    }
}

}  // namespace

int checkSpoolDir(char *dir) {
    const char *fn = "checkSpoolDir";
    if (dir == nullptr) return -1;
    size_t len = strlen(dir);
    if (logclass & LC_EXEC) vq_syslog(LOG_DEBUG, "%s: the JOB_SPOOL_DIR is %s, and %d \n", fn, dir, (int)len);
    if (len > SPOOL_DIR_MAX) return -1;
    if (len == 0) return 0;
    char *bar = strchr(dir, '|');
    if (bar != nullptr) {
        if (strchr(bar + 1, '|') != nullptr) return -1;
        std::string unix_(dir, bar);
        // Leading blanks are skipped for the checks only; a two-part value is left as written.
        const char *nt = bar + 1;
        while (*nt != '\0' && isBlank(*nt)) nt++;
        if (strlen(nt) > SPOOL_NT_DIR_MAX) return -1;
        if (logclass & LC_EXEC)
            vq_syslog(LOG_DEBUG, "%s: the UNIX's JOB_SPOOL_DIR is %s \n", fn, unix_.c_str());
        // A part under two characters skips the form check, so "|C:\spool" passes with an empty
        // Unix part.
        if (unix_.size() >= 2 && unix_[0] != '/') return -1;
        if (logclass & LC_EXEC) vq_syslog(LOG_DEBUG, "%s: the NT's JOB_SPOOL_DIR is %s \n", fn, nt);
        traceNtPart(fn, nt);
        if (strlen(nt) >= 2 && !windowsStart(nt)) return -1;
        return 0;
    }
    size_t skip = 0;
    while (skip < len && isBlank(dir[skip])) skip++;
    // The + 1 moves the terminator too. A value of blanks alone becomes empty and is refused,
    // unlike an empty one, which was accepted above.
    memmove(dir, dir + skip, len - skip + 1);
    return (dir[0] == '/' || windowsStart(dir)) ? 0 : -1;
}

int checkJobAttaDir(char *dir) {
    if (checkSpoolDir(dir) < 0) return 0;
    size_t n = strlen(dir);
    if (n > 1 && (dir[n - 1] == '/' || dir[n - 1] == '\\')) dir[n - 1] = '\0';
    std::string copy = dir;
    if (n > 2 && copy[0] == '\\' && copy[1] == '\\') {
        int parts = 0;
        bool inPart = false;
        for (size_t i = 2; i < copy.size() && parts < 3; i++) {
            bool sep = copy[i] == '\\' || copy[i] == '/';
            if (!sep && !inPart) parts++;
            inPart = !sep;
        }
        // "\\srv" has one part and names no directory. The count stops at 3, as deeper paths need
        // no special care.
        if (parts == 1) return 0;
        // Server and share alone: the share's root is meant.
        if (parts == 2 && copy.size() == n) copy += '/';
    }
    struct stat st;
    return (stat(copy.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ? 1 : 0;
}
