// System events of the grid layer and the event plug-ins that receive them.
// A live table holds the fixed set of events (hosts lost, services down,
// slot shortages, daemons started), each with a level (smaller is more
// severe) and an on/off status; an event at or below the threshold level
// goes to every loaded plug-in, in load order. Plug-ins are shared objects
// exporting event_plugin_initialize, loaded from the plug-in directory
// (grid/transport/plugin_file.h). No lock: the table and plug-in list are
// built while the process has one thread; triggers only read them.
#pragma once

#include <cstdarg>

// One event; live entries own their texts.
struct vemEvent_t {
    char *source;
    int code;
    char *name;
    int level;
    int status;  // 1 enabled
    char *desc;
    int tag;  // carried, never read
};

// The built-in events (21 rows) and the level names (5).
extern const vemEvent_t vemEventV[];
extern const int vemEventC;
extern const char *const level_name_table[];
extern const int level_name_tblsize;

// Most arguments handed to the plug-ins per event.
#define EVENT_MAX_ARGS 32

typedef int (*eventTriggerFunc)(const char *source, int code, const char *name, int level, int argc, void **argv);
struct eventPluginDesc_t;
typedef int (*eventFinishFunc)(eventPluginDesc_t *desc);

// Filled by the plug-in: its name (freed by the framework with free), the
// trigger operation, and an optional finish operation.
struct eventPluginDesc_t {
    char *name;
    eventTriggerFunc trigger;
    eventFinishFunc finish;
};

struct eventPlugin_t {
    char *path;  // as loaded, with ".so"
    void *handle;
    eventPluginDesc_t desc;
};

// The services handed to each plug-in.
struct eventUtilityFuncs {
    int (*getname4code)(const char *source, int code, const char **out);
    int (*getcode4name)(const char *name, const char **outSource, int *outCode);
    int (*getname4level)(int level, const char **out);
    int (*getlevel4name)(const char *name, int *out);
    char *(*strdup_fn)(const char *s);
};
extern const eventUtilityFuncs utility_funcs;

typedef int (*eventPluginInitFunc)(const eventUtilityFuncs *services, const char *param, eventPluginDesc_t *desc);

// Framework result codes.
enum {
    EVENT_OK = 0,
    EVENT_NOMEM = 1,
    EVENT_BADARG = 2,
    EVENT_NOEVENT = 3,
    EVENT_BADLEVEL = 4,
    EVENT_NONAME = 5,
    EVENT_LOADFAIL = 6,  // cannot be loaded (also: refused by the plug-in file checks)
    EVENT_NOENTRY = 7,
    EVENT_PLUGINNONAME = 8,
    EVENT_INITFAIL = 9,
    EVENT_DUPLICATE = 11
};

// Process-wide state.
struct eventState_t {
    vemEvent_t *event_table;
    int event_tblsize;
    char *appname;
    int event_threshold;  // 3 at start
    eventPlugin_t *plugins;
    int nplugins;
    int splugins;
};
extern eventState_t eventState_;
extern int suppressEventLog;

// Log level of an event level: 0 -> 4, 1 -> 2, 2 -> 3, 3 -> 4, 4 -> 6, else -1.
int event2loglevel(int level);

// Sets the framework up from the built-in table with the threshold named by
// thresholdName ("LOG_INFO" 4, "LOG_WARNING" 3, "LOG_ERR" 2, else 3) and
// loads the plugins of pluginList, items written one after the other as
// name[param] (the name taken exactly, blanks included), from pluginDir.
// The number loaded; 0 for a null list; -1 (event_init failed), -2 (no copy
// of the list), -3 (none loaded).
int eventinit(const char *pluginDir, const char *pluginList, const char *thresholdName);
int event_init(const char *appName, int count, const vemEvent_t *rows, int threshold);
int event_fini(void);
// Loads "<path>.so" (within 1,024 bytes) from the plug-in directory.
int event_loadplugin(const char *path, const char *param);
// Hands the event to the plug-ins with up to 32 pointer arguments; 3 when it
// is not in the table, else 0.
int event_trigger(const char *source, int code, int argc, ...);
// Logs the formatted message (16,384 bytes) at the event's log level and
// hands it to the plug-ins as the one argument; event_trigger's result.
int event_trigger_msg(const char *source, int code, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
int event_getthreshold(void);
void event_setthreshold(int level);
int event_getstatus4code(const char *source, int code, int *out);
int event_getlevel4code(const char *source, int code, int *out);
int event_getname4code(const char *source, int code, const char **out);
int event_getdesc4code(const char *source, int code, const char **out);
int event_setstatus4code(const char *source, int code, int status);
int event_setlevel4code(const char *source, int code, int level);
int event_getcode4name(const char *name, const char **outSource, int *outCode);
int event_getname4level(int level, const char **out);
int event_getlevel4name(const char *name, int *out);
int event_getidx4code(const char *source, int code);
int event_getidx4name(const char *name);
int event_copyevent(vemEvent_t *entry, const vemEvent_t *row);
void event_clearevent(vemEvent_t *entry);
void pluginclose(eventPluginDesc_t *desc);
// The log level of the built-in row of that event, or -1.
int getLogLevel(const char *source, int code);
