#include "grid/transport/rbac_loader.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

rbac_loader_t rbacLoader_ = {};

namespace {

const char kMe[] = "RBAC_initialize()";

bool requiredSet(const rbac_plugin_ops &o) {
    return o.createRole && o.modifyRole && o.deleteRole && o.getPermissions && o.getUsers4Role &&
           o.getRbacRoles && o.assignUsers2Role && o.unassignUsers4Role && o.deleteUser && o.deleteConsumer &&
           o.isAllowed;
}

rbac_plugin_ops *loaded() { return rbacLoader_.initialized ? &rbacLoader_.current_plugin.ops : nullptr; }

}  // namespace

int RBAC_initialize(const char *path, const char *param, plugin_services *services) {
    if (rbacLoader_.initialized) return RBAC_OK;
    if (path == nullptr) path = gridPluginEnv_("RBAC_PLUGIN_NAME");
    if (path == nullptr) return RBAC_NOPATH;
    plugin_log_func log = services != nullptr ? services->log : nullptr;
    void *h = nullptr;
    void *entry = nullptr;
    switch (gridPluginOpen_(path, log, kMe, "authorization library", nullptr, "rbac_plugin_initialize", &h,
                            &entry)) {
        case PLUGIN_OPENED: break;
        case PLUGIN_OPEN_NOPATH: return RBAC_NOPATH;
        case PLUGIN_OPEN_NOENTRY: return RBAC_NOENTRY;
        default: return RBAC_LOADFAIL;
    }
    if (param == nullptr) param = gridPluginEnv_("RBAC_PLUGIN_PARAM");
    auto init = reinterpret_cast<rbac_plugin_init_func>(entry);
    rbac_plugin_t &p = rbacLoader_.current_plugin;
    p.name = strdup(path);
    if (p.name == nullptr) {
        gridPluginClose_(h);
        return RBAC_NOMEM;
    }
    memset(&p.ops, 0, sizeof(p.ops));
    if (init(services, param, &p.ops) != 0 || !requiredSet(p.ops)) {
        // The plug-in may have hung its data on the table before failing.
        gridPluginUnload_(p, h);
        return RBAC_INITFAIL;
    }
    p.handle = h;
    rbacLoader_.initialized = 1;
    return RBAC_OK;
}

int RBAC_finalize(void) {
    if (!rbacLoader_.initialized) return 0;
    rbac_plugin_t &p = rbacLoader_.current_plugin;
    if (p.ops.finalize != nullptr) p.ops.finalize();
    gridPluginUnload_(p, p.handle);
    rbacLoader_.initialized = 0;
    return 0;
}

int RBAC_checkInit(void) { return rbacLoader_.initialized ? 0 : RBAC_NOTINIT; }

int RBAC_createRole(void *p1) { return loaded() ? loaded()->createRole(p1) : RBAC_NOTINIT; }
int RBAC_modifyRole(void *p1) { return loaded() ? loaded()->modifyRole(p1) : RBAC_NOTINIT; }
int RBAC_deleteRole(void *p1) { return loaded() ? loaded()->deleteRole(p1) : RBAC_NOTINIT; }
int RBAC_deleteUser(void *p1) { return loaded() ? loaded()->deleteUser(p1) : RBAC_NOTINIT; }
int RBAC_deleteConsumer(void *p1) { return loaded() ? loaded()->deleteConsumer(p1) : RBAC_NOTINIT; }
int RBAC_getPermissions(void *p1, void *p2) { return loaded() ? loaded()->getPermissions(p1, p2) : RBAC_NOTINIT; }
int RBAC_getUsers4Role(void *p1, void *p2) { return loaded() ? loaded()->getUsers4Role(p1, p2) : RBAC_NOTINIT; }
int RBAC_getRbacRoles(void *p1, int n, void *p2) {
    return loaded() ? loaded()->getRbacRoles(p1, n, p2) : RBAC_NOTINIT;
}
int RBAC_assignUsers2Role(void *p1, void *p2, int n) {
    return loaded() ? loaded()->assignUsers2Role(p1, p2, n) : RBAC_NOTINIT;
}
int RBAC_unassignUsers4Role(void *p1, void *p2, int n) {
    return loaded() ? loaded()->unassignUsers4Role(p1, p2, n) : RBAC_NOTINIT;
}
int RBAC_isAllowed(void *p1, void *p2, void *p3, void *p4) {
    return loaded() ? loaded()->isAllowed(p1, p2, p3, p4) : RBAC_NOTINIT;
}

int RBAC_rbacErr2Vemerr(int code) {
    switch (code) {
        case 5: return 2;
        case 6: return 1;
        case 13: return 113;
        case 15: return 112;
        case 17: return 51;
        case 18: return 75;
        case 19: return 30;
        default: return 114;
    }
}
