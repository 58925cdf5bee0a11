#include "grid/transport/sys_event.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

#include "grid/transport/grid_log.h"
#include "grid/transport/plugin_file.h"

eventState_t eventState_ = {nullptr, 0, nullptr, 3, nullptr, 0, 0};
int suppressEventLog = 0;

#define T(s) const_cast<char *>(s)
const vemEvent_t vemEventV[] = {
    {T("ruk_corekd"), 0, T("EVENT_SYS_CLS_OK_HOST"), 3, 1,
     T("When number of OK hosts in the cluster falls below threshold."), 1},
    {T("ruk_corekd"), 1, T("EVENT_SYS_CLS_FAILOVER_HOST"), 3, 1,
     T("When number of available master failover hosts falls below threshold."), 1},
    {T("ruk_corekd"), 2, T("EVENT_SYS_SLOT_UTL"), 4, 1, T("When slot utilization of a consumer falls below threshold."),
     2},
    {T("ruk_corekd"), 3, T("EVENT_SYS_SLOT_UNDER_ALLOCATION"), 3, 1,
     T("When the consumer cannot get what it owns when it has demand."), 2},
    {T("ruk_corekd"), 4, T("EVENT_SYS_HOST_UNAVAIL"), 4, 1, T("When any host of the cluster becomes unavailable."), 3},
    {T("ruk_corekd"), 5, T("EVENT_SYS_FAILOVER_RETRY"), 4, 1, T("When the failover retry happen for corekd."), 1},
    {T("ruk_corekd"), 6, T("EVENT_SYS_HOST_CLOSED"), 4, 1, T("When any host of the cluster become closed."), 3},
    {T("ruk_sc"), 7, T("EVENT_SYS_SVC_DOWN"), 2, 1, T("When a service goes down."), 2},
    {T("ruk_sc"), 10, T("EVENT_SYS_SVC_INST_UP"), 4, 1, T("When a service instance is started or restarted."), 4},
    {T("ruk_sc"), 9, T("EVENT_SYS_SVC_INST_DOWN"), 2, 1, T("When a service goes down."), 4},
    {T("ruk_sc"), 8, T("EVENT_SYS_SVC_UP"), 4, 1, T("When a service is started or restarted."), 2},
    {T("ruk_sc"), 20, T("EVENT_SYS_SVC_INST_START_FAIL"), 2, 1, T("When a service instance cannot startup."), 4},
    {T("ruk_corekd"), 11, T("EVENT_SYS_COREKD_UP"), 4, 1, T("When the corekd is started or restarted."), 2},
    {T("ruk_pxm"), 13, T("EVENT_SYS_PXM_UP"), 4, 1, T("When the pxm is started or restarted."), 2},
    {T("ruk_corekd"), 14, T("EVENT_SYS_HOST_DEACTIVATED"), 3, 1, T("When any host of the cluster become inactive."), 3},
    {T("ruk_corekd"), 15, T("EVENT_SYS_HOST_CLOSED_RECLAIM"), 3, 1,
     T("When any host of the cluster become closed_reclaim."), 3},
    {T("ruk_corekd"), 12, T("EVENT_SYS_COREKD_CFG_ERROR"), 2, 1,
     T("When configuration error prevents COREKD from starting."), 0},
    {T("ruk_corekd"), 16, T("EVENT_SYS_SLOT_UNDER_MINIMUM"), 3, 1,
     T("When allocated slots for a consumer is less than configured alert minimum."), 4},
    {T("ruk_pxm"), 17, T("EVENT_SYS_PXM_ROOT_REX_DENIED"), 2, 1, T("When starting activity as root is denied."), 3},
    {T("ruk_sc"), 18, T("EVENT_SYS_SVC_INST_STOP"), 4, 1, T("When a service is stopped by admin."), 4},
    {T("ruk_sc"), 19, T("EVENT_SYS_SVC_FROZEN"), 2, 1, T("When a service is frozen."), 2},
};
#undef T
const int vemEventC = static_cast<int>(sizeof(vemEventV) / sizeof(vemEventV[0]));

const char *const level_name_table[] = {"NULL", "Critical", "Error", "Warning", "Information"};
const int level_name_tblsize = 5;

namespace {

char *strdupFn(const char *s) { return s != nullptr ? strdup(s) : nullptr; }

const size_t kPathRoom = 1024;

vemEvent_t *entryOf(const char *source, int code) {
    int i = event_getidx4code(source, code);
    return i < 0 ? nullptr : &eventState_.event_table[i];
}

void releaseTable() {
    for (int i = 0; i < eventState_.event_tblsize; i++) event_clearevent(&eventState_.event_table[i]);
    free(eventState_.event_table);
    eventState_.event_table = nullptr;
    eventState_.event_tblsize = 0;
}

// Unloads one loaded or half-loaded plug-in.
int dropPlugin(eventPluginDesc_t *desc, void *handle, int code) {
    pluginclose(desc);
    gridPluginClose_(handle);
    return code;
}

}  // namespace

const eventUtilityFuncs utility_funcs = {event_getname4code, event_getcode4name, event_getname4level,
                                         event_getlevel4name, strdupFn};

int event2loglevel(int level) {
    switch (level) {
        case 0: return 4;
        case 1: return 2;
        case 2: return 3;
        case 3: return 4;
        case 4: return 6;
        default: return -1;
    }
}

int event_copyevent(vemEvent_t *entry, const vemEvent_t *row) {
    if (entry == nullptr || row == nullptr || row->source == nullptr || row->name == nullptr) return EVENT_BADARG;
    vemEvent_t e = *row;
    e.source = strdup(row->source);
    e.name = strdup(row->name);
    e.desc = row->desc != nullptr ? strdup(row->desc) : nullptr;
    if (e.source == nullptr || e.name == nullptr || (row->desc != nullptr && e.desc == nullptr)) {
        event_clearevent(&e);
        return EVENT_NOMEM;
    }
    *entry = e;
    return EVENT_OK;
}

void event_clearevent(vemEvent_t *entry) {
    if (entry == nullptr) return;
    free(entry->source);
    free(entry->name);
    free(entry->desc);
    memset(entry, 0, sizeof(*entry));
}

int event_init(const char *appName, int count, const vemEvent_t *rows, int threshold) {
    releaseTable();
    free(eventState_.appname);
    eventState_.appname = strdup(appName != nullptr ? appName : "");
    if (eventState_.appname == nullptr) return EVENT_NOMEM;
    if (count < 0 || (count > 0 && rows == nullptr)) return EVENT_BADARG;
    auto *table = static_cast<vemEvent_t *>(calloc(static_cast<size_t>(count) + 1, sizeof(vemEvent_t)));
    if (table == nullptr) return EVENT_NOMEM;
    for (int i = 0; i < count; i++) {
        int rc = event_copyevent(&table[i], &rows[i]);
        if (rc != EVENT_OK) {
            for (int j = 0; j < i; j++) event_clearevent(&table[j]);
            free(table);
            return rc;
        }
    }
    eventState_.event_table = table;
    eventState_.event_tblsize = count;
    eventState_.event_threshold = threshold != 0 ? threshold : 3;
    eventState_.nplugins = 0;
    return EVENT_OK;
}

int event_fini(void) {
    for (int i = 0; i < eventState_.nplugins; i++) {
        eventPlugin_t &p = eventState_.plugins[i];
        pluginclose(&p.desc);
        gridPluginClose_(p.handle);
        free(p.path);
    }
    free(eventState_.plugins);
    eventState_.plugins = nullptr;
    eventState_.nplugins = 0;
    eventState_.splugins = 0;
    releaseTable();
    free(eventState_.appname);
    eventState_.appname = nullptr;
    return 0;
}

void pluginclose(eventPluginDesc_t *desc) {
    if (desc == nullptr) return;
    if (desc->finish != nullptr) desc->finish(desc);
    desc->trigger = nullptr;
    free(desc->name);
    desc->name = nullptr;
}

namespace {

int loadPluginFrom(const char *path, const char *param, const char *dir) {
    if (path == nullptr) return EVENT_BADARG;
    char file[kPathRoom];
    int n = snprintf(file, sizeof(file), "%s.so", path);
    if (n < 0 || static_cast<size_t>(n) >= sizeof(file)) return EVENT_LOADFAIL;
    void *h = gridPluginLoad_(file, dir, RTLD_NOW);
    if (h == nullptr) return EVENT_LOADFAIL;
    auto init = reinterpret_cast<eventPluginInitFunc>(dlsym(h, "event_plugin_initialize"));
    if (init == nullptr) {
        gridPluginClose_(h);
        return EVENT_NOENTRY;
    }
    eventPluginDesc_t desc = {};
    if (init(&utility_funcs, param, &desc) != 0) {
        // The plug-in said it failed: what it set up is its own.
        gridPluginClose_(h);
        return EVENT_INITFAIL;
    }
    if (desc.name == nullptr) return dropPlugin(&desc, h, EVENT_PLUGINNONAME);
    if (desc.trigger == nullptr) return dropPlugin(&desc, h, EVENT_INITFAIL);
    for (int i = 0; i < eventState_.nplugins; i++)
        if (strcmp(eventState_.plugins[i].desc.name, desc.name) == 0) return dropPlugin(&desc, h, EVENT_DUPLICATE);
    if (eventState_.nplugins >= eventState_.splugins) {
        int room = eventState_.splugins + 10;
        auto *grown = static_cast<eventPlugin_t *>(
            realloc(eventState_.plugins, sizeof(eventPlugin_t) * static_cast<size_t>(room)));
        if (grown == nullptr) return dropPlugin(&desc, h, EVENT_NOMEM);
        eventState_.plugins = grown;
        eventState_.splugins = room;
    }
    char *copy = strdup(file);
    if (copy == nullptr) return dropPlugin(&desc, h, EVENT_NOMEM);
    eventState_.plugins[eventState_.nplugins++] = eventPlugin_t{copy, h, desc};
    return EVENT_OK;
}

}  // namespace

int event_loadplugin(const char *path, const char *param) { return loadPluginFrom(path, param, nullptr); }

int eventinit(const char *pluginDir, const char *pluginList, const char *thresholdName) {
    if (pluginList == nullptr) return 0;
    int threshold = 3;
    if (thresholdName != nullptr) {
        if (strcmp(thresholdName, "LOG_INFO") == 0)
            threshold = 4;
        else if (strcmp(thresholdName, "LOG_WARNING") == 0)
            threshold = 3;
        else if (strcmp(thresholdName, "LOG_ERR") == 0)
            threshold = 2;
    }
    if (event_init("ruk", vemEventC, vemEventV, threshold) != EVENT_OK) return -1;
    char *list = strdup(pluginList);
    if (list == nullptr) return -2;
    int loaded = 0;
    char *at = list;
    for (;;) {
        char *open = strchr(at, '[');
        if (open == nullptr) break;
        char *close = strchr(open + 1, ']');
        if (close == nullptr) break;
        *open = '\0';
        *close = '\0';
        char path[kPathRoom];
        int n = pluginDir != nullptr ? snprintf(path, sizeof(path), "%s/%s", pluginDir, at)
                                     : snprintf(path, sizeof(path), "%s", at);
        // A cut path would name another file: the item is skipped.
        if (n >= 0 && static_cast<size_t>(n) < sizeof(path) && loadPluginFrom(path, open + 1, pluginDir) == EVENT_OK)
            loaded++;
        at = close + 1;
    }
    free(list);
    return loaded > 0 ? loaded : -3;
}

int event_trigger(const char *source, int code, int argc, ...) {
    vemEvent_t *e = entryOf(source, code);
    if (e == nullptr) return EVENT_NOEVENT;
    if (e->status == 0 || e->level > eventState_.event_threshold) return EVENT_OK;
    void *argv[EVENT_MAX_ARGS + 1] = {};
    int n = argc < 0 ? 0 : (argc > EVENT_MAX_ARGS ? EVENT_MAX_ARGS : argc);
    va_list ap;
    va_start(ap, argc);
    for (int i = 0; i < n; i++) argv[i] = va_arg(ap, void *);
    va_end(ap);
    for (int i = 0; i < eventState_.nplugins; i++) {
        eventPluginDesc_t &d = eventState_.plugins[i].desc;
        if (d.trigger != nullptr) d.trigger(source, code, e->name, e->level, n, argv);
    }
    return EVENT_OK;
}

int event_trigger_msg(const char *source, int code, const char *format, ...) {
    char *msg = static_cast<char *>(malloc(VEM_LOG_MSGLEN));
    if (msg == nullptr) return event_trigger(source, code, 0);
    msg[0] = '\0';
    if (format != nullptr) {
        va_list ap;
        va_start(ap, format);
        vsnprintf(msg, VEM_LOG_MSGLEN, format, ap);
        va_end(ap);
    }
    int level;
    if (suppressEventLog != 0) {
        level = getLogLevel(source, code);
    } else {
        vemEvent_t *e = entryOf(source, code);
        level = event2loglevel(e != nullptr ? e->level : 0);
    }
    if (level < 0) {
        vem_syslog(7, "Can't find consistent log level with event level");
        level = 4;
    }
    vem_syslog(level, "%s", msg);
    int rc = event_trigger(source, code, 1, msg);
    free(msg);
    return rc;
}

int event_getthreshold(void) { return eventState_.event_threshold; }

void event_setthreshold(int level) { eventState_.event_threshold = level; }

int event_getidx4code(const char *source, int code) {
    if (source == nullptr) return -1;
    for (int i = 0; i < eventState_.event_tblsize; i++) {
        const vemEvent_t &e = eventState_.event_table[i];
        if (e.code == code && strcmp(e.source, source) == 0) return i;
    }
    return -1;
}

int event_getidx4name(const char *name) {
    if (name == nullptr) return -1;
    for (int i = 0; i < eventState_.event_tblsize; i++)
        if (strcmp(eventState_.event_table[i].name, name) == 0) return i;
    return -1;
}

int event_getstatus4code(const char *source, int code, int *out) {
    if (out == nullptr) return EVENT_BADARG;
    vemEvent_t *e = entryOf(source, code);
    if (e == nullptr) return EVENT_NOEVENT;
    *out = e->status;
    return EVENT_OK;
}

int event_getlevel4code(const char *source, int code, int *out) {
    if (out == nullptr) return EVENT_BADARG;
    vemEvent_t *e = entryOf(source, code);
    if (e == nullptr) return EVENT_NOEVENT;
    *out = e->level;
    return EVENT_OK;
}

int event_getname4code(const char *source, int code, const char **out) {
    if (out == nullptr) return EVENT_BADARG;
    vemEvent_t *e = entryOf(source, code);
    if (e == nullptr) return EVENT_NOEVENT;
    *out = e->name;
    return EVENT_OK;
}

int event_getdesc4code(const char *source, int code, const char **out) {
    if (out == nullptr) return EVENT_BADARG;
    vemEvent_t *e = entryOf(source, code);
    if (e == nullptr) return EVENT_NOEVENT;
    *out = e->desc;
    return EVENT_OK;
}

int event_setstatus4code(const char *source, int code, int status) {
    vemEvent_t *e = entryOf(source, code);
    if (e == nullptr) return EVENT_NOEVENT;
    e->status = status;
    return EVENT_OK;
}

int event_setlevel4code(const char *source, int code, int level) {
    vemEvent_t *e = entryOf(source, code);
    if (e == nullptr) return EVENT_NOEVENT;
    e->level = level;
    return EVENT_OK;
}

int event_getcode4name(const char *name, const char **outSource, int *outCode) {
    if (outSource == nullptr || outCode == nullptr) return EVENT_BADARG;
    int i = event_getidx4name(name);
    if (i < 0) return EVENT_NONAME;
    *outSource = eventState_.event_table[i].source;
    *outCode = eventState_.event_table[i].code;
    return EVENT_OK;
}

int event_getname4level(int level, const char **out) {
    if (out == nullptr) return EVENT_BADARG;
    if (level < 0 || level >= level_name_tblsize) return EVENT_BADLEVEL;
    *out = level_name_table[level];
    return EVENT_OK;
}

int event_getlevel4name(const char *name, int *out) {
    if (out == nullptr) return EVENT_BADARG;
    if (name == nullptr) return EVENT_NONAME;
    for (int i = 0; i < level_name_tblsize; i++) {
        if (strcmp(level_name_table[i], name) == 0) {
            *out = i;
            return EVENT_OK;
        }
    }
    return EVENT_NONAME;
}

int getLogLevel(const char *source, int code) {
    if (source == nullptr) return -1;
    for (int i = 0; i < vemEventC; i++)
        if (vemEventV[i].code == code && strcmp(vemEventV[i].source, source) == 0)
            return event2loglevel(vemEventV[i].level);
    return -1;
}
