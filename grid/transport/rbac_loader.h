// The authorisation plug-in loader: one role-based authorisation plug-in per
// process, loaded from the plug-in directory (grid/transport/plugin_file.h),
// whose operations the RBAC_ calls forward to. The loader keeps no lock:
// callers load the plug-in before using it from several threads and
// finalise it after they stop.
#pragma once

#include "grid/transport/plugin_file.h"

// The operation table a plug-in fills (cleared by the loader first). Slots
// createRole to isAllowed are required.
struct rbac_plugin_ops {
    void *plugindata;  // the plug-in's own (malloc); freed at finalisation
    void (*finalize)(void);
    int (*createRole)(void *p1);
    int (*modifyRole)(void *p1);
    int (*deleteRole)(void *p1);
    int (*getPermissions)(void *p1, void *p2);
    int (*getUsers4Role)(void *p1, void *p2);
    int (*getRbacRoles)(void *p1, int n, void *p2);
    int (*assignUsers2Role)(void *p1, void *p2, int n);
    int (*unassignUsers4Role)(void *p1, void *p2, int n);
    int (*deleteUser)(void *p1);
    int (*deleteConsumer)(void *p1);
    int (*isAllowed)(void *p1, void *p2, void *p3, void *p4);
};

struct rbac_plugin_t {
    char *name;  // the loader's copy of the library path
    void *handle;
    rbac_plugin_ops ops;
};

struct rbac_loader_t {
    int initialized;  // 1 while a plug-in is loaded
    rbac_plugin_t current_plugin;
};
extern rbac_loader_t rbacLoader_;

// The plug-in's entry point.
typedef int (*rbac_plugin_init_func)(plugin_services *services, const char *param, rbac_plugin_ops *ops);

// Loader result codes.
enum {
    RBAC_OK = 0,
    RBAC_NOPATH = 1,    // no library path, or not an existing regular file
    RBAC_NOTINIT = 2,   // no plug-in loaded
    RBAC_LOADFAIL = 3,  // cannot be loaded (also: refused by the plug-in file checks)
    RBAC_NOMEM = 5,
    RBAC_NOENTRY = 9,   // no rbac_plugin_initialize
    RBAC_INITFAIL = 10  // initialisation failed, or a required slot is empty
};

// Loads the plug-in at path (else RBAC_PLUGIN_NAME) with param (else
// RBAC_PLUGIN_PARAM); 0 at once when one is loaded.
int RBAC_initialize(const char *path, const char *param, plugin_services *services);
int RBAC_finalize(void);
int RBAC_checkInit(void);
// Forwarding calls: 2 when no plug-in is loaded, else the plug-in's result.
int RBAC_createRole(void *p1);
int RBAC_modifyRole(void *p1);
int RBAC_deleteRole(void *p1);
int RBAC_deleteUser(void *p1);
int RBAC_deleteConsumer(void *p1);
int RBAC_getPermissions(void *p1, void *p2);
int RBAC_getUsers4Role(void *p1, void *p2);
int RBAC_getRbacRoles(void *p1, int n, void *p2);
int RBAC_assignUsers2Role(void *p1, void *p2, int n);
int RBAC_unassignUsers4Role(void *p1, void *p2, int n);
int RBAC_isAllowed(void *p1, void *p2, void *p3, void *p4);
// The grid client error number for a plug-in result code.
int RBAC_rbacErr2Vemerr(int code);
