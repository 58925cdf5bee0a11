// Affinity allocation codecs; see batch/jobmsg/msg_affinity.h.
#include "batch/jobmsg/msg_affinity.h"

#include <cstdint>
#include <cstdlib>

#include "base/wire/xdr_prim.h"
#include "batch/extras/affinity_copy.h"
#include "batch/jobmsg/msg_codec.h"

namespace {

// Encodes, decodes and frees the nested affinity records. Each codec sends its own numbers, then
// gives its child array to codeLevel, which calls the next codec down for the elements, from host
// through task and subtask to the unit ids. Free mode returns before that, so codeLevel meets only
// encoding and decoding. A count must travel before its array, since the decoder sizes the
// allocation by it. When an element fails, each level releases the array it had allocated, so a
// failed decode leaves no half-built array behind.
void freePU(AffinityPUList *pu) {
    free(pu->ids);
    pu->ids = nullptr;
}

// Each host's contents go before the array holding them. numHosts stays as it was, so the null
// test on hosts is what makes a repeated call harmless.
void freeResReq(AffinityResReqData *data) {
    for (int i = 0; data->hosts != nullptr && i < data->numHosts; i++) freeupAffinityHostData(&data->hosts[i]);
    free(data->hosts);
    data->hosts = nullptr;
}

bool_t codeInt(XDR *xdrs, int32_t *v, const char *codec) {
    if (xdr_int(xdrs, v)) return TRUE;
    jobmsgLogFail_(codec, "xdr_int");
    return FALSE;
}

// One level's array: allocated when decoding (after checking the count
// against the stream), then each element. A failing element releases the
// whole array with what lies below it.
template <typename T>
bool_t codeLevel(XDR *xdrs, int32_t n, T **arr, VQDHeader *hdr, xdrElemCodec elem, void (*release)(T *),
                 const char *codec, const char *elemName) {
    if (xdrs->x_op == XDR_DECODE) {
        *arr = nullptr;
        // The count comes straight from the message, so it is checked before it sizes anything: at
        // 8 bytes an element, a count of 1000 needs 8000 bytes still to come.
        if (n < 0 || !jobmsgCountFits_(xdrs, n, 8)) return FALSE;
        // An empty level decodes to a null array, which the encoder accepts for a count of 0.
        if (n == 0) return TRUE;
        *arr = static_cast<T *>(calloc(static_cast<size_t>(n), sizeof(T)));
        if (*arr == nullptr) {
            jobmsgLogFail_(codec, "calloc");
            return FALSE;
        }
    } else if (n < 0 || (n > 0 && *arr == nullptr)) {
        // An encoder stops at a count its array cannot back; the caller has already written the
        // count itself by then.
        return FALSE;
    }
    for (int i = 0; i < n; i++) {
        if (!xdr_arrayElement(xdrs, &(*arr)[i], hdr, elem)) {
            jobmsgLogFail2_(codec, "xdr_arrayElement", elemName);
            if (xdrs->x_op == XDR_DECODE) {
                // The failing element is included, since it may hold parts decoded before the
                // failure. calloc zeroed the array, so fields that were not reached are null or 0.
                for (int j = 0; j <= i; j++) release(&(*arr)[j]);
                free(*arr);
                *arr = nullptr;
            }
            return FALSE;
        }
    }
    return TRUE;
}

// Fits xdr_u_short to the element codec's signature, which includes a header. XDR sends the 16-bit
// id in a full 4-byte word.
bool_t puId(XDR *xdrs, uint16_t *id, VQDHeader *) { return xdr_u_short(xdrs, id); }

// Ids own no memory, but codeLevel calls a release for the elements of a failed array.
void noRelease(uint16_t *) {}

uint64_t strSize(const char *s) { return static_cast<uint64_t>(xdrsize_string_(s)); }

}  // namespace

bool_t xdr_affinityAlloc4PU(XDR *xdrs, AffinityPUList *pu, VQDHeader *hdr) {
    if (xdrs->x_op == XDR_FREE) {
        freePU(pu);
        return TRUE;
    }
    if (!codeInt(xdrs, &pu->numIds, "xdr_affinityAlloc4PU")) return FALSE;
    return codeLevel<uint16_t>(xdrs, pu->numIds, &pu->ids, hdr, xdrElemCodecOf<puId>, noRelease,
                               "xdr_affinityAlloc4PU", "xdr_u_short");
}

bool_t xdr_affinityAlloc4SubtaskData(XDR *xdrs, AffinitySubtaskData *sub, VQDHeader *hdr) {
    constexpr const char *kName = "xdr_affinityAlloc4SubtaskData";
    if (xdrs->x_op == XDR_FREE) {
        freeupAffinitySubtaskData(sub);
        return TRUE;
    }
    if (!codeInt(xdrs, &sub->puType, kName) || !codeInt(xdrs, &sub->exclType, kName) ||
        !codeInt(xdrs, &sub->count, kName) || !codeInt(xdrs, &sub->numPUs, kName))
        return FALSE;
    // numPUs sizes the array of lists; count is only carried along and plays no part here.
    return codeLevel<AffinityPUList>(xdrs, sub->numPUs, &sub->pus, hdr, xdrElemCodecOf<xdr_affinityAlloc4PU>,
                                     freePU, kName, "xdr_affinityAlloc4PU");
}

bool_t xdr_affinityAlloc4TaskData(XDR *xdrs, AffinityTaskData *task, VQDHeader *hdr) {
    constexpr const char *kName = "xdr_affinityAlloc4TaskData";
    if (xdrs->x_op == XDR_FREE) {
        freeupAffinityTaskData(task);
        return TRUE;
    }
    if (!codeInt(xdrs, &task->numaId, kName) || !codeInt(xdrs, &task->numSubtasks, kName)) return FALSE;
    return codeLevel<AffinitySubtaskData>(xdrs, task->numSubtasks, &task->subtasks, hdr,
                                          xdrElemCodecOf<xdr_affinityAlloc4SubtaskData>, freeupAffinitySubtaskData, kName,
                                          "xdr_affinityAlloc4SubtaskData");
}

bool_t xdr_affinityAlloc4HostData(XDR *xdrs, AffinityHostData *host, VQDHeader *hdr) {
    constexpr const char *kName = "xdr_affinityAlloc4HostData";
    if (xdrs->x_op == XDR_FREE) {
        freeupAffinityHostData(host);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) host->hostName = nullptr;
    if (!xdr_var_string(xdrs, &host->hostName)) {
        jobmsgLogFail_(kName, "xdr_var_string");
        return FALSE;
    }
    if (!codeInt(xdrs, &host->numTasks, kName)) return FALSE;
    if (!xdr_float(xdrs, &host->memSize)) {
        jobmsgLogFail_(kName, "xdr_float");
        return FALSE;
    }
    return codeLevel<AffinityTaskData>(xdrs, host->numTasks, &host->tasks, hdr,
                                       xdrElemCodecOf<xdr_affinityAlloc4TaskData>, freeupAffinityTaskData, kName,
                                       "xdr_affinityAlloc4TaskData");
}

bool_t xdr_affinityAlloc4ResreqData(XDR *xdrs, AffinityResReqData *data, VQDHeader *hdr) {
    constexpr const char *kName = "xdr_affinityAlloc4ResreqData";
    if (xdrs->x_op == XDR_FREE) {
        if (data != nullptr) freeResReq(data);
        return TRUE;
    }
    // An absent record still sends its count word, as 0; a decoder without a record reads the word
    // into this local and drops it.
    if (data == nullptr) {
        int32_t zero = 0;
        return codeInt(xdrs, &zero, kName);
    }
    // Cleared here because codeLevel, which also clears it, is not reached when the count fails or
    // is 0.
    if (xdrs->x_op == XDR_DECODE) data->hosts = nullptr;
    if (!codeInt(xdrs, &data->numHosts, kName)) return FALSE;
    // An empty allocation ends after its count, so a decoder leaves level and memPolicy as they
    // were.
    if (data->numHosts == 0) return TRUE;
    if (!codeInt(xdrs, &data->level, kName) || !codeInt(xdrs, &data->memPolicy, kName)) return FALSE;
    return codeLevel<AffinityHostData>(xdrs, data->numHosts, &data->hosts, hdr,
                                       xdrElemCodecOf<xdr_affinityAlloc4HostData>, freeupAffinityHostData, kName,
                                       "xdr_affinityAlloc4HostData");
}

int xdrsize_affinityAlloc4ResreqData(const AffinityResReqData *data) {
    if (data == nullptr) return 0;
    // One host with a 5-character name, one task, one subtask, one list and 2 ids gives 28 + 36 +
    // 12 + 36 + 28 + 20 + 16 = 176.
    uint64_t n = 28 + 36 * static_cast<uint64_t>(data->numHosts > 0 ? data->numHosts : 0);
    // At each level a negative count adds nothing, and a null array ends the descent although its
    // count has been added.
    for (int h = 0; data->hosts != nullptr && h < data->numHosts; h++) {
        const AffinityHostData &host = data->hosts[h];
        n += strSize(host.hostName) + 36 * static_cast<uint64_t>(host.numTasks > 0 ? host.numTasks : 0);
        for (int t = 0; host.tasks != nullptr && t < host.numTasks; t++) {
            const AffinityTaskData &task = host.tasks[t];
            n += 28 * static_cast<uint64_t>(task.numSubtasks > 0 ? task.numSubtasks : 0);
            for (int s = 0; task.subtasks != nullptr && s < task.numSubtasks; s++) {
                const AffinitySubtaskData &sub = task.subtasks[s];
                n += 20 * static_cast<uint64_t>(sub.numPUs > 0 ? sub.numPUs : 0);
                for (int p = 0; sub.pus != nullptr && p < sub.numPUs; p++)
                    n += 8 * static_cast<uint64_t>(sub.pus[p].numIds > 0 ? sub.pus[p].numIds : 0);
            }
        }
    }
    // The sum is kept in 64 bits and capped here, since a larger total would not fit the int
    // result.
    return n > INT32_MAX ? INT32_MAX : static_cast<int>(n);
}
