// Stand-in authorisation plug-in. isAllowed(user, ...) answers 0 for the
// user "alice" and 17 (no such user) for anyone else; the other operations
// answer 0. Parameter words: initfail, noisallowed, fin=PATH (finalize
// appends "fin"). It hangs a block of its own on the table (freed by the
// loader).
#include <cstdlib>
#include <cstring>
#include <string>

#include "grid/transport/rbac_loader.h"
#include "tests/data/gridplugins/param_words.h"

namespace {

std::string gFin;

int one(void *) { return 0; }
int two(void *, void *) { return 0; }
int roles(void *, int, void *) { return 0; }
int assign(void *, void *, int) { return 0; }
int allowed(void *user, void *, void *, void *) {
    return user != nullptr && strcmp(static_cast<char *>(user), "alice") == 0 ? 0 : 17;
}
void finalize() { plugparam::note(gFin, "fin"); }

}  // namespace

extern "C" int rbac_plugin_initialize(plugin_services *, const char *param, rbac_plugin_ops *ops) {
    std::string p = param != nullptr ? param : "";
    ops->plugindata = malloc(64);
    if (plugparam::flag(p, "initfail")) return 1;
    gFin = plugparam::text(p, "fin=");
    ops->finalize = finalize;
    ops->createRole = one;
    ops->modifyRole = one;
    ops->deleteRole = one;
    ops->getPermissions = two;
    ops->getUsers4Role = two;
    ops->getRbacRoles = roles;
    ops->assignUsers2Role = assign;
    ops->unassignUsers4Role = assign;
    ops->deleteUser = one;
    ops->deleteConsumer = one;
    if (!plugparam::flag(p, "noisallowed")) ops->isAllowed = allowed;
    return 0;
}
