#include "batch/core/job_id.h"

#include <cinttypes>
#include <cstdio>

namespace {

struct JobIdTexts {
    char idText[32];
    char wholeText[32];
};
JobIdTexts gTexts;

}  // namespace

void jobId64To32(int64_t jobId, int *jobNum, int *arrayIdx) {
    if (jobId == -1) {
        *jobNum = -1;
        *arrayIdx = 0;
        return;
    }
    const uint64_t u = static_cast<uint64_t>(jobId);
    *jobNum = static_cast<int>(static_cast<uint32_t>(u & 0xffffffffu));
    *arrayIdx = static_cast<int>((u >> 32) & 0x7fffffffu);
}

void jobId32To64(int64_t *jobId, int jobNum, int arrayIdx) {
    const uint64_t high = static_cast<uint64_t>(static_cast<uint32_t>(arrayIdx)) << 32;
    const uint64_t low = static_cast<uint64_t>(static_cast<int64_t>(jobNum));
    *jobId = static_cast<int64_t>(high | low);
}

char *vqb_jobid2str_r(int64_t jobId, char *buf) {
    int jobNum = 0;
    int idx = 0;
    jobId64To32(jobId, &jobNum, &idx);
    if (idx == 0)
        snprintf(buf, VQB_JOBID_STRLEN, "%d", jobNum);
    else
        snprintf(buf, VQB_JOBID_STRLEN, "%d[%d]", jobNum, idx);
    return buf;
}

char *vqb_jobid2str(int64_t jobId) { return vqb_jobid2str_r(jobId, gTexts.idText); }

char *vqb_jobidinstr_r(int64_t jobId, char *buf) {
    snprintf(buf, VQB_JOBIDINSTR_LEN, "%" PRId64, jobId);
    return buf;
}

char *vqb_jobidinstr(int64_t jobId) { return vqb_jobidinstr_r(jobId, gTexts.wholeText); }
