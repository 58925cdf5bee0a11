#include "batch/submit/submit_rec.h"

#include <cstdlib>
#include <cstring>

char *esiftAdditional = nullptr;
int packMode = 0;

void initSubmit(submit *req) {
    memset(req, 0, sizeof(*req));
    for (int &lim : req->rLimits) lim = -1;
    req->userPriority = -1;
    req->warningTimePeriod = -1;
    req->jsdlFlag = -1;
}

void setEsiftAdditonal(const char *text) {
    free(esiftAdditional);
    esiftAdditional = text != nullptr ? strdup(text) : nullptr;
}
