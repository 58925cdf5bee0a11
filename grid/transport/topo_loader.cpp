#include "grid/transport/topo_loader.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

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
    gridPluginUnload_(topoLoader_.current_plugin, h);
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
    void *h = nullptr;
    void *entry = nullptr;
    switch (gridPluginOpen_(path, log, kMe, "Topology library", "topology library", "topology_plugin_initialize", &h,
                            &entry)) {
        case PLUGIN_OPENED: break;
        case PLUGIN_OPEN_NOPATH: return TOPO_NOPATH;
        case PLUGIN_OPEN_NOENTRY: return TOPO_NOENTRY;
        default: return TOPO_LOADFAIL;
    }
    if (param == nullptr) param = gridPluginEnv_("TOPOLOGY_PLUGIN_PARAM");
    auto init = reinterpret_cast<topology_plugin_init_func>(entry);
    topology_plugin_t &p = topoLoader_.current_plugin;
    p.name = strdup(path);
    if (p.name == nullptr) {
        gridPluginClose_(h);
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
    gridPluginUnload_(p, p.handle);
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
