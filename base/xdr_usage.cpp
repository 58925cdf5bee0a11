/*
 * Moves one usage record through an XDR stream field by field, the stream's own mode deciding the
 * direction.
 */
#include "base/xdr_usage.h"

bool_t xdr_vqdRusage(XDR *xdrs, vqdRusage *ru) {
    if (xdrs == nullptr || ru == nullptr) return FALSE;
    // The order of these calls is the wire layout, since XDR carries no field names: nineteen
    // doubles of 8 bytes make 152 bytes. A failure partway through decoding leaves the earlier
    // fields already overwritten.
    if (!xdr_double(xdrs, &ru->utime)) return FALSE;
    if (!xdr_double(xdrs, &ru->stime)) return FALSE;
    if (!xdr_double(xdrs, &ru->maxrss)) return FALSE;
    if (!xdr_double(xdrs, &ru->ixrss)) return FALSE;
    if (!xdr_double(xdrs, &ru->ismrss)) return FALSE;
    if (!xdr_double(xdrs, &ru->idrss)) return FALSE;
    if (!xdr_double(xdrs, &ru->isrss)) return FALSE;
    if (!xdr_double(xdrs, &ru->minflt)) return FALSE;
    if (!xdr_double(xdrs, &ru->majflt)) return FALSE;
    if (!xdr_double(xdrs, &ru->nswap)) return FALSE;
    if (!xdr_double(xdrs, &ru->inblock)) return FALSE;
    if (!xdr_double(xdrs, &ru->oublock)) return FALSE;
    if (!xdr_double(xdrs, &ru->ioch)) return FALSE;
    if (!xdr_double(xdrs, &ru->msgsnd)) return FALSE;
    if (!xdr_double(xdrs, &ru->msgrcv)) return FALSE;
    if (!xdr_double(xdrs, &ru->nsignals)) return FALSE;
    if (!xdr_double(xdrs, &ru->nvcsw)) return FALSE;
    if (!xdr_double(xdrs, &ru->nivcsw)) return FALSE;
    if (!xdr_double(xdrs, &ru->exutime)) return FALSE;
    return TRUE;
}
