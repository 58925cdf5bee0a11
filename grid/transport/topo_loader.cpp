#include "grid/transport/topo_loader.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>

topology_loader_t topoLoader_ = {};

namespace {

const char kMe[] = "topology_initialize()";

void freeHostTable(void *v) { hashfree(static_cast<hashtab_t *>(v), free); }

void freeCache() {
    if (topoLoader_.loc_cache == nullptr) return;
    hashfree(topoLoader_.loc_cache, freeHostTable);
    topoLoader_.loc_cache = nullptr;
}

// Undoes a load after the path copy was made.
int failLoad(void *h, int code) {
    topology_plugin_t &p = topoLoader_.current_plugin;
    free(p.ops.plugindata);
    memset(&p.ops, 0, sizeof(p.ops));
    dlclose(h);
    free(p.name);
    p.name = nullptr;
    freeCache();
    return code;
}

void freeStrings(char **v, int n) {
    if (v == nullptr) return;
    for (int i = 0; i < n; i++) free(v[i]);
    free(v);
}

}  // namespace

int topology_initialize(const char *path, const char *param, plugin_services *services) {
    if (topoLoader_.initialized) return TOPO_OK;
    if (path == nullptr) path = gridPluginEnv_("TOPOLOGY_PLUGIN_NAME");
    if (path == nullptr) return TOPO_NOPATH;
    plugin_log_func log = services != nullptr ? services->log : nullptr;
    struct stat st;
    if (stat(path, &st) != 0) {
        int err = errno;
        if (err != ENOENT && log != nullptr) {
            errno = err;
            log(4, "%s: Topology library <%s> lstat failed: <%d> (%m)", kMe, path, err);
        }
        return TOPO_NOPATH;
    }
    if (!S_ISREG(st.st_mode)) {
        if (log != nullptr) log(7, "%s: Topology library <%s> is not a regular file", kMe, path);
        return TOPO_NOPATH;
    }
    if (param == nullptr) param = gridPluginEnv_("TOPOLOGY_PLUGIN_PARAM");
    char *real = gridPluginFile_(path, nullptr);
    if (real == nullptr) {
        if (log != nullptr) log(3, "%s: Failed to load topology library due to %s", kMe, "an unsafe plug-in file");
        return TOPO_LOADFAIL;
    }
    void *h = dlopen(real, RTLD_NOW);
    free(real);
    if (h == nullptr) {
        const char *why = dlerror();
        if (log != nullptr)
            log(3, "%s: Failed to load topology library due to %s", kMe, why != nullptr ? why : "unknown error");
        return TOPO_LOADFAIL;
    }
    auto init = reinterpret_cast<topology_plugin_init_func>(dlsym(h, "topology_plugin_initialize"));
    if (init == nullptr) {
        dlclose(h);
        return TOPO_NOENTRY;
    }
    topology_plugin_t &p = topoLoader_.current_plugin;
    p.name = strdup(path);
    if (p.name == nullptr) {
        dlclose(h);
        return TOPO_NOMEM;
    }
    memset(&p.ops, 0, sizeof(p.ops));
    if (init(services, param, &p.ops) != 0 || p.ops.resolve == nullptr || p.ops.getns == nullptr)
        return failLoad(h, TOPO_INITFAIL);
    topoLoader_.loc_cache = hashmake(7);
    char **names = nullptr;
    int n = p.ops.getns(&names);
    if (n < 0) return failLoad(h, TOPO_INITFAIL);
    for (int i = 0; i < n && names != nullptr; i++) {
        if (names[i] != nullptr && hashlookup(topoLoader_.loc_cache, names[i]) == nullptr)
            hashinstall(topoLoader_.loc_cache, names[i], hashmake(101));
        free(names[i]);
    }
    free(names);
    p.handle = h;
    topoLoader_.initialized = 1;
    return TOPO_OK;
}

int topology_finalize(void) {
    if (!topoLoader_.initialized) return 0;
    topology_plugin_t &p = topoLoader_.current_plugin;
    if (p.ops.finalize != nullptr) p.ops.finalize();
    free(p.ops.plugindata);
    memset(&p.ops, 0, sizeof(p.ops));
    free(p.name);
    p.name = nullptr;
    if (p.handle != nullptr) dlclose(p.handle);
    p.handle = nullptr;
    freeCache();
    topoLoader_.initialized = 0;
    return 0;
}

int topology_resolve(const char *ns, char **hosts, int count, char ***result) {
    if (!topoLoader_.initialized) return TOPO_NOTINIT;
    if (ns == nullptr || hosts == nullptr || count < 0) return -1;
    auto *tab = static_cast<hashtab_t *>(hashlookup(topoLoader_.loc_cache, ns));
    if (tab == nullptr) return -1;
    for (int i = 0; i < count; i++)
        if (hosts[i] == nullptr) return -1;
    auto **asked = static_cast<char **>(malloc(sizeof(char *) * (static_cast<size_t>(count) + 1)));
    if (asked == nullptr) return -1;
    int nAsked = 0;
    for (int i = 0; i < count; i++)
        if (hashlookup(tab, hosts[i]) == nullptr) asked[nAsked++] = hosts[i];
    char **values = nullptr;
    int got = topoLoader_.current_plugin.ops.resolve(ns, asked, nAsked, &values);
    if (got < 0 || got != nAsked) {
        if (got > 0) freeStrings(values, got);
        free(asked);
        return -1;
    }
    for (int i = 0; i < nAsked; i++) {
        if (values == nullptr || values[i] == nullptr) {
            // The plug-in broke its promise: nothing is cached from this answer.
            freeStrings(values, nAsked);
            free(asked);
            return -1;
        }
    }
    auto **out = static_cast<char **>(calloc(static_cast<size_t>(count) + 1, sizeof(char *)));
    if (out == nullptr) {
        freeStrings(values, nAsked);
        free(asked);
        if (result != nullptr) *result = nullptr;
        return -1;
    }
    for (int i = 0; i < nAsked; i++) {
        if (hashlookup(tab, asked[i]) == nullptr)
            hashinstall(tab, asked[i], values[i]);
        else
            free(values[i]);  // the same host twice in one call: stored once
    }
    free(values);
    free(asked);
    for (int i = 0; i < count; i++) {
        out[i] = strdup(static_cast<char *>(hashlookup(tab, hosts[i])));
        if (out[i] == nullptr) {
            freeStrings(out, i);
            if (result != nullptr) *result = nullptr;
            return -1;
        }
    }
    if (result != nullptr)
        *result = out;
    else
        freeStrings(out, count);
    return count;
}

int topology_getns(char ***names) {
    if (!topoLoader_.initialized) return TOPO_NOTINIT;
    return topoLoader_.current_plugin.ops.getns(names);
}

int topology_getdefaultns(char **result) {
    if (result != nullptr) *result = nullptr;
    if (!topoLoader_.initialized) return TOPO_NOTINIT;
    if (result == nullptr) return TOPO_BADARG;
    if (topoLoader_.current_plugin.ops.getdefaultns == nullptr) return 0;
    return topoLoader_.current_plugin.ops.getdefaultns(result);
}

int topology_getmaxsearch(int arg) {
    if (!topoLoader_.initialized) return TOPO_NOTINIT;
    if (topoLoader_.current_plugin.ops.getmaxsearch == nullptr) return 0;
    return topoLoader_.current_plugin.ops.getmaxsearch(arg);
}

int topology_invalidcache(const char *host) {
    if (!topoLoader_.initialized) return TOPO_NOTINIT;
    if (host == nullptr) return 0;
    hashwalk_t w;
    hashwalkstart(topoLoader_.loc_cache, &w);
    while (auto *tab = static_cast<hashtab_t *>(hashwalk(&w))) {
        while (void *loc = hashrm(tab, host)) free(loc);
    }
    hashwalkend(&w);
    return 0;
}
