#include "grid/transport/grid_conf.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/auxv.h>
#include <sys/stat.h>

#include "base/runtime/os_shim.h"
#include "grid/kernel/vem_errno.h"
#include "grid/transport/grid_util.h"
#include "grid/transport/text_scan.h"

namespace {

// Keys that choose the plug-in library, the service controller or the file
// itself: from the file only in a process with raised rights.
const char *const kGridFileOnlyKeys[] = {"RUK_SEC_PLUGIN", "RUK_LIBDIR", "SEC_PLUGIN_NAME", "RUK_SC_HOST",
                                         "RUK_SC_PORT",    "RUK_ENVDIR", "RUK_CONFDIR"};

bool fileOnlyKey(const char *name) {
    for (const char *k : kGridFileOnlyKeys)
        if (strcmp(k, name) == 0) return true;
    return false;
}

bool fileExists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

}  // namespace

int rukconf_secure(void) { return getauxval(AT_SECURE) != 0 ? 1 : 0; }

const char *rukconf_getenv(const char *name) {
    if (name == nullptr) return nullptr;
    const char *v = getenv(name);
    if (v == nullptr) return nullptr;
    if (rukconf_secure() && fileOnlyKey(name) && !put_env_owns(name)) return nullptr;
    return v;
}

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
    if (rc == 0 && ferror(fp)) {  // a file read in part is no configuration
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
