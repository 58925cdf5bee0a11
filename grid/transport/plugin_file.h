// Where the grid layer may load plug-in code from. Every plug-in the grid
// layer loads (channel security entries, security, event, authorisation and
// topology plug-ins) is found and loaded here: the file must lie in the
// configured plug-in directory, no symbolic link may lead to it, and the file
// and every directory above it must belong to root or to the process's
// effective user and be writable by no one else. The file is opened once and
// loaded through that descriptor, so that no other user can put code into
// the process or swap the file, or a directory above it, between the check
// and the load.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

// The configured plug-in directory: dir when set, else RUK_LIBDIR (taken
// from the environment only where the process may take it from there); null
// when neither names one.
const char *gridPluginDir_(const char *dir);

// Opens the plug-in file name for reading, checked as above; the descriptor
// (close-on-exec) with the cleaned path in *path (when not null), or -1. A
// name without a slash is looked up in the configured directory; a name with
// one must lie in that directory, or, when no directory is configured, every
// directory it names is the one checked. A refusal is logged at level 3 with
// the reason; a file that does not exist is not logged (errno ENOENT).
int gridPluginFd_(const char *name, const char *dir, std::string *path);

// The cleaned path of the plug-in file, checked as gridPluginFd_ checks it; a
// heap text the caller frees, or null. It tells which file would load; the
// load itself goes through gridPluginLoad_.
char *gridPluginFile_(const char *name, const char *dir);

// Opens the plug-in file as gridPluginFd_ does and loads that descriptor with
// the dlopen flags; the handle, or null (refused, missing, or the loader
// failed: dlerror tells).
void *gridPluginLoad_(const char *name, const char *dir, int flags);

// Reads an environment variable that names plug-in code or its parameter;
// null in a process running with raised rights, which does not let an
// inherited environment choose the code it runs.
const char *gridPluginEnv_(const char *name);

// A loader's logging service: syslog priorities, printf-style formats in
// which "%m" stands for the text of the current system error.
typedef void (*plugin_log_func)(int priority, const char *fmt, ...);

// The caller's table of services handed unchanged to the authorisation and
// topology plug-ins. The loaders use only the sixth entry, the logging
// function, which may be null; the first five are the caller's own.
struct plugin_services {
    void *entry[5];
    plugin_log_func log;
};

// Where gridPluginOpen_ stopped.
enum plugin_open_result {
    PLUGIN_OPENED = 0,
    PLUGIN_OPEN_NOPATH,    // path is not an existing regular file
    PLUGIN_OPEN_LOADFAIL,  // refused by the checks above, or dlopen failed
    PLUGIN_OPEN_NOENTRY    // the library lacks the entry point
};

// The first steps of a one-plug-in loader: checks that path names an
// existing regular file, opens it through gridPluginFd_, loads it and
// finds its entry point, setting *handle and *entry on PLUGIN_OPENED (on any
// other result nothing stays open). Logged through log when not null, as
// "<me>: <library> <path> ...": a failed stat other than ENOENT at level 4,
// a file that is not regular at level 7; a refused or failed load at level
// 3, as "<me>: Failed to load <loadName> due to <why>", only when loadName
// is not null.
int gridPluginOpen_(const char *path, plugin_log_func log, const char *me, const char *library,
                    const char *loadName, const char *entryName, void **handle, void **entry);

// Closes a library gridPluginOpen_ opened; nothing for null.
void gridPluginClose_(void *h);

// Undoes a one-plug-in loader's load: frees the plug-in's data and the path
// copy, clears the operation table and closes the library at h (when not
// null). The plug-in record has the members name, handle and ops, and ops
// has plugindata.
template <class Plugin>
void gridPluginUnload_(Plugin &p, void *h) {
    free(p.ops.plugindata);
    memset(&p.ops, 0, sizeof(p.ops));
    free(p.name);
    p.name = nullptr;
    gridPluginClose_(h);
    p.handle = nullptr;
}
