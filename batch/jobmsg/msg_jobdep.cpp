// Job dependency messages; see batch/jobmsg/msg_jobdep.h.
#include "batch/jobmsg/msg_jobdep.h"

#include <cstdlib>

#include "base/wire/xdr_prim.h"
#include "batch/core/batch_errno.h"
#include "batch/core/job_id.h"
#include "batch/jobmsg/msg_codec.h"

namespace {

void releaseDependency(jobDependency *dep) {
    if (dep->jobs != nullptr)
        for (int i = 0; i < dep->numJobs; i++) free(dep->jobs[i].text);
    if (dep->links != nullptr)
        for (int i = 0; i < dep->numLinks; i++) {
            free(dep->links[i].text);
            free(dep->links[i].text2);
        }
    free(dep->jobs);
    free(dep->links);
    dep->jobs = nullptr;
    dep->links = nullptr;
}

// Allocates a decoded array of n zeroed records, after checking that the
// stream can hold n elements. null with batch error 55 when memory runs out.
template <typename T>
T *decodedArray(XDR *xdrs, int n, bool *tooMany) {
    *tooMany = !jobmsgCountFits_(xdrs, n, 4);
    if (*tooMany) return nullptr;
    T *arr = static_cast<T *>(calloc(static_cast<size_t>(n), sizeof(T)));
    if (arr == nullptr) vqberrno = VQBE_NO_MEM;
    return arr;
}

}  // namespace

bool_t xdr_jobDepRequest(XDR *xdrs, jobDepRequest *req, VQDHeader *) {
    if (xdrs->x_op == XDR_FREE) return TRUE;
    return xdr_jobIdWords_(xdrs, &req->jobId) && xdr_int(xdrs, &req->options) &&
           xdr_int(xdrs, &req->options2);
}

bool_t xdr_jobDepJob(XDR *xdrs, jobDepJob *job, VQDHeader *) {
    if (xdrs->x_op == XDR_FREE) {
        free(job->text);
        job->text = nullptr;
        return TRUE;
    }
    return xdr_jobIdWords_(xdrs, &job->jobId) && xdr_var_string(xdrs, &job->text) &&
           xdr_int(xdrs, &job->value);
}

bool_t xdr_jobDepLink(XDR *xdrs, jobDepLink *link, VQDHeader *) {
    if (xdrs->x_op == XDR_FREE) {
        free(link->text);
        free(link->text2);
        link->text = nullptr;
        link->text2 = nullptr;
        return TRUE;
    }
    return xdr_jobIdWords_(xdrs, &link->jobId) && xdr_var_string(xdrs, &link->text) &&
           xdr_int(xdrs, &link->value1) && xdr_int(xdrs, &link->value2) && xdr_int(xdrs, &link->value4) &&
           xdr_int(xdrs, &link->value3) && xdr_var_string(xdrs, &link->text2) &&
           xdr_jobIdWords_(xdrs, &link->linkedJobId);
}

bool_t xdr_jobDependency(XDR *xdrs, jobDependency *dep, VQDHeader *hdr) {
    if (xdrs->x_op == XDR_FREE) {
        releaseDependency(dep);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) {
        dep->jobs = nullptr;
        dep->links = nullptr;
        dep->numLinks = 0;
    }
    if (!xdr_int(xdrs, &dep->options) || !xdr_int(xdrs, &dep->numJobs)) return FALSE;
    if (dep->numJobs == 0) {
        vqberrno = VQBE_XDR;
        return FALSE;
    }
    bool tooMany = false;
    if (xdrs->x_op == XDR_DECODE) {
        dep->jobs = decodedArray<jobDepJob>(xdrs, dep->numJobs, &tooMany);
        if (dep->jobs == nullptr) {
            dep->numJobs = 0;
            return FALSE;
        }
    } else if (dep->numJobs < 0 || dep->jobs == nullptr) {
        return FALSE;
    }
    for (int i = 0; i < dep->numJobs; i++)
        if (!xdr_arrayElement(xdrs, &dep->jobs[i], hdr, xdrElemCodecOf<xdr_jobDepJob>)) return FALSE;
    if (!xdr_int(xdrs, &dep->options2) || !xdr_int(xdrs, &dep->numLinks)) return FALSE;
    if (dep->numLinks == 0) return TRUE;
    if (xdrs->x_op == XDR_DECODE) {
        dep->links = decodedArray<jobDepLink>(xdrs, dep->numLinks, &tooMany);
        if (dep->links == nullptr) {
            dep->numLinks = 0;
            return FALSE;
        }
    } else if (dep->numLinks < 0 || dep->links == nullptr) {
        return FALSE;
    }
    for (int i = 0; i < dep->numLinks; i++)
        if (!xdr_arrayElement(xdrs, &dep->links[i], hdr, xdrElemCodecOf<xdr_jobDepLink>)) return FALSE;
    return TRUE;
}

int xdrsize_jobDependency(const jobDependency *dep) {
    if (dep == nullptr) return 0;
    uint64_t n = 32 + 28 * static_cast<uint64_t>(dep->numJobs > 0 ? dep->numJobs : 0);
    for (int i = 0; dep->jobs != nullptr && i < dep->numJobs; i++)
        n += static_cast<uint64_t>(xdrsize_string_(dep->jobs[i].text)) + 4;
    n += 60 * static_cast<uint64_t>(dep->numLinks > 0 ? dep->numLinks : 0);
    for (int i = 0; dep->links != nullptr && i < dep->numLinks; i++)
        n += static_cast<uint64_t>(xdrsize_string_(dep->links[i].text)) + 4 +
             static_cast<uint64_t>(xdrsize_string_(dep->links[i].text2)) + 4;
    return static_cast<int>((n & ~static_cast<uint64_t>(3)) + 4);
}

bool_t xdr_longId(XDR *xdrs, longId *id, VQDHeader *hdr) {
    if (id == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) return TRUE;
    return xdr_jobIdWords_(xdrs, id);
}

int xdrsize_longId(const longId *) { return 8; }
