// The job query by query text; see batch/core/job_query_text.h.
#include "batch/core/job_query_text.h"

#include <syslog.h>

#include <cstdlib>
#include <cstring>

#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/wire/auth_block.h"
#include "base/wire/msg_header.h"
#include "batch/core/batch_errno.h"
#include "batch/core/batch_protocol.h"
#include "batch/core/hbd_call.h"
#include "batch/core/job_query.h"
#include "batch/core/job_read.h"
#include "batch/core/request_auth.h"
#include "batch/core/submit_ext.h"
#include "batch/extras/cleanup_registry.h"
#include "batch/jobmsg/msg_submit.h"
#include "batch/objmsg/msg_usergroup.h"

namespace {

// Reply code of a query that matched no job.
constexpr int kNoMatchingJob = 1;
// Masters from this version send the extended header when it is asked for.
constexpr int kExtHeadVersion = 24;

// The reply records of the query by text, overwritten by the next query.
struct QueryTextState {
    jobInfoHeadExt ext{};       // returned to the caller
    jobInfoHead noJobs{};       // the head of a reply that matched no job
    jobInfoHead4Query plain{};  // what a plain reply decodes into
    bool wantExt = false;       // the query text asks for the extended header
};
QueryTextState gState;

// Releases a head the reply decode allocated: its named lists and the
// record (the job ids and host names live in buffers shared by every
// decoded header).
void releaseHead(jobInfoHead **head) {
    if (*head != nullptr && *head != &gState.noJobs) {
        jobInfoHeadReleaseLists_(*head);
        free(*head);
    }
    *head = nullptr;
}

void releaseReply() {
    releaseHead(&gState.ext.head);
    releaseHead(&gState.plain.head);
    if (gState.ext.groupReply != nullptr) {
        VQDHeader hdr{};
        hdr.version = 27;
        xdr_vqdfree(xdrElemCodecOf<xdr_groupInfoReply>, gState.ext.groupReply, &hdr);
        free(gState.ext.groupReply);
    }
    gState.ext = jobInfoHeadExt{};
    gState.plain = jobInfoHead4Query{};
    gState.noJobs = jobInfoHead{};
}

// The reply body: the extended header, or the plain query header whose head
// and tail value go into the header record.
bool_t decodeReply(XDR *xdrs, void *, VQDHeader *hdr) {
    if (hdr->version >= kExtHeadVersion && gState.wantExt) return xdr_jobInfoHeadExt(xdrs, &gState.ext, hdr);
    const bool_t ok = xdr_jobInfoHead4Query(xdrs, &gState.plain, hdr);
    gState.ext.head = gState.plain.head;
    gState.ext.tailValue = gState.plain.tailValue;
    gState.plain.head = nullptr;
    return ok;
}

// Bytes the body may need: the text (its length with the two low bits
// cleared), the extension pairs, 1068 and 12 per column.
int bodySize(const jobInfoQuery *q) {
    const size_t text = q->queryString != nullptr ? strlen(q->queryString) & ~static_cast<size_t>(3) : 0;
    const long long size = static_cast<long long>(text) + xdrsize_submit_ext(q->submitExt) + 1068 +
                           12LL * (q->numColumns > 0 ? q->numColumns : 0);
    return size > 0x7fffffffLL ? -1 : static_cast<int>(size);
}

void failSession() {
    const int err = vqberrno;
    vqb_closejobinfo();
    vqberrno = err;
}

}  // namespace

jobInfoHeadExt *vqb_queryjobinfo_ext_2(jobInfoQuery *query, const char *cluster) {
    register4cleanup(free4queryjobinfo, "vqb_queryjobinfo_ext");
    if (query == nullptr) {
        vqberrno = VQBE_BAD_ARG;
        return nullptr;
    }
    vqdAuth auth{};
    if (authWithoutIdgate_(&auth) < 0) return nullptr;
    const int size = bodySize(query);
    if (logclass & (LC_TRACE | LC_COMM))
        vq_syslog(LOG_DEBUG, "%s: The length of the job info query message is: <%d>", "vqb_queryjobinfo_ext",
                  size + xdr_vqdAuthSize(&auth) + getVqdHeaderLen());

    releaseReply();
    gState.wantExt = (getOptionsFromQueryString(query->queryString) & JOBINFO_OPT_EXT_HEAD) != 0;
    VQDHeader hdr{};
    initVQDHeader_(&hdr);
    hdr.opCode = BATCH_JOB_QUERY;
    // One query at a time: an open stream ends here.
    vqb_closejobinfo();
    jobReadStreamAnnounces_(0);
    vqbTiming tm;
    vqbTimingStart_(&tm, 0);
    const int cc =
        vqbExchange_(VQB_ROUTE_MASTER, cluster, &hdr, &auth, query, xdrElemCodecOf<xdr_jobInfoQuery>, size,
                     &gState, decodeReply, &vqbJobInfoChan_);
    vqbTimingEnd_(&tm, 0, "callmaster");
    if (cc == 0) {
        if (gState.ext.head != nullptr && gState.ext.head->numJobs > 0)
            jobReadStreamAnnounces_(static_cast<unsigned>(gState.ext.head->numJobs));
        return &gState.ext;
    }

    const int err = vqberrno;
    releaseReply();
    failSession();
    if (err == kNoMatchingJob && hdr.opCode == kNoMatchingJob) {
        gState.ext.head = &gState.noJobs;
        return &gState.ext;
    }
    return nullptr;
}

jobInfoHeadExt *vqb_queryjobinfo_ext(int numColumns, int64_t *columns, char *queryString) {
    jobInfoQuery q{};
    q.numColumns = numColumns;
    q.columns = columns;
    q.queryString = queryString;
    return vqb_queryjobinfo_ext_2(&q, nullptr);
}

int vqb_queryjobinfo(int numColumns, int64_t *columns, char *queryString) {
    jobInfoHeadExt *ext = vqb_queryjobinfo_ext(numColumns, columns, queryString);
    if (ext == nullptr || vqberrno == kNoMatchingJob || ext->head == nullptr) return -1;
    const int count = ext->head->numJobs;
    releaseHead(&ext->head);
    return count;
}

int vqb_queryjobinfo_2(jobInfoQuery *query, const char *cluster) {
    jobInfoHeadExt *ext = vqb_queryjobinfo_ext_2(query, cluster);
    if (ext == nullptr || vqberrno == kNoMatchingJob || ext->head == nullptr) return -1;
    return ext->head->numJobs;
}

int free4queryjobinfo(void) {
    releaseReply();
    gState.wantExt = false;
    return 0;
}
