// The security plug-in framework: loads security plug-ins (shared objects
// exporting sec_plugin_initialize), keeps the process-wide table of loaded
// plug-ins with their reference counts, hands each plug-in its table of nine
// services and takes back its table of 25 operations.
//
// Slot 0 of the table is the default plug-in (sec_initialize /
// sec_finalize); slots 1 to 9 hold plug-ins loaded by name (sec_initialize2 /
// sec_finalize2). A plug-in taken out of its slot while references remain
// stays loaded for them; it is unloaded with its last reference. The
// framework writes no message and takes no lock: loads, releases and context
// creation must not overlap.
//
// This header is also the calling convention every plug-in is built against.
#pragma once

#include <cstddef>

// Result codes shared by the framework, the contexts and the plug-ins.
enum {
    SEC_OK = 0,
    SEC_NONAME = 1,     // no plug-in name; also "no" of the callback and the two is-impl tests
    SEC_NODEFAULT = 2,  // no default plug-in is loaded
    SEC_LOADFAIL = 3,   // the dynamic loader refused the file
    SEC_NOTIMPL = 4,    // the plug-in does not offer the operation
    SEC_NOMEM = 7,
    SEC_BADARG = 8,    // a required pointer is null or a required length is 0
    SEC_COMPLETE = 9,  // authentication exchange complete
    SEC_REFUSED = 10,  // exchange refused at its start
    SEC_AUTHFAIL = 11,
    SEC_CONTINUE = 12,  // send the output token and wait for the peer's
    SEC_NOENTRY = 13,   // no sec_plugin_initialize in the library
    SEC_INITFAIL = 14,  // initialisation failed or a mandatory slot is empty
    SEC_NAMETOOLONG = 16,
    SEC_CREDEXPIRED = 18,
    SEC_NOCRED = 19,
    SEC_TOOMANY = 20,    // slots 1 to 9 are all taken
    SEC_NOTLOADED = 21,  // no plug-in is registered under the name
    SEC_TOKENEXPIRED = 22,
    SEC_BADCONF = 23  // the plug-in's configuration is not properly defined
};

#define SEC_MAX_PLUGINS 10

struct sec_ctx;

// Answers a callback id: 0 with an allocated value (owned by the plug-in
// afterwards), non-zero when it has none.
typedef int (*sec_callback_func)(int id, void *data, void **out, int *outlen);

// One callback entry; a table ends with the entry whose id is 0.
struct sec_callback {
    int id;
    sec_callback_func func;
    void *data;
};

// The operations a plug-in fills in. Slots client_initialize to
// remote_username are mandatory. Every buffer handed out comes from the
// services' allocators; the receiver frees it.
struct sec_plugin_ops {
    char *plugin_name;  // allocated by the plug-in, freed by the framework
    int (*plugin_finalize)(void);
    int (*client_initialize)(sec_ctx *ctx);
    int (*client_start)(sec_ctx *ctx, void **out, int *outlen);
    int (*client_step)(sec_ctx *ctx, void *in, int inlen, void **out, int *outlen);
    int (*client_finalize)(sec_ctx *ctx);
    int (*server_initialize)(sec_ctx *ctx);
    int (*server_start)(sec_ctx *ctx, void *in, int inlen, void **out, int *outlen);
    int (*server_step)(sec_ctx *ctx, void *in, int inlen, void **out, int *outlen);
    int (*server_finalize)(sec_ctx *ctx);
    int (*local_username)(sec_ctx *ctx, char **out);
    int (*remote_username)(sec_ctx *ctx, char **out);
    int (*encrypt)(sec_ctx *ctx, void *data, int len, void **out, int *outlen);
    int (*decrypt)(sec_ctx *ctx, void *data, int len, void **out, int *outlen);
    int (*sign)(sec_ctx *ctx, void *data, int len, void **sig, int *siglen);
    int (*verify)(sec_ctx *ctx, void *data, int len, void *sig, int siglen);
    int (*get_cred)(sec_ctx *ctx, void **cred, int *len);
    int (*set_cred)(sec_ctx *ctx, void *cred, int len);
    int (*save_cred)(sec_ctx *ctx);
    int (*read_cred)(sec_ctx *ctx);
    int (*remove_cred)(sec_ctx *ctx);
    int (*clear_cred)(sec_ctx *ctx);
    int (*failreason)(sec_ctx *ctx, int *reason);
    int (*get_users)(sec_ctx *ctx, void *a, int n, void *b, void *c);
    int (*is_user)(sec_ctx *ctx, void *a);
};

// The services handed to sec_plugin_initialize; the table lives only for
// that call, so a plug-in keeps copies of the entries it needs.
struct sec_plugin_services {
    void *(*calloc_fn)(size_t n, size_t size);
    void *(*malloc_fn)(size_t size);
    void (*free_fn)(void *p);
    void *(*realloc_fn)(void *p, size_t size);
    char *(*strdup_fn)(const char *s);
    int (*callcallback)(sec_callback *table, int id, void **out, int *outlen);
    int (*ctx_getplugindata)(sec_ctx *ctx, void **out);
    int (*ctx_getcallbacks)(sec_ctx *ctx, sec_callback **out);
    int (*ctx_setplugindata)(sec_ctx *ctx, void *data);
};

// A security context (grid/transport/sec_context.h creates and ends them).
struct sec_ctx {
    void *plugindata;         // the plug-in's own
    sec_callback *callbacks;  // the context's copy of the creator's table
    sec_plugin_ops *ops;      // the operations of the plug-in it was made on
};

// One loaded plug-in.
struct sec_plugin {
    int refcount;
    char *filename;  // the loaded name after its last slash; the registry key
    void *handle;    // set once the plug-in is registered in a slot
    sec_plugin_ops ops;
};

// The plug-in entry point.
typedef int (*sec_plugin_init_func)(sec_plugin_services *services, const char *param, sec_plugin_ops *ops);
extern "C" int sec_plugin_initialize(sec_plugin_services *services, const char *param, sec_plugin_ops *ops);

// The table and its count (-1 before the framework is initialised).
extern sec_plugin *current_plugin[SEC_MAX_PLUGINS];
extern int current_plugin_num;

// Loads the default plug-in from name (else SEC_PLUGIN_NAME) with param (else
// SEC_PLUGIN_PARAM), or takes one more reference when one is loaded.
int sec_initialize(const char *name, const char *param);
// Loads a plug-in by name into slots 1 to 9, or takes one more reference on
// the one registered under that file name; *registered receives an allocated
// copy of the registered file name (written only on success).
int sec_initialize2(const char *name, const char *param, char **registered);
// Releases the default plug-in; 0 (nothing changes when none is loaded).
int sec_finalize(void);
// Releases the plug-in registered under *registered, frees the text and
// clears the pointer; 21 when no slot holds it.
int sec_finalize2(char **registered);

// Framework services given to plug-ins.
int sec_callcallback(sec_callback *table, int id, void **out, int *outlen);
int sec_ctx_getplugindata(sec_ctx *ctx, void **out);
int sec_ctx_getcallbacks(sec_ctx *ctx, sec_callback **out);
int sec_ctx_setplugindata(sec_ctx *ctx, void *data);

// Table operations.
sec_plugin *new_plugin(void);
int delete_plugin(sec_plugin *p);
int insert_plugin(sec_plugin *p);
int insert_default_plugin(sec_plugin *p);
sec_plugin *get_default_plugin(void);
sec_plugin *get_plugin_by_filename(const char *filename);
const char *get_plugin_filename(const sec_plugin *p);
const char *get_plugin_name(const sec_plugin *p);
int initialize_framework(void);
int freeup_framework(void);
