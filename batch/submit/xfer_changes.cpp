#include "batch/submit/xfer_changes.h"

#include <cstdlib>

#include "batch/submit/submit_rec.h"

void compactXFReq(submit *req) {
    if (req == nullptr || req->xf == nullptr) return;
    int kept = 0;
    for (int i = 0; i < req->nxf; i++) {
        if (req->xf[i].options == 0) {
            free(req->xf[i].subFn);
            free(req->xf[i].execFn);
            continue;
        }
        req->xf[kept++] = req->xf[i];
    }
    req->nxf = kept;
}
