// Feeds arbitrary text as a pack file: every line is split, turned into a
// record or a refusal, and handed to a pack sender of this target that
// checks what it is given (line numbers rising, one record per good line).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "batch/core/vqb_init.h"
#include "batch/submit/sub_options.h"
#include "batch/submit/pack_submit.h"
#include "batch/submit/submit_rec.h"
#include "cmd/qzrevive/fill_req.h"
#include "cmd/qzrevive/pack_sub.h"
#include "cmd/qzrevive/sub_front.h"
#include "tests/fuzz/fuzz_quiet_log.h"
#include "tests/fuzz/fuzz_scratch.h"

namespace {

int checkPack(packSubmit *pack, packSubmitReply *, int *submitted, int *notSubmitted) {
    int jobs = 0, refused = 0, last = 0;
    for (int i = 0; req2line != nullptr && req2line[i] != 0; i++) {
        if (req2line[i] <= last) abort();
        last = req2line[i];
        if (err4Reqs[i] != nullptr)
            refused++;
        else if (pack->jobs[jobs++] == nullptr)
            abort();
    }
    if (jobs != pack->numJobs || pack->jobs[jobs] != nullptr) abort();
    *submitted = jobs;
    *notSubmitted = refused;
    return refused == 0 ? 1 : -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool once = (fuzzlog::quietSyslog(), setPackSender_(checkPack), true);
    (void)once;
    const char *path = fuzzfile::scratchPath("pack_file_fuzz");
    if (!fuzzfile::writeScratch(path, data, size)) return 0;
    maxJobsPerPack = 3;
    skipErrorLine = 1;
    pFile = const_cast<char *>(path);
    submit req;
    initSubmit(&req);
    const int rc = do_pack_sub(&req, SUB_MODE_SUBMIT);
    if (rc != 0 && rc != -3 && rc != -1) abort();
    free(commandBuf);
    commandBuf = nullptr;
    pFile = nullptr;
    return 0;
}
