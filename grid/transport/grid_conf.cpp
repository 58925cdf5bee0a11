/*
 * Reads KEY=value settings into a caller's table, lays environment values over them, and rewrites
 * one key's lines in a settings file. A table is an array ended by an entry whose paramName is
 * null, and its values are heap texts owned by the table, so a replaced value is freed. File text
 * passes from the logical-line reader through _parseKeyValue_ to _setKeyValue_; the environment
 * pass must come after that to win. The rewriting code finds and tests lines with the same line
 * reader and parser, so both sides agree on which lines belong to a key.
 */
#include "grid/transport/grid_conf.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include "base/runtime/os_shim.h"
#include "grid/kernel/vem_errno.h"
#include "grid/transport/grid_util.h"
#include "grid/transport/text_scan.h"

namespace {

bool fileExists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

}  // namespace

// A privileged run takes its settings from the files alone, as the base
// library's reader does: no key at all comes from the environment.
int rukconf_secure(void) { return osPrivilegedRun_(); }

const char *rukconf_getenv(const char *name) { return osInvokerEnv_(name); }

// The caller frees the result. A variable whose path is 256 bytes or longer, or names no existing
// file, is passed over for the next one; the last fallback is returned without a check that it
// exists.
char *_getRukConfFilePath(void) {
    for (const char *var : {"RUK_ENVDIR", "RUK_CONFDIR"}) {
        const char *dir = rukconf_getenv(var);
        if (dir == nullptr) continue;
        std::string path = std::string(dir) + "/ruk.conf";
        if (path.size() < 256 && fileExists(path)) return strdup(path.c_str());
    }
    return strdup("/etc/ruk.conf");
}

// Spaces are allowed before the key and after the value, but not around the equals sign. So A="x
// y" gives x y, while A =x, A= x and A=x y are refused. A null value buffer parses without storing
// the value. Text left over after the value is found only once both buffers are filled, so they
// mean nothing unless 0 is returned.
int _parseKeyValue_(const char *line, char *key, char *value) {
    if (line == nullptr || key == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    const char *p = line;
    while (*p == ' ') p++;
    size_t k = 0;
    while (p[k] != '\0' && p[k] != ' ' && p[k] != '=') k++;
    // The test for the equals sign comes first, so p[k + 1] is at worst the terminator. A line
    // ending right after the sign passes and gives an empty value.
    if (k == 0 || p[k] != '=' || p[k + 1] == ' ') {
        vemerrno = VEME_CONF_SYNTAX;
        return -1;
    }
    memcpy(key, p, k);
    key[k] = '\0';
    p += k + 1;
    size_t v = 0;
    if (*p == '"') {
        p++;
        while (p[v] != '\0' && p[v] != '"') v++;
        if (value != nullptr) memcpy(value, p, v);
        // The closing quote is stepped over only when there is one; otherwise p would move past
        // the terminator.
        p += v + (p[v] == '"' ? 1 : 0);
    } else {
        while (p[v] != '\0' && p[v] != ' ') v++;
        if (value != nullptr) memcpy(value, p, v);
        p += v;
    }
    if (value != nullptr) value[v] = '\0';
    while (*p == ' ') p++;
    if (*p != '\0') {
        vemerrno = VEME_CONF_SYNTAX;
        return -1;
    }
    return 0;
}

// A key the table does not name also gives 0, so a settings file may hold keys this caller does
// not use. The copy is made before the old value is freed, so an entry keeps its value when memory
// runs out.
int _setKeyValue_(confParamEnt *table, const char *key, const char *value) {
    if (table == nullptr || key == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    for (confParamEnt *e = table; e->paramName != nullptr; e++) {
        if (strcmp(e->paramName, key) != 0) continue;
        char *copy = nullptr;
        if (value != nullptr && (copy = strdup(value)) == nullptr) {
            vemerrno = VEME_NO_MEM;
            return -1;
        }
        free(e->paramValue);
        e->paramValue = copy;
    }
    return 0;
}

void _freeValues_(confParamEnt *table) {
    if (table == nullptr) return;
    for (confParamEnt *e = table; e->paramName != nullptr; e++) {
        free(e->paramValue);
        // Null values let the table be filled again, since readrukconf refuses one that still
        // holds any.
        e->paramValue = nullptr;
    }
}

int readrukconf(const char *path, confParamEnt *table) {
    if (table == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    // The failure paths below free every value in the table, which is right only if all of them
    // came from this read.
    for (confParamEnt *e = table; e->paramName != nullptr; e++) {
        if (e->paramValue != nullptr) {
            vemerrno = VEME_BAD_ARGS;
            return -1;
        }
    }
    char *def = _getRukConfFilePath();
    if (def == nullptr && path == nullptr) return -1;
    FILE *fp = path != nullptr ? osFopenRegular_(path) : nullptr;
    if (fp == nullptr && def != nullptr) fp = osFopenRegular_(def);
    free(def);
    if (fp == nullptr) {
        vemerrno = VEME_SYSTEM;
        return -1;
    }
    int rc = 0;
    std::string line;
    while (readLogicalLine(fp, line)) {
        // Key and value are each no longer than the line, so its length plus one for the
        // terminator is enough.
        std::string key(line.size() + 1, '\0');
        std::string value(line.size() + 1, '\0');
        if (_parseKeyValue_(line.c_str(), key.data(), value.data()) != 0) continue;
        // A later line replaces an earlier one: A=1 followed by A=2 leaves 2.
        if (_setKeyValue_(table, key.c_str(), value.c_str()) != 0) {
            _freeValues_(table);
            rc = -1;
            break;
        }
    }
    if (rc == 0 && ferror(fp)) {
        // A read error is not the end of the file: what was read is dropped.
        _freeValues_(table);
        vemerrno = VEME_SYSTEM;
        rc = -1;
    }
    fclose(fp);
    return rc;
}

int _setConfEnvs_(confParamEnt *table) {
    if (table == nullptr) return 0;
    for (confParamEnt *e = table; e->paramName != nullptr; e++) {
        const char *v = rukconf_getenv(e->paramName);
        // Null keeps the value already in the table; an empty text is still a value and replaces
        // it.
        if (v == nullptr) continue;
        char *copy = strdup(v);
        if (copy == nullptr) {
            vemerrno = VEME_NO_MEM;
            return -1;
        }
        free(e->paramValue);
        e->paramValue = copy;
    }
    return 0;
}

int initrukenv(const char *path, confParamEnt *table) {
    if (table != nullptr) {
        // A failed read does not stop the environment pass, which can still fill the table.
        readrukconf(path, table);
        _setConfEnvs_(table);
    }
    return 0;
}

namespace {

// Whether the reader takes line back as key holding value exactly.
bool readsBackAs(const std::string &line, const char *key, const std::string &value) {
    // Going through the real reader catches values that quoting cannot carry: with a"b the value
    // ends at the inner quote and the leftover text is refused. The cast is harmless because the
    // stream is opened for reading only.
    FILE *fp = fmemopen(const_cast<char *>(line.data()), line.size(), "r");
    if (fp == nullptr) return false;
    std::string logical, rest;
    bool one = readLogicalLine(fp, logical) && !readLogicalLine(fp, rest) && !ferror(fp);
    fclose(fp);
    if (!one) return false;
    std::string k(logical.size() + 1, '\0'), v(logical.size() + 1, '\0');
    if (_parseKeyValue_(logical.c_str(), k.data(), v.data()) != 0) return false;
    return strcmp(k.c_str(), key) == 0 && strcmp(v.c_str(), value.c_str()) == 0;
}

// The key of a logical line as the reader parses it; empty for a line the
// reader skips.
std::string keyOf(const std::string &logical) {
    std::string k(logical.size() + 1, '\0');
    if (_parseKeyValue_(logical.c_str(), k.data(), nullptr) != 0) return std::string();
    return std::string(k.c_str());
}

// Copies the input's bytes [from, to) to out, reading by position.
bool copyRange(int in, long from, long to, FILE *out, int *last) {
    char buf[8192];
    while (from < to) {
        size_t want = static_cast<size_t>(to - from) < sizeof(buf) ? static_cast<size_t>(to - from) : sizeof(buf);
        // pread leaves the descriptor's offset alone, so the caller's stream on the same file can
        // go on reading lines between copies.
        ssize_t n = pread(in, buf, want, from);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;  // a read error, or a file cut meanwhile
        if (fwrite(buf, 1, static_cast<size_t>(n), out) != static_cast<size_t>(n)) return false;
        *last = static_cast<unsigned char>(buf[n - 1]);
        from += n;
    }
    return true;
}

}  // namespace

int setrukconfparam(const char *path, const char *key, int count, char **values) {
    if (path == nullptr || key == nullptr || key[0] == '\0') return -1;
    bool put = count > 0 && values != nullptr;
    std::string newLine;
    if (put) {
        // KEY="v1 v2 ", and only when the reader reads exactly that back.
        std::string value;
        for (int i = 0; i < count; i++) {
            if (values[i] == nullptr) {
                vemerrno = VEME_BAD_ARGS;
                return -1;
            }
            value += values[i];
            value += ' ';
        }
        newLine = std::string(key) + "=\"" + value + "\"\n";
        if (!readsBackAs(newLine, key, value)) {
            vemerrno = VEME_BAD_ARGS;
            return -1;
        }
    } else if (keyOf(std::string(key) + "=") != key) {
        // keyOf gives an empty text for A B and only A for A=B, so keys that no line could carry
        // end here.
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    // A link is written through: the file replaced is its target, with the
    // new file made beside the target.
    char real[PATH_MAX];
    if (realpath(path, real) == nullptr) return -1;
    FILE *in = osFopenRegular_(real);
    if (in == nullptr) return -1;
    struct stat st;
    if (fstat(fileno(in), &st) != 0) {
        fclose(in);
        return -1;
    }
    // Being in the target's directory keeps the final move within one file system.
    std::string tmp = std::string(real) + ".tmpXXXXXX";
    int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) {
        fclose(in);
        return -1;
    }
    // The old file's mode only when it is the writer's own, never its set-id
    // bits; else the mode a new file gets.
    mode_t mask = umask(0);
    umask(mask);
    // With a mask of 022, another owner's file gives 0644; the writer's own 04755 gives 0755.
    mode_t mode = st.st_uid == geteuid() ? (st.st_mode & 0777) : (0666 & ~mask);
    bool ok = fchmod(fd, mode) == 0;
    FILE *out = ok ? fdopen(fd, "w") : nullptr;
    if (out == nullptr) {
        close(fd);
        ok = false;
    }
    // The file goes by the reader's logical lines: those of the key are
    // replaced whole (their continuation lines with them), the bytes of
    // everything else are copied as they stand.
    bool matched = false;
    int last = '\n';
    // Input before this offset is already dealt with. If the key's line spans bytes 10 to 20 of
    // 50, bytes 0 to 10 are copied, the new line is written, this becomes 20, and the tail copy
    // takes 20 to 50.
    long copied = 0;
    long lineStart = 0;
    std::string logical;
    while (ok && readLogicalLine(in, logical, &lineStart)) {
        long lineEnd = ftell(in);
        if (lineStart < 0 || lineEnd < 0) {
            ok = false;
            break;
        }
        if (keyOf(logical) != key) continue;
        matched = true;
        ok = copyRange(fileno(in), copied, lineStart, out, &last);
        if (ok && put) {
            ok = fputs(newLine.c_str(), out) != EOF;
            last = '\n';
        }
        copied = lineEnd;
    }
    if (ferror(in)) ok = false;
    if (ok) {
        fseek(in, 0, SEEK_END);
        long end = ftell(in);
        ok = end >= 0 && copyRange(fileno(in), copied, end, out, &last);
    }
    fclose(in);
    if (ok && !matched && put) {
        // Ends an unfinished last line so the new one does not join it; last starts as a newline,
        // so an empty file gains no blank line.
        if (last != '\n' && fputc('\n', out) == EOF) ok = false;
        if (ok && fputs(newLine.c_str(), out) == EOF) ok = false;
    }
    if (out != nullptr) {
        // Data must be flushed to the descriptor before fsync can cover it, and both come before
        // the move so that the name does not point at unwritten content.
        if (fflush(out) != 0 || fsync(fileno(out)) != 0) ok = false;
        if (fclose(out) != 0) ok = false;
    }
    if (!ok) {
        unlink(tmp.c_str());
        return -1;
    }
    int rc = saferename(tmp.c_str(), real);
    if (rc != 0) unlink(tmp.c_str());
    return rc;
}
