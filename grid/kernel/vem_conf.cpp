#include "grid/kernel/vem_conf.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "grid/kernel/vem_errno.h"
#include "grid/transport/grid_conf.h"
#include "grid/transport/text_scan.h"

namespace {

const int kPathMax = 1024;
const int kDefaultConnTimeout = 5;
const int kDefaultReadTimeout = 60;

enum {
    K_MASTER_LIST,
    K_KD_PORT,
    K_CONNECT_TIMEOUT,
    K_READ_TIMEOUT,
    K_CLUSTER_ID,
    K_PREFERRED_IP_MASK,
    K_DUALSTACK_PREFER_IPV6,
    K_KD_TS_PORT,
    K_TRANSPORT_SECURITY,
    K_CLIENT_TS_PARAMS,
    K_MASTER_LIST_PXM,
    K_COUNT
};

const char *const kKeys[K_COUNT] = {
    "RUK_MASTER_LIST",        "RUK_KD_PORT",           "RUK_CONNECT_TIMEOUT",       "RUK_READ_TIMEOUT",
    "RUK_CLUSTER_ID",         "RUK_PREFERRED_IP_MASK", "RUK_DUALSTACK_PREFER_IPV6", "RUK_KD_TS_PORT",
    "RUK_TRANSPORT_SECURITY", "RUK_CLIENT_TS_PARAMS",  "RUK_MASTER_LIST_PXM"};

// The path the caller gave (its first 1023 characters), else ruk.conf in
// RUK_ENVDIR or RUK_CONFDIR; empty when the reader must search itself.
void confFilePath(const char *given, const char *fallbackDir, char path[kPathMax]) {
    path[0] = '\0';
    if (given != nullptr) {
        snprintf(path, kPathMax, "%s", given);
        return;
    }
    char *dir = nullptr;
    for (const char *var : {"RUK_ENVDIR", "RUK_CONFDIR"}) {
        confParamEnt one[] = {{var, nullptr}, {nullptr, nullptr}};
        _setConfEnvs_(one);
        if (one[0].paramValue != nullptr) {
            dir = one[0].paramValue;
            break;
        }
    }
    if (dir != nullptr) {
        if (snprintf(path, kPathMax, "%s/ruk.conf", dir) >= kPathMax) path[0] = '\0';
        free(dir);
    } else if (fallbackDir != nullptr) {
        snprintf(path, kPathMax, "%s/ruk.conf", fallbackDir);
    }
}

// atoi-style: leading blanks, a sign, leading digits; 0 without digits. Values
// beyond the int32 range saturate instead of wrapping.
int32_t decimal(const char *text) {
    if (text == nullptr) return 0;
    errno = 0;
    long v = strtol(text, nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

vem_libconf_t *failConf(confParamEnt *table, vem_libconf_t *conf, int err) {
    _freeValues_(table);
    vem_free_libconf(conf);
    vemerrno = err;
    return nullptr;
}

}  // namespace

vem_libconf_t *vem_libconf(const char *confPath) {
    confParamEnt table[K_COUNT + 1];
    for (int i = 0; i < K_COUNT; i++) table[i] = {kKeys[i], nullptr};
    table[K_COUNT] = {nullptr, nullptr};

    char path[kPathMax];
    confFilePath(confPath, nullptr, path);
    initrukenv(path[0] != '\0' ? path : nullptr, table);

    const char *master = table[K_MASTER_LIST].paramValue;
    if (master == nullptr) master = table[K_MASTER_LIST_PXM].paramValue;
    if (master == nullptr || table[K_KD_PORT].paramValue == nullptr)
        return failConf(table, nullptr, VEME_BAD_CONF_ENV);

    auto *conf = static_cast<vem_libconf_t *>(calloc(1, sizeof(vem_libconf_t)));
    if (conf == nullptr) return failConf(table, nullptr, VEME_NO_MEM);
    conf->port = decimal(table[K_KD_PORT].paramValue);
    if (conf->port <= 0) return failConf(table, conf, VEME_BAD_CONF_ENV);
    conf->masterList = strdup(master);
    if (conf->masterList == nullptr) return failConf(table, conf, VEME_NO_MEM);
    _stripSpaces_(conf->masterList);
    if (conf->masterList[0] == '\0') return failConf(table, conf, VEME_BAD_CONF_ENV);

    const char *ct = table[K_CONNECT_TIMEOUT].paramValue;
    conf->connTimeout = ct != nullptr && decimal(ct) >= 0 ? decimal(ct) : kDefaultConnTimeout;
    const char *rt = table[K_READ_TIMEOUT].paramValue;
    conf->readTimeout = rt != nullptr && decimal(rt) >= 0 ? decimal(rt) : kDefaultReadTimeout;

    const char *ts = table[K_TRANSPORT_SECURITY].paramValue;
    if (ts != nullptr) {
        if (strcasecmp(ts, "SSL") != 0) return failConf(table, conf, VEME_BAD_CONF_ENV);
        conf->transportSec = 1;
        const char *tsPort = table[K_KD_TS_PORT].paramValue;
        if (tsPort == nullptr || decimal(tsPort) <= 0) return failConf(table, conf, VEME_BAD_CONF_ENV);
        conf->port = decimal(tsPort);
    }
    if (table[K_CLIENT_TS_PARAMS].paramValue != nullptr) {
        conf->tsParams = strdup(table[K_CLIENT_TS_PARAMS].paramValue);
        if (conf->tsParams == nullptr) return failConf(table, conf, VEME_NO_MEM);
    }
    _freeValues_(table);
    return conf;
}

char *vem_getconfparam(const char *key, const char *confPath) {
    if (key == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return nullptr;
    }
    char path[kPathMax];
    confFilePath(confPath, "/etc", path);
    confParamEnt table[] = {{key, nullptr}, {nullptr, nullptr}};
    initrukenv(path[0] != '\0' ? path : nullptr, table);
    if (table[0].paramValue == nullptr) vemerrno = VEME_NO_PARAM;
    return table[0].paramValue;
}

void vem_free_libconf(vem_libconf_t *conf) {
    if (conf == nullptr) return;
    free(conf->masterList);
    free(conf->extra);
    free(conf->tsParams);
    free(conf);
}

void vem_free_string(char **text) {
    if (text == nullptr) return;
    free(*text);
    *text = nullptr;
}

void vem_free_double(double **value) {
    if (value == nullptr) return;
    free(*value);
    *value = nullptr;
}

int vem_timeoutMs(int32_t seconds) {
    int64_t ms = static_cast<int64_t>(seconds) * 1000;
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}
