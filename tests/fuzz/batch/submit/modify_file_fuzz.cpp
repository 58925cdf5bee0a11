// Feeds arbitrary text to the reader of the submission filter's parameter
// modification file, over a record that already holds transfer requests.
// Nothing may crash, hang or overrun, and the record keeps its shapes: a
// transfer count that matches its array, no empty record after compaction.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "batch/submit/filter_changes.h"
#include "batch/submit/submit_rec.h"
#include "batch/submit/xfer_changes.h"
#include "tests/fuzz/fuzz_quiet_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool once = (fuzzlog::quietSyslog(), true);
    (void)once;
    FILE *fp = fmemopen(const_cast<uint8_t *>(data), size, "r");
    if (size == 0 || fp == nullptr) {
        if (fp) fclose(fp);
        return 0;
    }
    submit r;
    initSubmit(&r);
    r.command = strdup("echo hi");
    r.nxf = 1;
    r.xf = static_cast<xferFile *>(calloc(1, sizeof(xferFile)));
    r.xf[0] = {strdup("a"), strdup("b"), 0x1};
    r.options |= SUB_OTHER_FILES;
    applyParamModifyFile_(fp, &r);
    fclose(fp);
    compactXFReq(&r);
    if (r.nxf < 0 || (r.nxf > 0 && r.xf == nullptr)) abort();
    for (int i = 0; i < r.nxf; i++)
        if (r.xf[i].options == 0 || r.xf[i].subFn == nullptr || r.xf[i].execFn == nullptr) abort();
    if ((r.options3 & SUB3_RUNTIME_ESTIMATION_PERC) && (r.runtimeEstimation >> 24) > 100) abort();
    for (int i = 0; i < r.nxf; i++) {
        free(r.xf[i].subFn);
        free(r.xf[i].execFn);
    }
    free(r.xf);
    free(r.command);
    return 0;  // the other texts stay with the record, as the library leaves them
}
