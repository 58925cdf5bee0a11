/*
 * Encodes, decodes, measures, copies and releases container records, and turns limit, state and
 * exit reason numbers into text. Each codec takes its direction from x_op, and nested records pass
 * through xdr_arrayelement by way of small adapters. Decoders empty a record before reading, so
 * that after a failure the matching clear or free function can release whatever was read. The size
 * functions repeat the codecs' fields by hand, counting 4 extra bytes for each record sent through
 * xdr_arrayelement, so a field added to one has to be added to the other.
 */
#include "grid/kernel/vem_container.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "grid/kernel/vem_errno.h"
#include "grid/kernel/vem_xdr.h"

namespace {

// The position is the index into vem_container_spec's rlimits. If VEM_RLIM_NLIMITS grew without a
// name added here, the missing entry would be a null pointer that rlimit2index passes to strcmp.
const char *const kLimitNames[VEM_RLIM_NLIMITS] = {"VEM_RLIMIT_CPU",    "VEM_RLIMIT_FSIZE", "VEM_RLIMIT_DATA",
                                                   "VEM_RLIMIT_STACK",  "VEM_RLIMIT_CORE",  "VEM_RLIMIT_RSS",
                                                   "VEM_RLIMIT_NOFILE", "VEM_RLIMIT_AS"};

// Seven names for states 0 to 6; containerstate2str has the upper bound written out as a number.
const char *const kStates[] = {"NULL", "START", "RUN", "SUSPEND", "FINISH", "UNKNOWN", "ZOMBIE"};

// Indexed by exit reason, 0 to 21, so the order matters. Adjacent literals without a comma are
// joined, which makes the two-line texts at 2 and 6 one entry each.
const char *const kExitReasons[] = {
    "None",
    "No memory on pxm",
    "Failed to create container process on the execution host. Resource is unavailable or privilege is not "
    "granted",
    "Failed to change container process group id",
    "Failed to set up container environment variables",
    "Failed to set container resource limits",
    "Execution username or password is incorrect. Either wrong information is provided or the execution host "
    "is not set up properly",
    "Failed to change activity execution directory",
    "Terminated by SIGKILL",
    "Unknown",
    "Failed to reach pxm",
    "Pxm doesn't synchronize with corekd",
    "Execution host is not a vem host",
    "Allocation doesn't exist",
    "Execution host is not allocated",
    "Client doesn't exist",
    "Pxm failed to start container",
    "Execution command does not exist",
    "Command cannot be executed",
    "Terminated by job controller",
    "Terminated by SIGKILL, job controller does not exist or failed",
    "Failed to set container priority",
};

// These adapters give the typed codecs the void pointer signature that xdr_arrayelement takes. The
// element passed must have exactly the type cast to; nothing checks it.
bool_t rlimitElem(XDR *xdrs, void *elem, vemHeader *hdr) {
    return xdr_vem_rlimit(xdrs, static_cast<vem_rlimit *>(elem), hdr);
}
bool_t pidinfoElem(XDR *xdrs, void *elem, vemHeader *hdr) {
    return xdr_vem_pidinfo(xdrs, static_cast<vem_pidinfo *>(elem), hdr);
}
bool_t intElem(XDR *xdrs, void *elem, vemHeader *) { return xdr_int(xdrs, static_cast<int *>(elem)); }
// The element is the address of the pointer, not the description, because decoding allocates a new
// one and stores it there.
bool_t specElem(XDR *xdrs, void *elem, vemHeader *hdr) {
    return xdr_vem_container_spec(xdrs, static_cast<vem_container_spec **>(elem), hdr);
}
bool_t usageElem(XDR *xdrs, void *elem, vemHeader *hdr) {
    return xdr_vem_container_rusage(xdrs, static_cast<vem_container_rusage *>(elem), hdr);
}
bool_t rusageElem(XDR *xdrs, void *elem, vemHeader *hdr) {
    return xdr_vem_rusage(xdrs, static_cast<vem_rusage *>(elem), hdr);
}
bool_t containerElem(XDR *xdrs, void *elem, vemHeader *hdr) {
    return xdr_vem_container(xdrs, static_cast<vem_container *>(elem), hdr);
}

// Null means either a count refused by vemCountFits or no memory. Callers deal with zero and
// negative counts themselves: calloc may return null for zero, which would pass for a failure. The
// zeroed elements let the clear functions run over an array that was only partly decoded.
template <typename T>
T *allocArray(XDR *xdrs, int32_t count) {
    if (!vemCountFits(xdrs, count)) return nullptr;
    return static_cast<T *>(calloc(static_cast<size_t>(count), sizeof(T)));
}

}  // namespace

void vem_init_containerSpec(vem_container_spec *spec) {
    if (spec == nullptr) return;
    memset(spec, 0, sizeof(*spec));
    // Since -1 is unlimited, limits that a sender leaves out stay unlimited after decoding: with a
    // count of 5, entries 5 to 7 keep this value.
    for (vem_rlimit &l : spec->rlimits) l.rlim_cur = l.rlim_max = -1;
}

vem_container_spec *vem_create_containerSpec(void) {
    auto *spec = static_cast<vem_container_spec *>(malloc(sizeof(vem_container_spec)));
    if (spec == nullptr) {
        vemerrno = VEME_NO_MEM;
        return nullptr;
    }
    vem_init_containerSpec(spec);
    return spec;
}

// Frees the struct as well, so the description must come from the heap, as
// vem_create_containerSpec provides it.
void vem_free_containerSpec(vem_container_spec *spec) {
    if (spec == nullptr) return;
    free(spec->command);
    free(spec->jobController);
    free(spec->specText1);
    free(spec->specText2);
    vem_free_texts(&spec->specTexts, spec->numSpecTexts);
    free(spec);
}

bool_t xdr_vem_rlimit(XDR *xdrs, vem_rlimit *limit, vemHeader *) {
    if (xdrs == nullptr || limit == nullptr) return FALSE;
    return xdr_vem_longint(xdrs, &limit->rlim_cur) && xdr_vem_longint(xdrs, &limit->rlim_max);
}

int xdrsize_vem_rlimit(const vem_rlimit *limit) { return limit == nullptr ? 0 : 16; }

bool_t xdr_vem_container_spec(XDR *xdrs, vem_container_spec **place, vemHeader *hdr) {
    if (xdrs == nullptr || place == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        vem_free_containerSpec(*place);
        *place = nullptr;
        return TRUE;
    }
    // Decoding neither reads nor releases what *place held, so an old description has to be freed
    // beforehand. Encoding uses the caller's description and fails if there is none.
    vem_container_spec *spec = xdrs->x_op == XDR_DECODE ? vem_create_containerSpec() : *place;
    if (spec == nullptr) return FALSE;
    // Encoding sends all 8 limits; decoding replaces this with the sender's count, which is range
    // checked before it indexes rlimits.
    int32_t count = VEM_RLIM_NLIMITS;
    // This chain fixes the wire order, which differs from the struct's: jobController and
    // controlWaitPeriod come right after command.
    bool_t ok = xdr_string2(xdrs, &spec->command) && xdr_string2(xdrs, &spec->jobController) &&
                xdr_int(xdrs, &spec->controlWaitPeriod) && xdr_string2(xdrs, &spec->specText1) &&
                xdr_int(xdrs, &spec->specValue) && xdr_string2(xdrs, &spec->specText2) &&
                xdr_vem_textlist(xdrs, &spec->numSpecTexts, &spec->specTexts) && xdr_int(xdrs, &count) &&
                count >= 0 && count <= VEM_RLIM_NLIMITS;
    for (int32_t i = 0; ok && i < count; i++)
        ok = xdr_arrayelement(xdrs, &spec->rlimits[i], hdr, rlimitElem, nullptr);
    // When encoding, the description remains the caller's even after a failure, so it must not
    // reach the release below.
    if (xdrs->x_op != XDR_DECODE) return ok;
    if (!ok) {
        vem_free_containerSpec(spec);
        return FALSE;
    }
    *place = spec;
    return TRUE;
}

// The limits take a fixed 8 * (16 + 4) = 160 bytes, since encoding sends them all.
int xdrsize_vem_container_spec(const vem_container_spec *spec) {
    if (spec == nullptr) return 0;
    return xdrsize_string2(spec->command) + xdrsize_string2(spec->jobController) +
           xdrsize_string2(spec->specText1) + xdrsize_string2(spec->specText2) + 12 +
           xdrsize_texts(spec->specTexts, spec->numSpecTexts) + 4 + VEM_RLIM_NLIMITS * (16 + 4);
}

const char *rlimit2str(int index) {
    return index < 0 || index >= VEM_RLIM_NLIMITS ? "unknown limit" : kLimitNames[index];
}

// Needs an exact match, case included. The -1 for a null or unknown name is an index rlimit2str
// answers with "unknown limit".
int rlimit2index(const char *name) {
    if (name == nullptr) return -1;
    for (int i = 0; i < VEM_RLIM_NLIMITS; i++)
        if (strcmp(name, kLimitNames[i]) == 0) return i;
    return -1;
}

void vem_init_rusage(vem_rusage *usage) {
    if (usage == nullptr) return;
    // Treats the struct as 19 consecutive doubles from utime to exutime. A new member must also be
    // a double, and the 19 here and in xdr_vem_rusage and the 152 bytes in xdrsize_vem_container
    // must change with it.
    double *v = &usage->utime;
    for (int i = 0; i < 19; i++) v[i] = -1.0;
}

// Overwrites the array pointers without freeing them, so use it on fresh records or after the
// arrays were released.
void vem_init_containerRusage(vem_container_rusage *usage) {
    if (usage == nullptr) return;
    usage->mem = usage->swap = usage->utime = usage->stime = -1;
    usage->npids = usage->npgids = usage->nthreads = 0;
    usage->pidInfo = nullptr;
    usage->pgid = nullptr;
}

// Makes a deep copy. The target must be initialised, because its old arrays are freed, and must be
// a different record, because that happens before the source is read. On -1 the plain numbers have
// already been replaced.
int vem_copy_containerRusage(vem_container_rusage *to, const vem_container_rusage *from) {
    if (to == nullptr || from == nullptr) return -1;
    to->mem = from->mem;
    to->swap = from->swap;
    to->utime = from->utime;
    to->stime = from->stime;
    to->nthreads = from->nthreads;
    int rc = 0;
    if (from->npids > 0 && from->pidInfo != nullptr) {
        auto *arr =
            static_cast<vem_pidinfo *>(malloc(sizeof(vem_pidinfo) * static_cast<size_t>(from->npids)));
        if (arr == nullptr) {
            // Allocating before freeing means a failure leaves the target's old array and its
            // matching count in place. The process groups are still copied, and rc reports the
            // failure at the end.
            rc = -1;
        } else {
            free(to->pidInfo);
            memcpy(arr, from->pidInfo, sizeof(vem_pidinfo) * static_cast<size_t>(from->npids));
            to->pidInfo = arr;
            to->npids = from->npids;
        }
    } else {
        free(to->pidInfo);
        to->pidInfo = nullptr;
        to->npids = 0;
    }
    if (from->npgids > 0 && from->pgid != nullptr) {
        auto *arr = static_cast<int32_t *>(malloc(sizeof(int32_t) * static_cast<size_t>(from->npgids)));
        if (arr == nullptr) return -1;
        free(to->pgid);
        memcpy(arr, from->pgid, sizeof(int32_t) * static_cast<size_t>(from->npgids));
        to->pgid = arr;
        to->npgids = from->npgids;
    } else {
        // A source without process groups empties the target's list, so no stale ids remain.
        free(to->pgid);
        to->pgid = nullptr;
        to->npgids = 0;
    }
    return rc;
}

bool_t xdr_vem_pidinfo(XDR *xdrs, vem_pidinfo *info, vemHeader *) {
    if (xdrs == nullptr || info == nullptr) return FALSE;
    return xdr_int(xdrs, &info->pid) && xdr_int(xdrs, &info->ppid) && xdr_int(xdrs, &info->pgid) &&
           xdr_int(xdrs, &info->jobid);
}

bool_t xdr_vem_rusage(XDR *xdrs, vem_rusage *usage, vemHeader *) {
    if (xdrs == nullptr || usage == nullptr) return FALSE;
    double *v = &usage->utime;
    for (int i = 0; i < 19; i++)
        if (!xdr_double(xdrs, &v[i])) return FALSE;
    return TRUE;
}

bool_t xdr_vem_container_rusage(XDR *xdrs, vem_container_rusage *u, vemHeader *hdr) {
    if (xdrs == nullptr || u == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        u->npids = 0;
        free(u->pidInfo);
        u->pidInfo = nullptr;
        u->npgids = 0;
        free(u->pgid);
        u->pgid = nullptr;
        return TRUE;
    }
    // The pointers are cleared before the first read, so the failure path below never frees
    // leftovers from the caller's memory.
    if (xdrs->x_op == XDR_DECODE) {
        u->pidInfo = nullptr;
        u->pgid = nullptr;
        u->npgids = 0;
    }
    if (!(xdr_int(xdrs, &u->mem) && xdr_int(xdrs, &u->swap) && xdr_int(xdrs, &u->utime) &&
          xdr_int(xdrs, &u->stime) && xdr_int(xdrs, &u->nthreads) && xdr_int(xdrs, &u->npids))) {
        // The count may hold a stale or just decoded number while pidInfo is null; zero keeps the
        // two in step.
        if (xdrs->x_op == XDR_DECODE) u->npids = 0;
        return FALSE;
    }
    bool_t ok = TRUE;
    if (xdrs->x_op == XDR_DECODE && u->npids != 0) {
        if (u->npids < 0 || (u->pidInfo = allocArray<vem_pidinfo>(xdrs, u->npids)) == nullptr) {
            u->npids = 0;
            return FALSE;
        }
    }
    for (int32_t i = 0; ok && i < u->npids; i++)
        ok = xdr_arrayelement(xdrs, &u->pidInfo[i], hdr, pidinfoElem, nullptr);
    // The group count follows the process records on the wire, so it can only be read after that
    // loop.
    ok = ok && xdr_int(xdrs, &u->npgids);
    if (ok && xdrs->x_op == XDR_DECODE && u->npgids != 0)
        ok = u->npgids > 0 && (u->pgid = allocArray<int32_t>(xdrs, u->npgids)) != nullptr;
    for (int32_t i = 0; ok && i < u->npgids; i++)
        ok = xdr_arrayelement(xdrs, &u->pgid[i], hdr, intElem, nullptr);
    // Drops both arrays and both counts together, so a refused npgids, negative ones included,
    // does not stay in the record.
    if (!ok && xdrs->x_op == XDR_DECODE) {
        free(u->pidInfo);
        free(u->pgid);
        u->pidInfo = nullptr;
        u->pgid = nullptr;
        u->npids = u->npgids = 0;
    }
    return ok;
}

int xdrsize_vem_container_rusage(const vem_container_rusage *u) {
    if (u == nullptr) return 0;
    // The 28 bytes are seven integers: four amounts, nthreads and the two counts. A process takes
    // 16 + 4 and a group id 4 + 4, so 2 processes and 3 groups give 28 + 40 + 24 = 92.
    return 28 + (u->npids > 0 ? 20 * u->npids : 0) + 8 * u->npgids;
}

bool_t xdr_vem_container(XDR *xdrs, vem_container *c, vemHeader *hdr) {
    if (xdrs == nullptr || c == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        vem_clear_container(c);
        return TRUE;
    }
    // All pointers must be null before the chain starts, because vem_clear_container frees every
    // one of them if a field fails.
    if (xdrs->x_op == XDR_DECODE) {
        memset(c, 0, sizeof(*c));
        vem_init_containerRusage(&c->usage);
        vem_init_rusage(&c->rusage);
    }
    // The chain stops at the first failing field. A container without a spec cannot be encoded,
    // since xdr_vem_container_spec returns false for a null description.
    bool_t ok = xdr_string2(xdrs, &c->containerId) && xdr_int(xdrs, &c->state) &&
                xdr_string2(xdrs, &c->text2) && xdr_string2(xdrs, &c->containerText) &&
                xdr_string2(xdrs, &c->text4) && xdr_vem_time_t(xdrs, &c->time1) &&
                xdr_vem_time_t(xdrs, &c->time2) && xdr_string2(xdrs, &c->text5) &&
                xdr_arrayelement(xdrs, &c->spec, hdr, specElem, nullptr) && xdr_int(xdrs, &c->value1) &&
                xdr_int(xdrs, &c->value2) && xdr_string2(xdrs, &c->text6) && xdr_int(xdrs, &c->value3) &&
                xdr_int(xdrs, &c->value4) && xdr_int(xdrs, &c->value5) && xdr_int(xdrs, &c->value6) &&
                xdr_int(xdrs, &c->detail1) && xdr_int(xdrs, &c->detail2) &&
                xdr_arrayelement(xdrs, &c->usage, hdr, usageElem, nullptr) &&
                xdr_arrayelement(xdrs, &c->rusage, hdr, rusageElem, nullptr) &&
                xdr_string2(xdrs, &c->text7) && xdr_int(xdrs, &c->value7);
    if (!ok && xdrs->x_op == XDR_DECODE) vem_clear_container(c);
    return ok;
}

int xdrsize_vem_container(const vem_container *c) {
    if (c == nullptr) return 0;
    // Besides the strings, 40 covers ten integers (state, value1 to value7, detail1 and detail2)
    // and 16 the two times. The spec, usage and rusage each add 4 as elements, and 152 is 19
    // doubles of 8 bytes.
    return xdrsize_string2(c->containerId) + xdrsize_string2(c->text2) + xdrsize_string2(c->containerText) +
           xdrsize_string2(c->text4) + xdrsize_string2(c->text5) + xdrsize_string2(c->text6) +
           xdrsize_string2(c->text7) + 40 + 16 + 4 + xdrsize_vem_container_spec(c->spec) + 4 +
           xdrsize_vem_container_rusage(&c->usage) + 4 + 152;
}

// Releases what the container owns and nulls the pointers, so calling it twice is harmless. The
// struct and its plain numbers stay, which suits array elements.
void vem_clear_container(vem_container *c) {
    if (c == nullptr) return;
    for (char **t :
         {&c->containerId, &c->text2, &c->containerText, &c->text4, &c->text5, &c->text6, &c->text7}) {
        free(*t);
        *t = nullptr;
    }
    vem_free_containerSpec(c->spec);
    c->spec = nullptr;
    free(c->usage.pidInfo);
    c->usage.pidInfo = nullptr;
    c->usage.npids = 0;
    free(c->usage.pgid);
    c->usage.pgid = nullptr;
    c->usage.npgids = 0;
}

// Only for a container allocated on its own; one inside a reply's array is released by
// vem_clear_containerInfoReply.
void vem_free_container(vem_container *c) {
    vem_clear_container(c);
    free(c);
}

bool_t xdr_vem_container_info_reply(XDR *xdrs, vem_container_info_reply *reply, vemHeader *hdr) {
    if (xdrs == nullptr || reply == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        vem_clear_containerInfoReply(reply);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) memset(reply, 0, sizeof(*reply));
    // A local count keeps numContainers at 0 while decoding until the array exists, so the two
    // never disagree during cleanup.
    int32_t count = reply->numContainers;
    bool_t ok = xdr_int(xdrs, &count);
    if (ok && xdrs->x_op == XDR_DECODE && count != 0) {
        ok = count > 0 && (reply->containers = allocArray<vem_container>(xdrs, count)) != nullptr;
        if (ok) reply->numContainers = count;
    }
    for (int32_t i = 0; ok && i < count; i++)
        ok = xdr_arrayelement(xdrs, &reply->containers[i], hdr, containerElem, nullptr);
    // Also releases the containers decoded before the failing one; those after it are still
    // zeroed.
    if (!ok && xdrs->x_op == XDR_DECODE) vem_clear_containerInfoReply(reply);
    return ok;
}

int xdrsize_vem_container_info_reply(const vem_container_info_reply *reply) {
    if (reply == nullptr) return 0;
    // Starts with 4 for the count; each container then adds its own size and 4 as an element.
    int size = 4;
    for (int32_t i = 0; i < reply->numContainers; i++)
        size += xdrsize_vem_container(&reply->containers[i]) + 4;
    return size;
}

// Empties the reply but does not free the struct itself, which stays with the caller.
void vem_clear_containerInfoReply(vem_container_info_reply *reply) {
    if (reply == nullptr) return;
    for (int32_t i = 0; reply->containers != nullptr && i < reply->numContainers; i++)
        vem_clear_container(&reply->containers[i]);
    free(reply->containers);
    reply->containers = nullptr;
    reply->numContainers = 0;
}

const char *containerstate2str(int state) {
    // The bound 6 is the last index of kStates and has to move with it. The text is static, so
    // callers must not free it.
    return state < 0 || state > 6 ? "unknown state" : kStates[state];
}

const char *vem_strexitreason(int reason) {
    // The bound 21 is the last index of kExitReasons; a text added there is not reachable until
    // this number grows too.
    return reason < 0 || reason > 21 ? "UNKNOWN REASON" : kExitReasons[reason];
}
