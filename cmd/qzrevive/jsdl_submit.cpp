#include "cmd/qzrevive/jsdl_submit.h"

#include <cstdio>

#include "batch/submit/submit_rec.h"

int vqb_jsdl2submit(submit *req, const char *tmpl) {
    (void)tmpl;
    const char *file = req != nullptr && req->jsdlFile != nullptr ? req->jsdlFile : "";
    fprintf(stderr, "%s: JSDL job descriptions are not supported by this command", file);
    return 2;
}
