// Kerberos ticket forwarding; see batch/core/krb_ticket.h.
//
// The Kerberos types are declared here as far as these routines use them;
// the libraries are bound by name at run time.
#include "batch/core/krb_ticket.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/line_reader.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/invoker_rights.h"
#include "base/runtime/os_shim.h"
#include "base/wire/socket_io.h"

namespace {

// ---- The parts of the Kerberos interface these routines touch ----

using krb5_error_code = int32_t;
using krb5_int32 = int32_t;
using krb5_timestamp = int32_t;
using krb5_flags = int32_t;
using krb5_boolean = unsigned int;
struct krb5_context_st;
using krb5_context = krb5_context_st *;
struct krb5_ccache_st;
using krb5_ccache = krb5_ccache_st *;

struct krb5_data {
    krb5_int32 magic;
    unsigned int length;
    char *data;
};

struct krb5_principal_data {
    krb5_int32 magic;
    krb5_data realm;
    krb5_data *data;
    krb5_int32 length;
    krb5_int32 type;
};
using krb5_principal = krb5_principal_data *;

struct krb5_keyblock {
    krb5_int32 magic;
    int32_t enctype;
    unsigned int length;
    uint8_t *contents;
};

struct krb5_ticket_times {
    krb5_timestamp authtime;
    krb5_timestamp starttime;
    krb5_timestamp endtime;
    krb5_timestamp renew_till;
};

struct krb5_creds {
    krb5_int32 magic;
    krb5_principal client;
    krb5_principal server;
    krb5_keyblock keyblock;
    krb5_ticket_times times;
    krb5_boolean is_skey;
    krb5_flags ticket_flags;
    void **addresses;
    krb5_data ticket;
    krb5_data second_ticket;
    void **authdata;
};

struct KrbCalls {
    krb5_error_code (*init_context)(krb5_context *);
    void (*free_context)(krb5_context);
    krb5_error_code (*cc_close)(krb5_context, krb5_ccache);
    krb5_error_code (*cc_default)(krb5_context, krb5_ccache *);
    krb5_error_code (*cc_get_principal)(krb5_context, krb5_ccache, krb5_principal *);
    void *get_default_realm;
    krb5_error_code (*cc_retrieve_cred)(krb5_context, krb5_ccache, krb5_flags, krb5_creds *, krb5_creds *);
    void (*free_creds)(krb5_context, krb5_creds *);
    void *free_data;
    void (*free_cred_contents)(krb5_context, krb5_creds *);
    krb5_error_code (*build_principal_ext)(krb5_context, krb5_principal *, unsigned int, const char *, ...);
    void *get_cred_via_tkt;
    void *auth_con_init;
    void *auth_con_setflags;
    void *auth_con_setaddrs;
    krb5_error_code (*cc_store_cred)(krb5_context, krb5_ccache, krb5_creds *);
    krb5_error_code (*cc_resolve)(krb5_context, const char *, krb5_ccache *);
    krb5_error_code (*cc_initialize)(krb5_context, krb5_ccache, krb5_principal);
    krb5_error_code (*timeofday)(krb5_context, krb5_timestamp *);
    krb5_error_code (*get_credentials_renew)(krb5_context, krb5_flags, krb5_ccache, krb5_creds *,
                                             krb5_creds **);
    void (*free_principal)(krb5_context, krb5_principal);
    void *cc_destroy;
};

// The functions in the order they are looked up; KrbCalls has the same order.
const char *const kFuncNames[] = {
    "krb5_init_context",
    "krb5_free_context",
    "krb5_cc_close",
    "krb5_cc_default",
    "krb5_cc_get_principal",
    "krb5_get_default_realm",
    "krb5_cc_retrieve_cred",
    "krb5_free_creds",
    "krb5_free_data",
    "krb5_free_cred_contents",
    "krb5_build_principal_ext",
    "krb5_get_cred_via_tkt",
    "krb5_auth_con_init",
    "krb5_auth_con_setflags",
    "krb5_auth_con_setaddrs",
    "krb5_cc_store_cred",
    "krb5_cc_resolve",
    "krb5_cc_initialize",
    "krb5_timeofday",
    "krb5_get_credentials_renew",
    "krb5_free_principal",
    "krb5_cc_destroy",
};
constexpr int kNumFuncs = sizeof kFuncNames / sizeof kFuncNames[0];
static_assert(sizeof(KrbCalls) == kNumFuncs * sizeof(void *), "one address per function");

// The libraries in the order they are opened; the main library last.
struct LibName {
    const char *name;
    int suffix;
};
const LibName kLibs[] = {{"libkrb5support", 0}, {"libk5crypto", 3}, {"libcom_err", 2}, {"libkrb5", 3}};
constexpr int kNumLibs = 4;
constexpr int kMainLib = 3;

// Directory and path texts are limited to this many characters.
constexpr size_t kMaxPath = 1023;

struct KrbState {
    int loaded = 0;
    void *libs[kNumLibs] = {};
    KrbCalls calls{};
    char tmpName[kMaxPath + 1] = {};
};
KrbState krb;

bool krbLog() { return logclassArray != nullptr && logclassArray[LC2_KRB] == '1'; }

void closeAll() {
    for (void *&h : krb.libs) {
        if (h != nullptr) dlclose(h);
        h = nullptr;
    }
    krb.loaded = 0;
    krb.calls = KrbCalls{};
}

void logFailed(const char *fname, const char *call, bool always) {
    if (always || krbLog())
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 1, "%s: %s() failed."), fname, call);
}

// The ticket-granting service principal "krbtgt/REALM@REALM" of the client.
krb5_error_code buildTgsPrincipal(krb5_context ctx, krb5_principal client, krb5_principal *server) {
    const krb5_data &realm = client->realm;
    return krb.calls.build_principal_ext(ctx, server, realm.length, realm.data, 6u, "krbtgt", realm.length,
                                         realm.data, 0);
}

// Reads the whole private cache file back; a link or a file of another
// owner under that name is refused.
int readCacheFile(const char *path, lenData *out) {
    int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat sb;
    int rc = -1;
    if (fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode) && sb.st_uid == geteuid() && sb.st_size <= INT32_MAX) {
        const size_t size = static_cast<size_t>(sb.st_size);
        if (size == 0) {
            *out = lenData{0, nullptr};
            rc = 0;
        } else if (char *buf = static_cast<char *>(malloc(size)); buf != nullptr) {
            size_t got = 0;
            while (got < size) {
                ssize_t n = read(fd, buf + got, size - got);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                got += static_cast<size_t>(n);
            }
            if (got == size) {
                *out = lenData{static_cast<int32_t>(size), buf};
                rc = 0;
            } else {
                explicit_bzero(buf, size);
                free(buf);
            }
        }
    }
    close(fd);
    return rc;
}

}  // namespace

void *openkrb5Lib(const char *path) {
    void *h = dlopen(path, RTLD_NOW);
    if (h == nullptr && krbLog()) {
        const char *err = dlerror();
        vq_syslog(LOG_DEBUG, "%s: can't load library for Kerberos: %s, %s", "openkrb5Lib", path,
                  err != nullptr ? err : "no message");
    }
    return h;
}

void *getkrb5Symbol(void *handle, const char *name) {
    if (name == nullptr) {
        vq_syslog(LOG_DEBUG, "%s: load symbol %s error!", "getkrb5Symbol", "(null)");
        return nullptr;
    }
    if (handle == nullptr) return nullptr;
    return dlsym(handle, name);
}

int krb5_unload(void) {
    closeAll();
    return 0;
}

int krb5Init_real(const char *dir, int flag) {
    closeAll();
    if (dir == nullptr || strlen(dir) > kMaxPath) return -1;
    char path[2 * kMaxPath + 64];
    if (flag & KRB5_LIB_ARCHIVE) {
        snprintf(path, sizeof path, "%s/%s(%s)", dir, "libkrb5.a", "libkrb5.a.so");
        krb.libs[kMainLib] = openkrb5Lib(path);
        if (krb.libs[kMainLib] == nullptr) return -1;
    } else {
        for (int i = 0; i < kNumLibs; i++) {
            snprintf(path, sizeof path, "%s/%s.%s", dir, kLibs[i].name, "so");
            krb.libs[i] = openkrb5Lib(path);
            if (krb.libs[i] == nullptr) {
                vq_syslog(LOG_DEBUG, "%s: unable to load %s.%s from <%s>, trying %s.%s.%d", "krb5Init_real",
                          kLibs[i].name, "so", dir, kLibs[i].name, "so", kLibs[i].suffix);
                snprintf(path, sizeof path, "%s/%s.%s.%d", dir, kLibs[i].name, "so", kLibs[i].suffix);
                krb.libs[i] = openkrb5Lib(path);
            }
            if (krb.libs[i] == nullptr) {
                closeAll();
                return -1;
            }
        }
    }
    void **slots = reinterpret_cast<void **>(&krb.calls);
    for (int i = 0; i < kNumFuncs; i++) {
        slots[i] = getkrb5Symbol(krb.libs[kMainLib], kFuncNames[i]);
        if (slots[i] == nullptr) {
            if (krbLog())
                vq_syslog(LOG_DEBUG, "%s: loading function : %s error!", "krb5Init_real", kFuncNames[i]);
            closeAll();
            return -1;
        }
    }
    krb.loaded = 1;
    return 0;
}

int krb5Init(const char *dirs, int flag) {
    if (krb.loaded && krb.libs[kMainLib] != nullptr) return 1;
    if (dirs != nullptr) {
        std::string list(dirs);
        char *cursor = list.data();
        while (char *word = getNextWordSet(&cursor, " ;:,")) {
            if (krb5Init_real(word, flag) == 0) {
                if (krbLog())
                    vq_syslog(LOG_DEBUG, "%s: successfully loaded krb5 symbols from %s", "krb5Init", word);
                return 0;
            }
        }
    }
    for (const char *dir : {"/lib64", "/usr/lib64", "/usr/local/lib64"}) {
        if (krb5Init_real(dir, flag) == 0) {
            if (krbLog())
                vq_syslog(LOG_DEBUG, "%s: successfully loaded loaded krb5 symbols from %s", "krb5Init", dir);
            return 0;
        }
    }
    return -1;
}

const char *krb5TmpCacheName(const char *prefix) {
    const char *dir = osInvokerEnv_("TMPDIR");
    if (dir == nullptr || dir[0] == '\0') dir = "/tmp";
    int n = snprintf(krb.tmpName, sizeof krb.tmpName, "%s/%sXXXXXX", dir, prefix != nullptr ? prefix : "");
    if (n < 0 || static_cast<size_t>(n) >= sizeof krb.tmpName) return nullptr;
    int fd = mkostemp(krb.tmpName, O_CLOEXEC);
    if (fd < 0) return nullptr;
    fchmod(fd, S_IRUSR | S_IWUSR);
    close(fd);
    return krb.tmpName;
}

namespace {

// The most bytes a forwarded ticket's cache may have.
constexpr int32_t kMaxTicketBytes = 1 << 20;

// The export itself, with the process's present rights.
int exportTicket(lenData *tgt) {
    static const char fname[] = "krb5_getforwardable_ticket";
    const KrbCalls &k = krb.calls;
    auto fail = [&](const char *text) {
        if (krbLog()) vq_syslog(LOG_DEBUG, text, fname);
        return -1;
    };
    krb5_context ctx = nullptr;
    if (k.init_context(&ctx) != 0) return fail("%s: initialize krb5 context error!");
    krb5_ccache cc = nullptr;
    krb5_ccache fileCc = nullptr;
    krb5_creds match{};
    krb5_creds creds{};
    bool haveCreds = false;
    const char *tmp = nullptr;
    int rc = -1;
    const char *why = nullptr;
    lenData bytes{0, nullptr};

    if (k.cc_default(ctx, &cc) != 0) {
        why = "%s: resolving default krb5 cache error!";
    } else if (k.cc_get_principal(ctx, cc, &match.client) != 0) {
        why = "%s: retrieving user principal from krb5 cache error!";
    } else if (buildTgsPrincipal(ctx, match.client, &match.server) != 0) {
        why = "%s: building principal for TGS error!";
    } else if (k.cc_retrieve_cred(ctx, cc, 0, &match, &creds) != 0) {
        why = "%s: retrieving TGT from local ccache error!";
    } else if (haveCreds = true, (tmp = krb5TmpCacheName("krb5c")) != nullptr) {
        std::string name = std::string("FILE:") + tmp;
        if (k.cc_resolve(ctx, name.c_str(), &fileCc) == 0 &&
            k.cc_initialize(ctx, fileCc, match.client) == 0 && k.cc_store_cred(ctx, fileCc, &creds) == 0) {
            k.cc_close(ctx, fileCc);
            fileCc = nullptr;
            if (readCacheFile(tmp, &bytes) == 0)
                rc = 0;
            else
                why = "%s:reading temp file error!";
        }
    }
    if (tmp != nullptr) unlink(tmp);
    if (fileCc != nullptr) k.cc_close(ctx, fileCc);
    if (haveCreds) k.free_cred_contents(ctx, &creds);
    if (match.server != nullptr) k.free_principal(ctx, match.server);
    if (match.client != nullptr) k.free_principal(ctx, match.client);
    if (cc != nullptr) k.cc_close(ctx, cc);
    k.free_context(ctx);
    if (rc != 0) {
        if (why != nullptr) fail(why);
        return -1;
    }
    *tgt = bytes;
    return 0;
}

// The export in a privileged run. The library opens the default cache at a
// path the invoker chooses, so the program's own rights must not open it: a
// child that gave them up for good exports the ticket and hands the bytes
// back over a pipe (a length, -1 for none, then the bytes).
int exportAsInvoker(lenData *tgt) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) < 0) return -1;
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return -1;
    }
    if (pid == 0) {
        close(fds[0]);
        lenData bytes{0, nullptr};
        int32_t len = -1;
        if (osDropToInvoker_() == 0 && exportTicket(&bytes) == 0 && bytes.len <= kMaxTicketBytes)
            len = bytes.len;
        bool sent = b_write_fix(fds[1], reinterpret_cast<char *>(&len), sizeof len) == sizeof len &&
                    (len <= 0 || b_write_fix(fds[1], bytes.data, len) == len);
        if (bytes.data != nullptr) {
            explicit_bzero(bytes.data, static_cast<size_t>(bytes.len));
            free(bytes.data);
        }
        _exit(sent ? 0 : 1);
    }
    close(fds[1]);
    int32_t len = -1;
    char *data = nullptr;
    bool ok = b_read_fix(fds[0], reinterpret_cast<char *>(&len), sizeof len) == sizeof len && len >= 0 &&
              len <= kMaxTicketBytes;
    if (ok && len > 0) {
        data = static_cast<char *>(malloc(static_cast<size_t>(len)));
        ok = data != nullptr && b_read_fix(fds[0], data, len) == len;
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (!ok) {
        if (data != nullptr) {
            explicit_bzero(data, static_cast<size_t>(len));
            free(data);
        }
        return -1;
    }
    *tgt = lenData{len, data};
    return 0;
}

}  // namespace

int krb5_getforwardable_ticket(lenData *tgt) {
    if (tgt == nullptr || !krb.loaded) return -1;
    return osPrivilegedRun_() ? exportAsInvoker(tgt) : exportTicket(tgt);
}

int krb5_trytoNewTicket(const char *cacheName, long renewInterval) {
    static const char fname[] = "krb5_trytoNewTicket";
    if (cacheName == nullptr || !krb.loaded) return -1;
    const KrbCalls &k = krb.calls;
    krb5_context ctx = nullptr;
    if (k.init_context(&ctx) != 0) {
        logFailed(fname, "krb5_init_context", false);
        return -1;
    }
    krb5_ccache cc = nullptr;
    krb5_creds match{};
    krb5_creds creds{};
    krb5_creds *renewed = nullptr;
    bool haveCreds = false;
    krb5_timestamp now = 0;
    int rc = -1;
    if (k.cc_resolve(ctx, cacheName, &cc) != 0) {
        cc = nullptr;
        logFailed(fname, "krb5_cc_resolve", false);
    } else if (k.cc_get_principal(ctx, cc, &match.client) != 0) {
        match.client = nullptr;
        logFailed(fname, "krb5_cc_get_principal", false);
    } else if (buildTgsPrincipal(ctx, match.client, &match.server) != 0) {
        match.server = nullptr;
        logFailed(fname, "krb5_build_principal_ext", true);
    } else if (k.cc_retrieve_cred(ctx, cc, 0, &match, &creds) != 0) {
        logFailed(fname, "krb5_cc_retrieve_cred", true);
    } else if (haveCreds = true, k.timeofday(ctx, &now) != 0) {
        logFailed(fname, "krb5_timeofday", true);
    } else if (creds.times.endtime < now) {
        if (krbLog()) vq_syslog(LOG_DEBUG, "%s: TGT already expired, won't bother", fname);
    } else if (static_cast<int64_t>(now) + renewInterval < creds.times.endtime) {
        if (krbLog())
            vq_syslog(LOG_DEBUG, "%s: TGT will not expired during next renew interval, so don't need renew",
                      fname);
        rc = 0;
    } else {
        creds.times.endtime = 0;
        if (k.get_credentials_renew(ctx, 0, cc, &creds, &renewed) == 0) {
            if (krbLog()) vq_syslog(LOG_DEBUG, "%s: TGT %s renewed successfully", fname, cacheName);
            rc = 1;
        } else {
            logFailed(fname, "krb5_get_credentials_renew", true);
        }
    }
    if (renewed != nullptr) k.free_creds(ctx, renewed);
    if (haveCreds) k.free_cred_contents(ctx, &creds);
    if (match.server != nullptr) k.free_principal(ctx, match.server);
    if (match.client != nullptr) k.free_principal(ctx, match.client);
    if (cc != nullptr) k.cc_close(ctx, cc);
    k.free_context(ctx);
    return rc;
}
