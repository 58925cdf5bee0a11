// The topology plug-in loader: one plug-in per process, loaded from the
// plug-in directory (grid/transport/plugin_file.h), that tells where hosts
// sit in the site's name spaces. Resolved locations are cached per name
// space, so the plug-in is asked about a host once per name space until the
// host is invalidated; a request asks only for the hosts not cached yet, in
// one call. No lock: callers serialise every call.
#pragma once

#include "grid/transport/grid_hash.h"
#include "grid/transport/plugin_file.h"

// The operation table a plug-in fills (cleared by the loader first);
// resolve and getns are required.
struct topology_plugin_ops {
    void *plugindata;  // the plug-in's own (malloc); freed at finalisation
    void (*finalize)(void);
    // Stores a new array of count new location strings, one per host in
    // order, and returns count (0 for a count of 0), or a negative number.
    int (*resolve)(const char *ns, char **hosts, int count, char ***values);
    // Stores a new array of new name-space names and returns their number,
    // or a negative number.
    int (*getns)(char ***names);
    int (*getdefaultns)(char **result);
    int (*getmaxsearch)(int arg);
};

struct topology_plugin_t {
    char *name;  // the loader's copy of the library path
    void *handle;
    topology_plugin_ops ops;
};

struct topology_loader_t {
    int initialized;  // 1 while a plug-in is loaded
    topology_plugin_t current_plugin;
    // Name space -> host table (host -> owned location string).
    hashtab_t *loc_cache;
};
extern topology_loader_t topoLoader_;

typedef int (*topology_plugin_init_func)(plugin_services *services, const char *param, topology_plugin_ops *ops);

// Result codes of topology_initialize.
enum {
    TOPO_OK = 0,
    TOPO_NOPATH = -1,    // no library path, or not an existing regular file
    TOPO_NOTINIT = -2,   // (other calls) no plug-in loaded
    TOPO_LOADFAIL = -3,  // cannot be loaded (also: refused by the plug-in file checks)
    TOPO_NOMEM = -5,
    TOPO_BADARG = -6,
    TOPO_NOENTRY = -7,   // no topology_plugin_initialize
    TOPO_INITFAIL = -8   // initialisation or getns failed, or a required slot is empty
};

// Loads the plug-in at path (else TOPOLOGY_PLUGIN_NAME) with param (else
// TOPOLOGY_PLUGIN_PARAM) and makes a cache for each name space it lists; 0
// at once when one is loaded.
int topology_initialize(const char *path, const char *param, plugin_services *services);
// Unloads the plug-in and frees the cache; 0.
int topology_finalize(void);
// Locations of count hosts in the name space: *result becomes a new array of
// count new strings (the caller's), in the order of hosts, and the result is
// count. -1 for a null name space or host array, a name space the plug-in
// did not list, a plug-in that fails or answers for another number of hosts
// (cache and *result untouched), or memory (*result null).
int topology_resolve(const char *ns, char **hosts, int count, char ***result);
int topology_getns(char ***names);
// *result is null first; -6 for a null address, 0 without the operation.
int topology_getdefaultns(char **result);
int topology_getmaxsearch(int arg);
// Forgets the host's cached location in every name space; 0.
int topology_invalidcache(const char *host);
