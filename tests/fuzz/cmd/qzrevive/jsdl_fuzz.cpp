// Feeds arbitrary documents to the JSDL converter, with extension elements
// allowed. Nothing may crash, hang or overrun, nothing may be fetched, and
// the result is one of the converter's three.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <libxml/parser.h>

#include "batch/submit/submit_rec.h"
#include "cmd/qzrevive/jsdl_submit.h"
#include "tests/fuzz/fuzz_quiet_log.h"
#include "tests/fuzz/fuzz_scratch.h"

namespace {
void quietXml(void *, const char *, ...) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool once = (fuzzlog::quietSyslog(), xmlSetGenericErrorFunc(nullptr, quietXml), true);
    (void)once;
    const char *path = fuzzfile::scratchPath("jsdl_fuzz");
    if (!fuzzfile::writeScratch(path, data, size)) return 0;
    submit req;
    initSubmit(&req);
    req.jsdlFile = const_cast<char *>(path);
    req.jsdlFlag = size > 0 && (data[0] & 1) ? 1 : 0;
    const int rc = vqb_jsdl2submit(&req, "DEFAULT");
    if (rc < 0 || rc > 2) abort();
    // What the option parser allocated for the record.
    free(req.resReq);
    for (int i = 0; req.xf != nullptr && i < req.nxf; i++) {
        free(req.xf[i].subFn);
        free(req.xf[i].execFn);
        req.xf[i].subFn = req.xf[i].execFn = nullptr;
    }
    resetJsdl_();
    return 0;
}
