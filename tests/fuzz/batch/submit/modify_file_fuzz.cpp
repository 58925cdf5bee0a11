// Feeds arbitrary text to the reader of the submission filter's parameter
// modification file, over a record that already holds transfer requests.
// Nothing may crash, hang or overrun, and the record keeps its shapes: a
// transfer count that matches its array, no empty record after compaction.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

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
    // What the reader stored is the record's: released here.
    for (char *t : {r.jobName, r.queue, r.inFile, r.outFile, r.errFile, r.userGroup, r.chkpntDir, r.hostSpec,
                    r.dependCond, r.resReq, r.preExecCmd, r.loginShell, r.mailUser, r.projectName, r.timeEvent,
                    r.exceptList, r.warningAction, r.jobGroup, r.sla, r.licenseProject, r.rsvId, r.app,
                    r.apsString, r.postExecCmd, r.cwd, r.requeueEValues, r.notifyCmd, r.jobDescription,
                    r.vcVmActions, r.vcTmpls, r.outdir, r.network, r.extsched, r.newCommand})
        free(t);
    for (int i = 0; r.askedHosts != nullptr && i < r.numAskedHosts; i++) free(r.askedHosts[i]);
    free(r.askedHosts);
    for (int i = 0; r.askedClusters != nullptr && i < r.numAskedClusters; i++) free(r.askedClusters[i]);
    free(r.askedClusters);
    return 0;
}
