#include "grid/transport/sec_plugin.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

#include "grid/transport/grid_conf.h"
#include "grid/transport/plugin_file.h"

sec_plugin *current_plugin[SEC_MAX_PLUGINS] = {};
int current_plugin_num = -1;

namespace {

void *callocFn(size_t n, size_t size) { return calloc(n, size); }
void *mallocFn(size_t size) { return malloc(size); }
void freeFn(void *p) { free(p); }
void *reallocFn(void *p, size_t size) { return realloc(p, size); }
char *strdupFn(const char *s) { return strdup(s); }

// The mandatory slots client_initialize .. remote_username are all set.
bool mandatorySet(const sec_plugin_ops &o) {
    return o.client_initialize && o.client_start && o.client_step && o.client_finalize &&
           o.server_initialize && o.server_start && o.server_step && o.server_finalize && o.local_username &&
           o.remote_username;
}

// Undoes a failed load: the record's only reference, the framework when
// nothing else is registered, and the library.
int failLoad(sec_plugin *p, void *handle, int code) {
    delete_plugin(p);
    freeup_framework();
    gridPluginClose_(handle);
    return code;
}

// Loads the shared object into a new record; on success *out holds the
// record (not yet registered) and *handle the library.
int loadPlugin(const char *name, const char *param, sec_plugin **out, void **handle) {
    sec_plugin *p = new_plugin();
    if (p == nullptr) {
        freeup_framework();
        return SEC_NOMEM;
    }
    void *h = gridPluginLoad_(name, nullptr, RTLD_NOW);
    if (h == nullptr) return failLoad(p, nullptr, SEC_LOADFAIL);
    auto init = reinterpret_cast<sec_plugin_init_func>(dlsym(h, "sec_plugin_initialize"));
    if (init == nullptr) return failLoad(p, h, SEC_NOENTRY);
    const char *slash = strrchr(name, '/');
    p->filename = strdup(slash != nullptr ? slash + 1 : name);
    if (p->filename == nullptr) return failLoad(p, h, SEC_NOMEM);
    sec_plugin_services services = {callocFn,
                                    mallocFn,
                                    freeFn,
                                    reallocFn,
                                    strdupFn,
                                    sec_callcallback,
                                    sec_ctx_getplugindata,
                                    sec_ctx_getcallbacks,
                                    sec_ctx_setplugindata};
    int rc = init(&services, param, &p->ops);
    if (rc != 0) return failLoad(p, h, rc == SEC_BADCONF ? SEC_BADCONF : SEC_INITFAIL);
    if (!mandatorySet(p->ops)) return failLoad(p, h, SEC_INITFAIL);
    *out = p;
    *handle = h;
    return SEC_OK;
}

// Takes the record out of slot i after dropping one reference.
void releaseSlot(int i) {
    delete_plugin(current_plugin[i]);
    current_plugin[i] = nullptr;
    current_plugin_num--;
}

}  // namespace

int initialize_framework(void) {
    for (auto &slot : current_plugin) slot = nullptr;
    current_plugin_num = 0;
    return 0;
}

int freeup_framework(void) {
    if (current_plugin_num != 0) return 0;
    for (auto &slot : current_plugin) {
        if (slot != nullptr) {
            slot->refcount = 1;
            delete_plugin(slot);
        }
        slot = nullptr;
    }
    current_plugin_num = -1;
    return 0;
}

sec_plugin *new_plugin(void) {
    auto *p = static_cast<sec_plugin *>(calloc(1, sizeof(sec_plugin)));
    if (p != nullptr) p->refcount = 1;
    return p;
}

int delete_plugin(sec_plugin *p) {
    if (p == nullptr) return 0;
    if (--p->refcount > 0) return 0;
    if (p->ops.plugin_finalize != nullptr) p->ops.plugin_finalize();
    free(p->ops.plugin_name);
    memset(&p->ops, 0, sizeof(p->ops));
    free(p->filename);
    gridPluginClose_(p->handle);
    free(p);
    return 0;
}

int insert_default_plugin(sec_plugin *p) {
    if (current_plugin[0] != nullptr) return SEC_NONAME;
    current_plugin[0] = p;
    current_plugin_num++;
    return 0;
}

int insert_plugin(sec_plugin *p) {
    for (int i = 1; i < SEC_MAX_PLUGINS; i++) {
        if (current_plugin[i] == nullptr) {
            current_plugin[i] = p;
            current_plugin_num++;
            return 0;
        }
    }
    return SEC_TOOMANY;
}

sec_plugin *get_default_plugin(void) { return current_plugin_num < 0 ? nullptr : current_plugin[0]; }

sec_plugin *get_plugin_by_filename(const char *filename) {
    if (filename == nullptr || current_plugin_num < 0) return nullptr;
    for (sec_plugin *p : current_plugin)
        if (p != nullptr && p->filename != nullptr && strcmp(p->filename, filename) == 0) return p;
    return nullptr;
}

const char *get_plugin_filename(const sec_plugin *p) { return p != nullptr ? p->filename : nullptr; }

const char *get_plugin_name(const sec_plugin *p) { return p != nullptr ? p->ops.plugin_name : nullptr; }

int sec_initialize(const char *name, const char *param) {
    // The library to load: from the environment only where the process may
    // take it from there (not with raised rights).
    if (name == nullptr) name = rukconf_getenv("SEC_PLUGIN_NAME");
    if (name == nullptr) return SEC_NONAME;
    if (param == nullptr) param = rukconf_getenv("SEC_PLUGIN_PARAM");
    if (current_plugin_num < 0) initialize_framework();
    if (current_plugin[0] != nullptr) {
        current_plugin[0]->refcount++;
        return SEC_OK;
    }
    sec_plugin *p = nullptr;
    void *h = nullptr;
    int rc = loadPlugin(name, param, &p, &h);
    if (rc != SEC_OK) return rc;
    rc = insert_default_plugin(p);
    if (rc != 0) return failLoad(p, h, rc);
    p->handle = h;
    return SEC_OK;
}

int sec_initialize2(const char *name, const char *param, char **registered) {
    if (name == nullptr) return SEC_NONAME;
    if (param == nullptr) param = rukconf_getenv("SEC_PLUGIN_PARAM");
    if (current_plugin_num < 0) initialize_framework();
    if (sec_plugin *found = get_plugin_by_filename(name)) {
        char *copy = strdup(found->filename);
        if (copy == nullptr) return SEC_NOMEM;
        found->refcount++;
        if (registered != nullptr)
            *registered = copy;
        else
            free(copy);
        return SEC_OK;
    }
    sec_plugin *p = nullptr;
    void *h = nullptr;
    int rc = loadPlugin(name, param, &p, &h);
    if (rc != SEC_OK) return rc;
    char *copy = strdup(p->filename);
    if (copy == nullptr) return failLoad(p, h, SEC_NOMEM);
    rc = insert_plugin(p);
    if (rc != 0) {
        free(copy);
        return failLoad(p, h, rc);
    }
    p->handle = h;
    if (registered != nullptr)
        *registered = copy;
    else
        free(copy);
    return SEC_OK;
}

int sec_finalize(void) {
    // Nothing to release: changing the count here would let it reach 0 while
    // named plug-ins are still in use.
    if (current_plugin_num <= 0 || current_plugin[0] == nullptr) return 0;
    int before = current_plugin_num;
    releaseSlot(0);
    if (before == 1) freeup_framework();
    return 0;
}

int sec_finalize2(char **registered) {
    if (registered == nullptr || *registered == nullptr || current_plugin_num < 0) return SEC_NOTLOADED;
    for (int i = 0; i < SEC_MAX_PLUGINS; i++) {
        sec_plugin *p = current_plugin[i];
        if (p == nullptr || p->filename == nullptr || strcmp(p->filename, *registered) != 0) continue;
        releaseSlot(i);
        free(*registered);
        *registered = nullptr;
        if (current_plugin_num == 0) freeup_framework();
        return 0;
    }
    return SEC_NOTLOADED;
}

int sec_callcallback(sec_callback *table, int id, void **out, int *outlen) {
    if (table == nullptr || out == nullptr) return 1;
    for (sec_callback *e = table; e->id != 0; e++) {
        if (e->id != id) continue;
        if (e->func == nullptr) return 1;
        return e->func(id, e->data, out, outlen) != 0 ? 1 : 0;
    }
    return 1;
}

int sec_ctx_getplugindata(sec_ctx *ctx, void **out) {
    if (ctx == nullptr || out == nullptr) return SEC_BADARG;
    *out = ctx->plugindata;
    return 0;
}

int sec_ctx_getcallbacks(sec_ctx *ctx, sec_callback **out) {
    if (ctx == nullptr || out == nullptr) return SEC_BADARG;
    *out = ctx->callbacks;
    return 0;
}

int sec_ctx_setplugindata(sec_ctx *ctx, void *data) {
    if (ctx == nullptr) return SEC_BADARG;
    ctx->plugindata = data;
    return 0;
}
