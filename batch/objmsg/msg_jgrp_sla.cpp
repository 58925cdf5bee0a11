// Job group and service class messages; see batch/objmsg/msg_jgrp_sla.h.
#include "batch/objmsg/msg_jgrp_sla.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "base/wire/xdr_prim.h"
#include "batch/core/batch_errno.h"
#include "batch/extras/guar_pool.h"
#include "batch/objmsg/codec_util.h"
#include "batch/objmsg/msg_guarpool.h"

using objmsg::codeInts;
using objmsg::codeTextList;
using objmsg::countFits;
using objmsg::freeText;
using objmsg::gate;
using objmsg::gateBoth;
using objmsg::newEmptyText;
using objmsg::releaseTextList;

namespace {

// Least bytes of a list entry and of a service class, and of a goal.
constexpr uint64_t kJgrpEntBytes = 4 + 4 + 8 * 4;
// Adds up to 60: four texts at their bare length words (16), eight counters (32), and two floats
// with the goal count (12). Fields that depend on the version are left out, since an older message
// carries none of them and must not be refused.
constexpr uint64_t kClassBytes = 4 + 4 + 3 * 4 + 8 * 4 + 4 + 4;
// Adds up to 24: five integers and the text's length word. The `last` word is not counted because
// only some goals carry it.
constexpr uint64_t kGoalBytes = 5 * 4 + 4;
constexpr uint64_t kExtEntryBytes = 4 + 4 + 4;

// The arrays the two readers keep between calls.
struct ListState {
    jgrpListEnt *jgrps;
    int jgrpCount;
    serviceClassEnt *classes;
    int classCount;
};
// Starts zeroed, so the first release finds null arrays. Each count bounds the release loop of its
// array, so the two have to change together.
ListState gState;

// Invalidates the array handed out by the previous xdr_jgrplist call. A null array is skipped
// whatever the count says, which covers a count stored before the allocation.
void releaseJgrps() {
    for (int i = 0; gState.jgrps != nullptr && i < gState.jgrpCount; i++) {
        jgrpListEnt &e = gState.jgrps[i];
        for (char **t : {&e.text1, &e.text2, &e.text3, &e.text4}) freeText(t);
    }
    free(gState.jgrps);
    gState.jgrps = nullptr;
    gState.jgrpCount = 0;
}

// Also used while reading the extension, where a class named a second time has to lose its first
// control record.
void releaseCtrl(serviceClassEnt *c) {
    if (c->ctrl != nullptr) {
        freeText(&c->ctrl->className);
        freeText(&c->ctrl->text2);
        freeText(&c->ctrl->text);
        free(c->ctrl);
        c->ctrl = nullptr;
    }
    free(c->ctrlExt);
    c->ctrlExt = nullptr;
}

// Works on a class that was only partly read: untouched members are zero from the allocation, and
// each count is paired with an array that is tested for null. The pool shares own their two texts,
// so these are freed one by one.
void releaseClass(serviceClassEnt *c) {
    for (char **t : {&c->name, &c->text1, &c->text2, &c->text3, &c->text4, &c->extText}) freeText(t);
    for (int32_t g = 0; c->goals != nullptr && g < c->numGoals; g++) freeText(&c->goals[g].text);
    free(c->goals);
    c->goals = nullptr;
    c->numGoals = 0;
    releaseCtrl(c);
    for (int32_t s = 0; c->poolShares != nullptr && s < c->numPoolShares; s++) {
        freeText(&c->poolShares[s].poolName);
        freeText(&c->poolShares[s].poolText);
    }
    free(c->poolShares);
    c->poolShares = nullptr;
    c->numPoolShares = 0;
}

void releaseClasses() {
    for (int i = 0; gState.classes != nullptr && i < gState.classCount; i++) releaseClass(&gState.classes[i]);
    free(gState.classes);
    gState.classes = nullptr;
    gState.classCount = 0;
}

// One list entry.
bool_t readJgrpEnt(XDR *xdrs, jgrpListEnt *e, VQDHeader *hdr) {
    // text2 precedes text1 on the wire, the reverse of the struct; swapping the calls would
    // exchange the texts without any error.
    if (!xdr_var_string(xdrs, &e->text2) || !xdr_var_string(xdrs, &e->text1) ||
        !codeInts(xdrs, e->counters, 8))
        return FALSE;
    if (hdr->version >= JGRPLIST_TEXT4_VERSION) {
        if (!xdr_var_string(xdrs, &e->text4)) return FALSE;
    } else if (!newEmptyText(&e->text4)) {
        return FALSE;
    }
    if (gateBoth(hdr, JGRPLIST_MORE_VERSION))
        return xdr_int(xdrs, &e->limit) && xdr_var_string(xdrs, &e->text3) &&
               codeInts(xdrs, e->counters + 8, 6);
    // The entry was zeroed, so without this an older message would show a limit of 0 instead of
    // unlimited. text3 and counters 8 to 13 keep their null and 0.
    e->limit = INT_MAX;
    return TRUE;
}

// One goal.
bool_t readGoal(XDR *xdrs, serviceClassGoal *g, VQDHeader *hdr) {
    // value2 comes before type on the wire. The type has to be known before the gate below, as it
    // decides whether another word follows: with an empty text and version 15 or later, a goal of
    // type 1 takes 28 bytes and one of type 3 takes 24.
    if (!xdr_int(xdrs, &g->value2) || !xdr_int(xdrs, &g->type) || !xdr_var_string(xdrs, &g->text) ||
        !xdr_int(xdrs, &g->value3) || !xdr_int(xdrs, &g->value4) || !xdr_int(xdrs, &g->value5))
        return FALSE;
    if (gateBoth(hdr, SLAGOAL_LAST_VERSION) && (g->type == 1 || g->type == 2)) return xdr_int(xdrs, &g->last);
    return TRUE;
}

// One class but its extension; sets *err to 55 or 61 on failure.
bool readClass(XDR *xdrs, serviceClassEnt *c, VQDHeader *hdr, int *err) {
    *err = VQBE_XDR;
    // Kept apart from c->numGoals, which is set only once the array exists, so that releaseClass
    // never walks goals that were not allocated.
    int32_t numGoals = 0;
    if (!xdr_var_string(xdrs, &c->name) || !xdr_float(xdrs, &c->float1) || !xdr_var_string(xdrs, &c->text1) ||
        !xdr_var_string(xdrs, &c->text2) || !xdr_var_string(xdrs, &c->text3) ||
        !codeInts(xdrs, c->counters, 8) || !xdr_int(xdrs, &numGoals) || !xdr_float(xdrs, &c->float2) ||
        !countFits(xdrs, numGoals, kGoalBytes))
        return false;
    if (numGoals > 0) {
        c->goals = objmsg::callocArray<serviceClassGoal>(numGoals);
        if (c->goals == nullptr) {
            *err = VQBE_NO_MEM;
            return false;
        }
        c->numGoals = numGoals;
    }
    // A failure leaves the goals read so far in the class; xdr_serviceClasses frees them with
    // everything else.
    for (int32_t g = 0; g < numGoals; g++)
        if (!readGoal(xdrs, &c->goals[g], hdr)) return false;
    if (gateBoth(hdr, SLA_COUNTERS_VERSION) && !codeInts(xdrs, c->counters + 8, 6)) return false;
    if (gateBoth(hdr, SLA_TEXT4_VERSION) &&
        (!xdr_var_string(xdrs, &c->text4) || !xdr_int(xdrs, &c->lastValue)))
        return false;
    return true;
}

// Returns the first match, so if two classes share a name, extension entries go to the earlier
// one.
serviceClassEnt *findClass(const char *name) {
    for (int i = 0; name != nullptr && i < gState.classCount; i++)
        if (gState.classes[i].name != nullptr && strcmp(gState.classes[i].name, name) == 0)
            return &gState.classes[i];
    return nullptr;
}

// The extension: entries, then one control extension per entry.
bool readExtension(XDR *xdrs, VQDHeader *hdr, int *err) {
    *err = VQBE_XDR;
    int32_t n = 0;
    if (!xdr_int(xdrs, &n) || !countFits(xdrs, n, kExtEntryBytes)) return false;
    if (n == 0) return true;
    // Remembers the class of each entry, because the control extensions arrive only after all
    // entries and carry no name. If the entries name B and then A, the first extension belongs to
    // B and the second to A. The pointers are borrowed; only this array is freed at the end.
    auto **owners = objmsg::callocArray<serviceClassEnt *>(n);
    if (owners == nullptr) {
        *err = VQBE_NO_MEM;
        return false;
    }
    bool ok = true;
    for (int32_t i = 0; ok && i < n; i++) {
        char *name = nullptr, *text2 = nullptr;
        ok = xdr_var_string(xdrs, &name) && xdr_var_string(xdrs, &text2);
        // Null either when a text could not be read or when no class has the name; both end in the
        // same clean-up, where the texts still belong to this loop.
        serviceClassEnt *c = ok ? findClass(name) : nullptr;
        if (c == nullptr) {
            // An entry for no class of this reply: the stream cannot be read on.
            free(name);
            free(text2);
            ok = false;
            break;
        }
        // An entry may name a class that an earlier entry already named; the later one replaces
        // the control record and the text.
        releaseCtrl(c);
        freeText(&c->extText);
        // The class takes over text2 here, and the control record gets its own copy, because
        // releaseClass frees both.
        c->extText = text2;
        c->ctrl = static_cast<serviceClassExt *>(calloc(1, sizeof(serviceClassExt)));
        if (c->ctrl == nullptr || (c->ctrl->text2 = strdup(text2)) == nullptr) {
            // Only the name is still unowned at this point; text2 and any control record hang on
            // the class and go when the caller releases the classes.
            free(name);
            *err = VQBE_NO_MEM;
            ok = false;
            break;
        }
        c->ctrl->className = name;
        owners[i] = c;
        ok = codeInts(xdrs, c->ctrl->values, 3) && xdr_var_string(xdrs, &c->ctrl->text);
    }
    for (int32_t i = 0; ok && i < n; i++) {
        serviceClassEnt *c = owners[i];
        // The same class can stand in owners twice; the earlier extension is dropped and the last
        // one stays.
        free(c->ctrlExt);
        c->ctrlExt = static_cast<slaControlExt *>(calloc(1, sizeof(slaControlExt)));
        if (c->ctrlExt == nullptr) {
            *err = VQBE_NO_MEM;
            ok = false;
            break;
        }
        // For a version 17 message the extension is present, but xdr_slaControlExt reads neither
        // value, so both stay 0 from calloc.
        ok = xdr_arrayElement(xdrs, c->ctrlExt, hdr, xdrElemCodecOf<xdr_slaControlExt>);
    }
    free(owners);
    return ok;
}

// Reads the count shared by both readers; <0 on a failure path (batch
// error set, stream left alone), 0 for an empty list (stream destroyed).
int readCount(XDR *xdrs, int *count, int *held, uint64_t minBytes) {
    int32_t n = 0;
    if (!xdr_int(xdrs, &n) || !countFits(xdrs, n, minBytes)) {
        *count = *held = 0;
        vqberrno = VQBE_XDR;
        return -1;
    }
    *count = *held = n;
    // Both callers return at once for n <= 0, so an empty list has to be finished off here. For n
    // above 0 the held count is already set although no array exists yet, which the release
    // routines tolerate.
    if (n == 0) {
        vqberrno = VQBE_NO_ERROR;
        xdr_destroy(xdrs);
    }
    return n;
}

}  // namespace

bool_t xdr_jgrpReq(XDR *xdrs, jgrpReq *req, VQDHeader *hdr) {
    if (xdrs == nullptr || req == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        for (char **t : {&req->text1, &req->text2, &req->text3, &req->text4, &req->text5}) freeText(t);
        return TRUE;
    }
    // Positional, in declaration order: five texts, time, value1, value2, value3 as -1, local. A
    // member added to the struct has to be added here in the same place. Whatever the record held
    // before is overwritten, not freed.
    if (xdrs->x_op == XDR_DECODE) *req = jgrpReq{nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, -1, 0};
    // One chain serves both encoding and decoding, so its order is the wire order: text1, text3,
    // text4, text2.
    bool ok = xdr_time_t(xdrs, &req->time) && xdr_int(xdrs, &req->value1) &&
              xdr_var_string(xdrs, &req->text1) && xdr_var_string(xdrs, &req->text3) &&
              xdr_var_string(xdrs, &req->text4) && xdr_var_string(xdrs, &req->text2);
    if (ok && gateBoth(hdr, JGRPREQ_VALUE2_VERSION)) ok = xdr_int(xdrs, &req->value2);
    // An older message has no text5, and the record then gets an allocated empty string rather
    // than null, so it is freed like a decoded one.
    if (ok)
        ok = gate(xdrs, hdr, JGRP_TEXT5_VERSION) ? xdr_var_string(xdrs, &req->text5)
                                                 : newEmptyText(&req->text5);
    if (ok && gateBoth(hdr, JGRPREQ_VALUE3_VERSION)) ok = xdr_int(xdrs, &req->value3);
    // Only a decode owns the texts; after a failed encode they are still the caller's and must not
    // be freed.
    if (!ok && xdrs->x_op == XDR_DECODE)
        for (char **t : {&req->text1, &req->text2, &req->text3, &req->text4, &req->text5}) freeText(t);
    return ok;
}

bool_t xdr_jgrpReply(XDR *xdrs, jgrpReply *reply, VQDHeader *hdr) {
    if (xdrs == nullptr || reply == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeText(&reply->text);
        releaseTextList(&reply->numNames, &reply->names);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) *reply = jgrpReply{};
    bool ok = xdr_var_string(xdrs, &reply->text);
    // Below version 20 the names are neither written nor read, and a decoded record keeps the 0
    // count and null array set above.
    if (ok && gateBoth(hdr, JGRPREPLY_NAMES_VERSION))
        ok = codeTextList(xdrs, &reply->numNames, &reply->names);
    if (!ok && xdrs->x_op == XDR_DECODE) freeText(&reply->text);
    return ok;
}

bool_t xdr_jgrpCtrl(XDR *xdrs, jgrpCtrl *ctrl, VQDHeader *hdr) {
    if (xdrs == nullptr || ctrl == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeText(&ctrl->text1);
        freeText(&ctrl->text2);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) *ctrl = jgrpCtrl{};
    bool ok =
        xdr_int(xdrs, &ctrl->value1) && xdr_int(xdrs, &ctrl->value2) && xdr_var_string(xdrs, &ctrl->text1);
    if (ok)
        ok = gate(xdrs, hdr, JGRPCTRL_TEXT2_VERSION) ? xdr_var_string(xdrs, &ctrl->text2)
                                                     : newEmptyText(&ctrl->text2);
    if (!ok && xdrs->x_op == XDR_DECODE) {
        freeText(&ctrl->text1);
        freeText(&ctrl->text2);
    }
    return ok;
}

bool_t xdr_slaControlExt(XDR *xdrs, slaControlExt *ext, VQDHeader *hdr) {
    if (xdrs == nullptr || ext == nullptr || hdr == nullptr) return FALSE;
    // The record owns no memory, so freeing has nothing to do. Below version 18 this succeeds
    // without touching the stream or the two values, so a decoding caller has to preset them.
    if (xdrs->x_op == XDR_FREE || !gateBoth(hdr, SLACTRLEXT_VERSION)) return TRUE;
    return xdr_int(xdrs, &ext->value1) && xdr_int(xdrs, &ext->value2);
}

jgrpListEnt *xdr_jgrplist(XDR *xdrs, int *count, VQDHeader *hdr) {
    if (xdrs == nullptr || count == nullptr || hdr == nullptr) {
        vqberrno = VQBE_BAD_ARG;
        return nullptr;
    }
    // Done before anything is read, so the previous result is gone even when this call fails.
    releaseJgrps();
    int n = readCount(xdrs, count, &gState.jgrpCount, kJgrpEntBytes);
    if (n <= 0) return nullptr;
    gState.jgrps = objmsg::callocArray<jgrpListEnt>(n);
    if (gState.jgrps == nullptr) {
        vqberrno = VQBE_NO_MEM;
        xdr_destroy(xdrs);
        *count = gState.jgrpCount = 0;
        return nullptr;
    }
    for (int i = 0; i < n; i++) {
        // Entries after the failing one are still zeroed, so releasing all n of them is harmless.
        // The stream is not destroyed on this path; that is left to the caller.
        if (!readJgrpEnt(xdrs, &gState.jgrps[i], hdr)) {
            vqberrno = VQBE_XDR;
            releaseJgrps();
            *count = 0;
            return nullptr;
        }
    }
    xdr_destroy(xdrs);
    vqberrno = VQBE_NO_ERROR;
    return gState.jgrps;
}

serviceClassEnt *xdr_serviceClasses(XDR *xdrs, int *count, VQDHeader *hdr) {
    if (xdrs == nullptr || count == nullptr || hdr == nullptr) {
        vqberrno = VQBE_BAD_ARG;
        return nullptr;
    }
    releaseClasses();
    int n = readCount(xdrs, count, &gState.classCount, kClassBytes);
    if (n <= 0) return nullptr;
    gState.classes = objmsg::callocArray<serviceClassEnt>(n);
    if (gState.classes == nullptr) {
        vqberrno = VQBE_NO_MEM;
        xdr_destroy(xdrs);
        *count = gState.classCount = 0;
        return nullptr;
    }
    // readClass and readExtension overwrite this with 55 or 61, so the batch error can tell lack
    // of memory from a malformed field.
    int err = VQBE_XDR;
    bool ok = true;
    for (int i = 0; ok && i < n; i++) ok = readClass(xdrs, &gState.classes[i], hdr, &err);
    // Must follow the loop: extension entries are matched by name against classes that have all
    // been read.
    if (ok && gateBoth(hdr, SLA_EXT_VERSION)) ok = readExtension(xdrs, hdr, &err);
    if (!ok) {
        vqberrno = err;
        releaseClasses();
        *count = 0;
        return nullptr;
    }
    // Starts empty so that the free below can run whether or not the pool part was read. A failed
    // read only means that no shares are attached; the classes are still returned.
    guaranteedResourcePoolInfoReply pools{};
    if (xdr_guaranteedResourcePoolInfoReply(xdrs, &pools, hdr))
        attachGuarPoolsToServiceClasses(gState.classes, n, pools.pools, pools.numPools);
    xdr_destroy(xdrs);
    // The pools go away here while the classes live on, and releaseClass frees each share's texts
    // itself, so a share must not point into this array.
    vqb_freeGuaranteedResourcePoolEntArray(pools.pools, pools.numPools);
    vqberrno = VQBE_NO_ERROR;
    return gState.classes;
}

// Any array still held from either reader becomes invalid. Calling it again is harmless, since
// both pointers and counts are reset.
void msgJgrpSlaCleanup_(void) {
    releaseJgrps();
    releaseClasses();
}
