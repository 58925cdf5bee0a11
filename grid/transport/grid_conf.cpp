#include "grid/transport/grid_conf.h"

#include <cctype>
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

char *_getRukConfFilePath(void) {
    for (const char *var : {"RUK_ENVDIR", "RUK_CONFDIR"}) {
        const char *dir = rukconf_getenv(var);
        if (dir == nullptr) continue;
        std::string path = std::string(dir) + "/ruk.conf";
        if (path.size() < 256 && fileExists(path)) return strdup(path.c_str());
    }
    return strdup("/etc/ruk.conf");
}

int _parseKeyValue_(const char *line, char *key, char *value) {
    if (line == nullptr || key == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    const char *p = line;
    while (*p == ' ') p++;
    size_t k = 0;
    while (p[k] != '\0' && p[k] != ' ' && p[k] != '=') k++;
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
        e->paramValue = nullptr;
    }
}

int readrukconf(const char *path, confParamEnt *table) {
    if (table == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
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
        std::string key(line.size() + 1, '\0');
        std::string value(line.size() + 1, '\0');
        if (_parseKeyValue_(line.c_str(), key.data(), value.data()) != 0) continue;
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
        readrukconf(path, table);
        _setConfEnvs_(table);
    }
    return 0;
}

namespace {

// Texts that would end the quoted value or the line, and so add lines of
// their own to the file.
bool breaksLine(const char *text) { return strpbrk(text, "\n\r\"") != nullptr; }

}  // namespace

int setrukconfparam(const char *path, const char *key, int count, char **values) {
    if (path == nullptr || key == nullptr || key[0] == '\0') return -1;
    bool put = count > 0 && values != nullptr;
    if (breaksLine(key) || strchr(key, '=') != nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    std::string newLine;
    if (put) {
        newLine = std::string(key) + "=\"";
        for (int i = 0; i < count; i++) {
            if (values[i] == nullptr || breaksLine(values[i])) {
                vemerrno = VEME_BAD_ARGS;
                return -1;
            }
            newLine += values[i];
            newLine += ' ';
        }
        newLine += "\"\n";
    }
    FILE *in = osFopenRegular_(path);
    if (in == nullptr) return -1;
    struct stat st;
    if (fstat(fileno(in), &st) != 0) {
        fclose(in);
        return -1;
    }
    std::string tmp = std::string(path) + ".tmpXXXXXX";
    int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) {
        fclose(in);
        return -1;
    }
    // The new file keeps the old one's mode and owner.
    bool ok = fchmod(fd, st.st_mode & 07777) == 0;
    if (ok && (st.st_uid != geteuid() || st.st_gid != getegid())) ok = fchown(fd, st.st_uid, st.st_gid) == 0;
    FILE *out = ok ? fdopen(fd, "w") : nullptr;
    if (out == nullptr) {
        close(fd);
        ok = false;
    }
    bool matched = false;
    bool endsWithNewline = true;
    char *line = nullptr;
    size_t cap = 0;
    ssize_t n;
    while (ok && (n = getline(&line, &cap, in)) > 0) {
        std::string text(line, static_cast<size_t>(n));
        size_t eq = text.find('=');
        if (eq != std::string::npos && text.compare(0, eq, key) == 0 && eq == strlen(key)) {
            matched = true;
            if (put && fputs(newLine.c_str(), out) == EOF) ok = false;
            continue;
        }
        endsWithNewline = text.back() == '\n';
        if (fwrite(text.data(), 1, text.size(), out) != text.size()) ok = false;
    }
    free(line);
    if (ferror(in)) ok = false;
    fclose(in);
    if (ok && !matched && put) {
        if (!endsWithNewline && fputc('\n', out) == EOF) ok = false;
        if (ok && fputs(newLine.c_str(), out) == EOF) ok = false;
    }
    if (out != nullptr) {
        if (fflush(out) != 0 || fsync(fileno(out)) != 0) ok = false;
        if (fclose(out) != 0) ok = false;
    }
    if (!ok) {
        unlink(tmp.c_str());
        return -1;
    }
    int rc = saferename(tmp.c_str(), path);
    if (rc != 0) unlink(tmp.c_str());
    return rc;
}
