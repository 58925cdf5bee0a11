/*
 * Builds a user's account map for other hosts from the .vqdhosts file in the home directory.
 * acctMapGet finds the directory and the user's id, and acctMapFromFile opens the file, checks its
 * owner and mode, and passes each line to vqb_parseAcctMappingLine. The accepted pairs are joined
 * into one string of the form "host user host user ". A null result means no map, and *failed
 * tells the memory failure apart from the other causes.
 */
#include "batch/submit/acct_map.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/line_reader.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/wire/user_identity.h"
#include "batch/core/batch_errno.h"

namespace {

bool isWs(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

const char *skipWs(const char *p) {
    while (*p && isWs(*p)) p++;
    return p;
}

// The word at p (up to white space) into *word; the cursor after it.
const char *readWord(const char *p, std::string *word) {
    const char *e = p;
    while (*e && !isWs(*e)) e++;
    word->assign(p, e - p);
    return e;
}

bool traceOn() { return (logclass & (LC_EXEC | LC_TRACE)) != 0; }

}  // namespace

// Splits a line into host, user and an optional direction: hostA "user one" send gives hostA, user
// one and send. On success the caller frees the strings, and *dir is null when the line has no
// direction. A malformed line leaves the outputs untouched; running out of memory sets them to
// null.
int vqb_parseAcctMappingLine(const char *line, char **host, char **user, char **dir) {
    if (line == nullptr || host == nullptr || user == nullptr || dir == nullptr) return -1;
    std::string h, u, d;
    const char *p = skipWs(line);
    p = readWord(p, &h);
    if (h.empty() || h.find('"') != std::string::npos) return -1;
    p = skipWs(p);
    if (*p == '\0') return -1;
    if (*p == '"') {
        const char *open = p + 1;
        const char *close = strchr(open, '"');
        // The closing quote must end the word, so "user one"x is refused rather than split in two.
        if (close == nullptr || (close[1] != '\0' && !isWs(close[1]))) return -1;
        const char *b = open, *e = close;
        while (b < e && (*b == ' ' || *b == '\t')) b++;
        while (e > b && (e[-1] == ' ' || e[-1] == '\t')) e--;
        if (b == e) return -1;
        u.assign(b, e - b);
        p = close + 1;
    } else {
        p = readWord(p, &u);
        if (u.find('"') != std::string::npos) return -1;
    }
    p = skipWs(p);
    // Text after a valid third word is ignored.
    if (*p != '\0') {
        readWord(p, &d);
        if (d != "send" && d != "recv") return -1;
    }
    *host = strdup(h.c_str());
    *user = strdup(u.c_str());
    *dir = d.empty() ? nullptr : strdup(d.c_str());
    if (*host == nullptr || *user == nullptr || (!d.empty() && *dir == nullptr)) {
        free(*host);
        free(*user);
        free(*dir);
        *host = *user = *dir = nullptr;
        return -1;
    }
    return 0;
}

char *acctMapGet(int *failed, const char *user) {
    struct passwd *pw = getpwdirvqduser_(user);
    if (pw == nullptr) {
        if (traceOn()) vq_syslog(LOG_DEBUG, "%s: Fail to get password dir for user %s", "acctMapGet()", user);
        return nullptr;
    }
    const std::string path = std::string(pw->pw_dir) + "/.vqdhosts";
    return acctMapFromFile(failed, path.c_str(), pw->pw_uid);
}

char *acctMapFromFile(int *failed, const char *path, uid_t owner) {
    static const char *fname = "acctMapGet()";
    struct stat st;
    // A missing file is an ordinary case and ends here with a debug message at most. The values
    // read here are not relied on: fstat below overwrites them.
    if (stat(path, &st) != 0) {
        if (traceOn()) vq_syslog(LOG_DEBUG, "%s: %s doesn't exist", fname, path);
        return nullptr;
    }
    // Opened without following a link and checked on the open file, so the
    // file checked is the file read.
    const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    FILE *fp = fd >= 0 ? fdopen(fd, "r") : nullptr;
    if (fp == nullptr) {
        // Once fdopen succeeds the stream owns the descriptor and fclose closes both; only when it
        // fails must the descriptor be closed here.
        if (fd >= 0) close(fd);
        if (traceOn()) vq_syslog(LOG_DEBUG, "%s: Fail to open file <%s>", fname, path);
        return nullptr;
    }
    // The owner must be root or the mapped user, and group and others may neither read nor write:
    // mode 0600 passes, 0644 fails because 0644 & 066 is 044.
    if (fstat(fd, &st) != 0 || (st.st_uid != 0 && st.st_uid != owner) || (st.st_mode & 066) != 0 ||
        !S_ISREG(st.st_mode)) {
        vq_syslog(LOG_ERR, "%s: Permissions on .vqdhosts incorrect.", fname);
        fclose(fp);
        return nullptr;
    }
    // Opened without waiting (a FIFO would hold the submission); read blocking.
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        fclose(fp);
        return nullptr;
    }
    std::string map;
    char *line;
    while ((line = getNextLine_(fp, 1)) != nullptr) {
        char *h = nullptr, *u = nullptr, *d = nullptr;
        // The parser leaves the three pointers null when it fails, so skipping the line leaks
        // nothing.
        if (vqb_parseAcctMappingLine(line, &h, &u, &d) != 0) {
            if (traceOn()) vq_syslog(LOG_DEBUG, "%s: invalid line <%s> in file <%s>", fname, line, path);
            continue;
        }
        if (d != nullptr && strcmp(d, "recv") == 0) {
            if (traceOn()) vq_syslog(LOG_DEBUG, "%s: Ignore line <%s> in file <%s>", fname, line, path);
        } else if (strcmp(u, "+") != 0) {
            // White space separates the words of the map, so inside a user name it becomes a
            // comma: "user one" is entered as user,one. User and host are each cut to 59 bytes.
            std::string uf(u, strnlen(u, 59));
            for (char &c : uf)
                if (isWs(c)) c = ',';
            map += std::string(h, strnlen(h, 59)) + " " + uf + " ";
        }
        free(h);
        free(u);
        free(d);
    }
    // A file that cannot be read to its end maps nothing, as one that
    // cannot be opened.
    if (ferror(fp)) {
        if (traceOn()) vq_syslog(LOG_DEBUG, "%s: Fail to read file <%s>: %m", fname, path);
        fclose(fp);
        return nullptr;
    }
    fclose(fp);
    // A readable file without a usable line gives an empty string, not null. *failed is written
    // only when this copy fails, so the caller must clear it before the call.
    char *res = strdup(map.c_str());
    if (res == nullptr) {
        vqberrno = VQBE_NO_MEM;
        *failed = 1;
    }
    return res;
}
