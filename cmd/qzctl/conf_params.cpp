// Daemons' configuration parameter lists; see cmd/qzctl/conf_params.h.
#include "cmd/qzctl/conf_params.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>

#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/vq_errno.h"
#include "base/wire/msg_header.h"
#include "batch/core/batch_errno.h"
#include "batch/core/batch_protocol.h"
#include "batch/core/request_auth.h"
#include "batch/extras/hbd_status.h"

// Fetches configuration parameters from a daemon, or collects them from in-memory tables, and
// prints them without the names listed in the filter arrays. showConfList drives the printing: it
// indexes a PKVPs list by name in a hash table, removes the filtered names, sorts what is left and
// prints it under a heading. The hash entries and the sorted array hold pointers into the list's
// params, not copies, so the list has to outlive both. Most routines here report a bad argument
// through vqerrno and a -1 or null result, while getNbdConfParams sets vqberrno.
const char *const filter_params[] = {"VQD_CONF_RETRY_INT",
                                     "VQD_CONF_RETRY_MAX",
                                     "VQD_DEBUG_KIO",
                                     "VQD_DYNAMIC_HOST_TIMEOUT",
                                     "VQD_DYNAMIC_HOST_UPDATE_CLUSTER_FILE",
                                     "VQD_DYNAMIC_HOST_WAIT_TIME",
                                     "VQD_EKIO_BLOCKTIME",
                                     "VQD_EKIO_BLOCKTIME_LP",
                                     "VQD_EKIO_DEBUG_LP",
                                     "VQD_EKIO_DIR",
                                     "VQD_EKIO_RESTARTS_LP",
                                     "VQD_KIO_CONNTIMEOUT",
                                     "VQD_KIO_IGNORE_CHECKSUM",
                                     "VQD_KIO_RECVTIMEOUT",
                                     "VQD_LOCAL_RESOURCES",
                                     "VQD_WTM_CPUTIMECHECK",
                                     "VQD_WTM_CRAY_SHMEM",
                                     "VQD_WTM_INFODIR",
                                     "VQD_WTM_NICEOFF",
                                     "VQD_WTM_NPROC",
                                     "VQD_WTM_SGI_NOSHMEM",
                                     "VQD_WTM_SLEEPTIME",
                                     "VQD_WTM_SLEEPTIME_UPDATE",
                                     "VQD_WTM_TRACE",
                                     "VQD_TIME_KIO",
                                     "VQD_TIME_WTM",
                                     "VQD_CLUSTER_ID",
                                     "VQD_ENABLE_DUALCORE",
                                     "VQD_GET_CONF",
                                     "VQD_GETCONF_MAX",
                                     "VQD_HOST_ADDR_RANGE",
                                     "VQD_HOST_CACHE_DISABLE",
                                     "VQD_KIO_DEBUG",
                                     "VQD_KIO_PORT",
                                     "VQD_MASTER_LIST",
                                     "VQD_FL_ALLOW_ADDRESS_MAPPING",
                                     "VQD_RSH",
                                     "VQD_RSH_ONLY",
                                     "VQD_STRIP_DOMAIN",
                                     nullptr};

// Names to take out of a list, for the keys argument of filter_confparams_from_hTab. This array
// holds NBD names such as VQB_DEBUG_NBD, and nbd_filter_params holds the HBD counterparts such as
// VQB_DEBUG_HBD, so each removes the other side's settings. A name the table lacks does no harm,
// but the closing null is required, as it is what stops the loop.
const char *const hbd_filter_params[] = {"VQD_ID_PORT",
                                         "VQD_AFS_CELLNAME",
                                         "VQB_NQS_PORT",
                                         "VQB_DEBUG_NBD",
                                         "VQB_TIME_NBD",
                                         "VQB_DEBUG_NQS",
                                         "VQB_NBD_CONNTIMEOUT",
                                         "VQB_NBD_READTIMEOUT",
                                         "VQD_GETPWNAM_RETRY",
                                         "VQB_MEMLIMIT_ENFORCE",
                                         "VQB_QZPOSTI_OLD",
                                         "VQB_REP_HOST",
                                         "VQB_STOP_IGNORE_IT",
                                         "VQB_MAILSIZE_LIMIT",
                                         "VQD_DAEMON_WRAP",
                                         "VQB_QPOST_EXEC_ENFORCE",
                                         "VQB_UTMP",
                                         "VQB_RENICE_NEVER_AT_RESTART",
                                         "VQD_MLS_LOG",
                                         "VQB_CHUNK_NORUSAGE",
                                         "VQB_SET_TMPDIR",
                                         "VQB_NBD_FINISH_SLEEP",
                                         "VQB_STDOUT_DIRECT",
                                         "VQB_FL_DISABLE_HOST_LOOKUP",
                                         "VQB_MAP_UNC",
                                         "VQB_UID_MATCH",
                                         "VQB_IRIXJID_POST_INDEX",
                                         "VQB_FL_CHKPNT_RERUN",
                                         "VQB_CHUNK_RUSAGE",
                                         "VQD_NO_PATH_APPEND",
                                         "VQD_DISABLE_NONCPUSET",
                                         "VQB_RUSAGE_UPDATE_INTERVAL",
                                         "VQB_LOAD_TO_SERVER_HOSTS",
                                         "VQB_SPOOL_DIR_PERM",
                                         "VQB_PSET_BIND_DEFAULT",
                                         "VQD_BPROC_WORKDIR",
                                         "VQD_BPROC_CLEANNODES",
                                         "VQD_LD_SECURITY",
                                         "VQB_DISABLE_SUB_HOST_LOOKUP",
                                         "JAVA_HOME",
                                         "VQB_ESCAPE_QUOTE",
                                         "VQD_SLURM_BINDIR",
                                         "VQD_SLURM_PARTITIONS",
                                         "VQD_SLURM_UPD_INTERVAL",
                                         "VQD_ROOT_CPUSET",
                                         "VQB_RLA_WORKDIR",
                                         "VQB_DISABLE_RERUN_POST_EXEC",
                                         "VQB_ENFORCE_UNIXGROUP",
                                         "VQB_KEEP_SYSDEF_RLIMIT",
                                         "VQB_JOB_VIRTUAL_EXEC",
                                         "VQD_WTM_UPDATE_NOW",
                                         "VQB_JOB_EXECUTION_USER",
                                         "VQB_LOGON_INTERACTIVE",
                                         "VQB_DJOB_DISABLED",
                                         "RUK_EXEC_PASSWORD_CIPHER",
                                         "VQD_EXEC_PASSWORD_CIPHER",
                                         "VQD_INCLUDE_CLUSTERNAME",
                                         "VQB_KRB_TGT_DIR",
                                         "VQD_PROCESS_TRACKING",
                                         "VQD_LINUX_CGROUP_ACCT",
                                         "VQB_LOG_MASK_NBD",
                                         "VQB_LOG_MASK_SCH",
                                         "VQB_JOB_REPORT_MAIL",
                                         "VQB_RESOURCE_ENFORCE",
                                         "VQB_CGROUP_MEMSWAP_USAGE",
                                         nullptr};

// Some names, JAVA_HOME and VQD_ID_PORT among them, stand both here and in hbd_filter_params. To
// hide such a name from both outputs, a change has to be made in both arrays.
const char *const nbd_filter_params[] = {"VQD_ID_PORT",
                                         "VQD_ROOT_REX",
                                         "VQD_AFS_CELLNAME",
                                         "VQB_DEBUG_HBD",
                                         "VQB_TIME_HBD",
                                         "VQB_HBD_CONNTIMEOUT",
                                         "VQB_HBD_MIGTOPEND",
                                         "VQB_HBD_BLOCK_SEND",
                                         "VQB_LOCALDIR",
                                         "VQB_HJOB_PER_SESSION",
                                         "VQD_DB_ACTIVE",
                                         "VQD_DB_ACCT",
                                         "VQB_REQUEUE_HOLD",
                                         "VQB_MAILSERVER",
                                         "VQB_REQUEUE_TO_BOTTOM",
                                         "VQB_NCPU_ENFORCE",
                                         "VQB_ARRAY_SCHED_ORDER",
                                         "VQB_QUERY_PORT",
                                         "VQB_MIG2PEND",
                                         "VQB_HBD_EVLOG_SIZE_WARNING",
                                         "VQB_HBD_EVLOG_SIZE_FATAL",
                                         "VQD_IRIX_BESTCPUS",
                                         "VQB_MOD_ALL_JOBS",
                                         "VQB_PTILE_PACK",
                                         "VQB_FL_INITFAIL_RETRY",
                                         "VQB_FL_INITFAIL_MAIL",
                                         "VQB_CHUNK_NO_RLIMIT",
                                         "VQB_SCH_HEARTBEAT_INTERVAL",
                                         "VQD_FL_NON_PRIVILEGED_PORTS",
                                         "VQB_EVLOG_JOB_SIMULATION",
                                         "VQB_ACCT_WITH_CPUFACTOR",
                                         "VQB_NQS_COEXIST",
                                         "VQB_RB_UPDATE_INTERVAL",
                                         "VQB_UPD_HOSTCONF_INTERVAL",
                                         "VQB_NO_EVENT_INDEX_UPDATE",
                                         "VQB_HBD_RECONF_RESTART",
                                         "VQB_MAX_NQS_QUEUES",
                                         "VQD_SEAT_BRK_PREEMPT_REQUEUE",
                                         "VQB_CALL_KIO_RETRY",
                                         "VQD_SEAT_BRK_PREEMPT_STOP",
                                         "VQD_SEAT_BRK_PREEMPT_SLOT_RELEASE",
                                         "JAVA_HOME",
                                         "VQB_KEEP_DEPENDENT_JOB",
                                         "VQB_RB_AVAIL_RESOURCE",
                                         "VQB_KILL_JOBINFO_CHILD",
                                         "VQB_USING_MMAP",
                                         "VQB_MAX_PROBE_NBD",
                                         "VQD_USER_GROUP_ENH",
                                         "VQB_NUM_TIOS_CALLBACK_THREADS",
                                         "VQB_KEEP_ACCT_FILE_OPEN",
                                         "VQB_RESTART_FAIR_ENH",
                                         "VQD_DAEMONS_CPUS",
                                         "VQB_VALID_REQ_TIMEWINDOW",
                                         "VQB_JOBID_DISP_LENGTH",
                                         "VQB_LOG_MASK_HBD",
                                         "VQB_LOG_MASK_SCH",
                                         "VQD_WV_NETWORK_NUM",
                                         "VQB_CGROUP_MEMSWAP_USAGE",
                                         nullptr};

namespace {

constexpr int kBadArgs = 3;  // base error "Bad arguments"
constexpr int kNoMem = 98;   // base error "Cannot allocate memory"
// Growth step, in pointers, of the array built by sort_confparams_from_hTab.
constexpr int kArrayStep = 100;

// Passed to h_freeTab_ as the release routine for the entries' data. That data points into a PKVPs
// list that showConfList frees on its own, so releasing it here too would free it twice.
void noRelease(void *) {}

}  // namespace

int getHbdConfParams(PKVPs *list) {
    return vqbRequestPKVPs_(VQB_ROUTE_MASTER, nullptr, BATCH_CONF_INFO, 1, list);
}

// Reports a bad argument in vqberrno, the batch library's error variable, not in vqerrno as the
// table routines below do, so a caller has to read the matching one.
int getNbdConfParams(PKVPs *list, const char *host) {
    if (list == nullptr || host == nullptr) {
        vqberrno = VQBE_BAD_ARG;
        return -1;
    }
    return vqbRequestPKVPs_(VQB_ROUTE_NBD, host, NBD_CONF_INFO, 0, list);
}

int getGrlConfParams(PKVPs *list) { return vqbRequestPKVPs_(VQB_ROUTE_GRL, nullptr, GRL_CONF_INFO, 0, list); }

// Builds the list from the given table followed by genParams_, both ended by a null paramName. The
// params array and the name are newly allocated, but keys and values are the tables' own pointers,
// so those strings must stay unchanged while the list is in use.
int collect_conf_params(PKVPs *list, confParamEnt *table) {
    if (list == nullptr || table == nullptr) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 38, "%s failed."), "collect_conf_params()");
        vqerrno = kBadArgs;
        return -1;
    }
    size_t n = 0;
    // Counts unset parameters as well, so n is an upper limit for the filling loop below and no
    // bounds check is needed there.
    for (confParamEnt *t = table; t->paramName != nullptr; t++) n++;
    for (confParamEnt *t = genParams_; t->paramName != nullptr; t++) n++;
    // Asks for at least one element, because calloc may return null for a size of 0, which would
    // look like running out of memory.
    auto *params = static_cast<param_entry *>(calloc(n > 0 ? n : 1, sizeof(param_entry)));
    if (params == nullptr) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 2, "%s: %s() failed, %m."), "collect_conf_params",
                  "malloc");
        vqerrno = 23;
        return -1;
    }
    int count = 0;
    // The order matters when a name is in both tables: simplify_confparams_to_hTab keeps the first
    // entry it meets, so the one from the given table wins over genParams_.
    for (confParamEnt *set : {table, genParams_}) {
        for (confParamEnt *t = set; t->paramName != nullptr; t++) {
            // A parameter without a value is left out, so count can be smaller than n; with five
            // names of which two are unset, count ends at 3.
            if (t->paramValue == nullptr) continue;
            params[count].key = const_cast<char *>(t->paramName);
            params[count].value = t->paramValue;
            count++;
        }
    }
    time_t now = time(nullptr);
    char stamp[64];
    // The list's name is the time of collection in ctime form, which ends with a newline of its
    // own. ctime_r needs 26 bytes, so stamp is large enough. Should strdup fail, the name is null,
    // which showConfList prints as empty text.
    list->name = strdup(ctime_r(&now, stamp) != nullptr ? stamp : "");
    list->params = params;
    list->count = count;
    return 0;
}

// Initialises the table itself, so the caller passes an unused one and has to free it afterwards.
// The entries only borrow the list's elements, so freeing or moving list->params leaves them
// dangling.
int simplify_confparams_to_hTab(PKVPs *list, hashTable *tab) {
    if (list == nullptr || tab == nullptr) {
        vqerrno = kBadArgs;
        return -1;
    }
    h_initTab_(tab, CONF_PARAMS_TAB_SIZE);
    for (int i = 0; list->params != nullptr && i < list->count; i++) {
        param_entry *e = &list->params[i];
        // Keeps incomplete pairs out of the table. cmp_params_key and display_params_array use key
        // and value without a null check and depend on this.
        if (e->key == nullptr || e->value == nullptr) continue;
        int isNew = 0;
        hashEnt *ent = h_addEnt_(tab, e->key, &isNew);
        // The first value of a repeated name stays: for A=1 followed by A=2 the second add reports
        // an existing entry, and the table keeps A=1.
        if (ent != nullptr && isNew) ent->hData = e;
    }
    return 0;
}

int filter_confparams_from_hTab(const char *const *keys, hashTable *tab, int rukCheck) {
    if (keys == nullptr || tab == nullptr) {
        vqerrno = kBadArgs;
        return -1;
    }
    if (rukCheck) {
        // With rukCheck set, a value of N or n for VQD_ENABLE_RUK leaves the table unfiltered and
        // still returns 0. If the name is missing or has another value, the filtering goes ahead.
        hashEnt *ruk = h_getEnt_(tab, "VQD_ENABLE_RUK");
        const param_entry *e = ruk != nullptr ? static_cast<const param_entry *>(ruk->hData) : nullptr;
        if (e != nullptr && e->value != nullptr && strcasecmp(e->value, "N") == 0) return 0;
    }
    for (int i = 0; keys[i] != nullptr; i++) {
        hashEnt *ent = h_getEnt_(tab, keys[i]);
        if (ent != nullptr) h_rmEnt_(tab, ent);
    }
    return 0;
}

// qsort passes the addresses of array elements, which are pointers themselves, hence the double
// indirection. strcmp orders by byte value, so JAVA_HOME comes before VQB_ names and those before
// VQD_ names.
int cmp_params_key(const void *a, const void *b) {
    const param_entry *x = *static_cast<param_entry *const *>(a);
    const param_entry *y = *static_cast<param_entry *const *>(b);
    return strcmp(x->key, y->key);
}

// Returns a new array that the caller frees, while the elements still belong to the list behind
// the table. An empty table gives a non-null array and a count of 0, so null means failure only;
// count is not written in that case.
param_entry **sort_confparams_from_hTab(hashTable *tab, int *count) {
    if (tab == nullptr || count == nullptr) {
        vqerrno = kBadArgs;
        return nullptr;
    }
    size_t cap = kArrayStep;
    auto **array = static_cast<param_entry **>(malloc(cap * sizeof(param_entry *)));
    if (array == nullptr) {
        vqerrno = kNoMem;
        return nullptr;
    }
    int n = 0;
    hashIter iter;
    for (hashEnt *ent = h_firstEnt_(tab, &iter); ent != nullptr; ent = h_nextEnt_(&iter)) {
        // Grows just before an element would not fit: the 101st entry finds n and cap both at 100
        // and raises cap to 200.
        if (static_cast<size_t>(n) == cap) {
            cap += kArrayStep;
            // Kept in a separate variable, because a failed realloc returns null but leaves the
            // old block allocated; overwriting array would lose the pointer that has to be freed.
            auto **grown = static_cast<param_entry **>(realloc(array, cap * sizeof(param_entry *)));
            if (grown == nullptr) {
                free(array);
                vqerrno = kNoMem;
                return nullptr;
            }
            array = grown;
        }
        array[n++] = static_cast<param_entry *>(ent->hData);
    }
    // The walk delivers entries in hash table order, so the listing gets its alphabetical order
    // only here.
    qsort(array, static_cast<size_t>(n), sizeof(param_entry *), cmp_params_key);
    *count = n;
    return array;
}

// Expects complete elements, as simplify_confparams_to_hTab lets through. The empty line is
// printed even for a count of 0.
void display_params_array(param_entry **params, int count) {
    for (int i = 0; i < count; i++) printf("\t%s = %s\n", params[i]->key, params[i]->value);
    fputs("\n", stdout);
}

int display_confparams_in_hTab(hashTable *tab, const char *const *keys) {
    if (tab == nullptr) {
        vqerrno = kBadArgs;
        return -1;
    }
    // Takes the name from the hash entry and not from its data, so an entry without data still
    // prints, with an empty value.
    auto line = [](hashEnt *ent) {
        const param_entry *e = static_cast<const param_entry *>(ent->hData);
        printf("\t%s = %s\n", ent->keyname, e != nullptr && e->value != nullptr ? e->value : "");
    };
    // With keys, the lines follow the order of that array and names the table lacks are passed
    // over silently. Without keys, the whole table is printed in hash order, unsorted.
    if (keys != nullptr) {
        for (int i = 0; keys[i] != nullptr; i++)
            if (hashEnt *ent = h_getEnt_(tab, keys[i])) line(ent);
        return 0;
    }
    hashIter iter;
    for (hashEnt *ent = h_firstEnt_(tab, &iter); ent != nullptr; ent = h_nextEnt_(&iter)) line(ent);
    return 0;
}

// Takes over the list, which must not be null: it is released here on success and on failure
// alike, so the caller must not use it afterwards.
int showConfList(PKVPs *list, const char *const *own, const char *headFmt, const char *host) {
    hashTable tab{};
    simplify_confparams_to_hTab(list, &tab);
    // The shared names go first, subject to the VQD_ENABLE_RUK test; the daemon's own names are
    // then removed whatever that parameter says.
    filter_confparams_from_hTab(filter_params, &tab, 1);
    filter_confparams_from_hTab(own, &tab, 0);
    int count = 0;
    param_entry **sorted = sort_confparams_from_hTab(&tab, &count);
    // Only a failed sort skips the output. When every parameter was filtered out, the heading
    // still appears and the result is 0.
    if (sorted != nullptr) {
        const char *name = list->name != nullptr ? list->name : "";
        // headFmt must match host: two %s, for the host and then the list's name, when host is
        // given, and a single %s for the name when it is null.
        if (host != nullptr)
            printf(headFmt, host, name);
        else
            printf(headFmt, name);
        display_params_array(sorted, count);
        fflush(stdout);
    }
    // Released only after printing, since the sorted array and the table both refer to the list's
    // elements. free accepts the null that a failed sort leaves in sorted.
    h_freeTab_(&tab, noRelease);
    free_PKVPs(list);
    free(sorted);
    return sorted != nullptr ? 0 : -1;
}
