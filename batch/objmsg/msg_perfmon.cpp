// The performance monitor's view; see batch/objmsg/msg_perfmon.h.
#include "batch/objmsg/msg_perfmon.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/wire/xdr_prim.h"
#include "batch/core/batch_errno.h"
#include "batch/jobmsg/msg_codec.h"

namespace {

// Peers send each value as one signed 32-bit word (an XDR long); it is read
// with its sign (-1 marks a metric that is not available). A value beyond 32
// bits cannot travel and fails the encode instead of being cut.
bool_t xdrValue(XDR *xdrs, int64_t *v) {
    if (xdrs->x_op == XDR_ENCODE && (*v < INT32_MIN || *v > INT32_MAX)) return FALSE;
    int32_t word = static_cast<int32_t>(*v);
    if (!xdr_int32_t(xdrs, &word)) return FALSE;
    if (xdrs->x_op == XDR_DECODE) *v = word;
    return TRUE;
}

void releaseMetrics(perfmonInfo *info, int32_t n, VQDHeader *hdr) {
    for (int32_t i = n - 1; i >= 0; i--)
        xdr_vqdfree(xdrElemCodecOf<xdr_perfmonMetricsEnt>, &info->metrics[i], hdr);
    free(info->metrics);
    info->metrics = nullptr;
    info->numMetrics = 0;
}

}  // namespace

bool_t xdr_perfmonMetricsEnt(XDR *xdrs, perfmonMetricsEnt *ent, VQDHeader *) {
    if (xdrs->x_op == XDR_FREE) {
        free(ent->name);
        free(ent->total);
        ent->name = nullptr;
        ent->total = nullptr;
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) memset(ent, 0, sizeof *ent);
    if (!xdrValue(xdrs, &ent->last) || !xdrValue(xdrs, &ent->max) || !xdrValue(xdrs, &ent->min) ||
        !xdrValue(xdrs, &ent->avg))
        return FALSE;
    if (xdr_var_string(xdrs, &ent->name) && xdr_var_string(xdrs, &ent->total)) return TRUE;
    if (xdrs->x_op == XDR_DECODE) {
        free(ent->name);
        free(ent->total);
        ent->name = nullptr;
        ent->total = nullptr;
    }
    return FALSE;
}

int xdrsize_perfmonMetricsEnt(const perfmonMetricsEnt *ent) {
    if (ent == nullptr) return 0;
    return xdrsize_string_(ent->name) + xdrsize_string_(ent->total) + 32;
}

bool_t xdr_perfmonInfo(XDR *xdrs, perfmonInfo *info, VQDHeader *hdr) {
    if (xdrs->x_op == XDR_FREE) {
        releaseMetrics(info, info->metrics != nullptr ? info->numMetrics : 0, hdr);
        return TRUE;
    }
    int32_t count = info->numMetrics;
    if (xdrs->x_op == XDR_DECODE) {
        info->metrics = nullptr;
        info->numMetrics = 0;
    }
    if (!xdr_int(xdrs, &count) || !xdr_int(xdrs, &info->samplePeriod) ||
        !xdr_time_t(xdrs, &info->startTime) || !xdr_time_t(xdrs, &info->endTime))
        return FALSE;
    if (xdrs->x_op == XDR_ENCODE) {
        if (count < 0 || (count > 0 && info->metrics == nullptr)) return FALSE;
        for (int32_t i = 0; i < count; i++)
            if (!xdr_arrayElement(xdrs, &info->metrics[i], hdr, xdrElemCodecOf<xdr_perfmonMetricsEnt>))
                return FALSE;
        return TRUE;
    }
    // Each metric takes at least its length word and its 24 bytes.
    if (count < 0 || !xdrStreamHolds(xdrs, static_cast<uint64_t>(count) * 28)) return FALSE;
    if (count == 0) return TRUE;
    info->metrics =
        static_cast<perfmonMetricsEnt *>(calloc(static_cast<size_t>(count), sizeof(perfmonMetricsEnt)));
    if (info->metrics == nullptr) {
        vqberrno = VQBE_NO_MEM;
        return FALSE;
    }
    for (int32_t i = 0; i < count; i++) {
        if (!xdr_arrayElement(xdrs, &info->metrics[i], hdr, xdrElemCodecOf<xdr_perfmonMetricsEnt>)) {
            // Metric i too: its texts may be read while its framing failed.
            releaseMetrics(info, i + 1, hdr);
            return FALSE;
        }
    }
    info->numMetrics = count;
    return TRUE;
}

int xdrsize_perfmonInfo(const perfmonInfo *info) {
    if (info == nullptr) return 0;
    int size = 24;
    for (int32_t i = 0; info->metrics != nullptr && i < info->numMetrics; i++)
        size += xdrsize_perfmonMetricsEnt(&info->metrics[i]) + 4;
    return size;
}
