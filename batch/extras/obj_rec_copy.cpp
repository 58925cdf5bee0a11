// Release and copy of cluster-object records; see batch/extras/obj_rec_copy.h.
#include "batch/extras/obj_rec_copy.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "batch/extras/job_rec_copy.h"

namespace {

void freeText(char **s) {
    free(*s);
    *s = nullptr;
}

int32_t *copyBits(int nIdx, const int32_t *src) { return nIdx < 0 ? nullptr : copyIntArray(nIdx / 32 + 1, src); }

}  // namespace

void freeInfoReq(infoReq *req) {
    if (req == nullptr) return;
    if (req->names != nullptr) {
        int32_t n = req->numNames > 0 ? req->numNames : 0;
        for (int32_t i = 0; i < n; i++) free(req->names[i]);
        int32_t next = n;
        if (req->options & INFOREQ_EXTRA_NAME1) free(req->names[next++]);
        if (req->options & INFOREQ_EXTRA_NAME2) free(req->names[next]);
        free(req->names);
        req->names = nullptr;
    }
    req->numNames = 0;
    freeText(&req->resReq);
}

void freeHostInfoEnt(hostInfoEnt *h) {
    if (h == nullptr) return;
    freeText(&h->host);
    for (int32_t **bits : {&h->schedBusy, &h->stopBusy}) {
        free(*bits);
        *bits = nullptr;
    }
    for (float **values : {&h->loads, &h->loadSched, &h->loadStop, &h->realLoads}) {
        free(*values);
        *values = nullptr;
    }
    freeText(&h->windows);
    freeText(&h->hostMessage);
}

void freeHostDataReply(hostDataReply *reply) {
    if (reply == nullptr) return;
    for (int32_t i = 0; reply->hosts != nullptr && i < reply->numHosts; i++) freeHostInfoEnt(&reply->hosts[i]);
    free(reply->hosts);
    reply->hosts = nullptr;
    reply->numHosts = 0;
}

int copyHostInfoEnt(hostInfoEnt *d, const hostInfoEnt *s) {
    if (d == nullptr || s == nullptr) return -1;
    const int n = s->numLoadIndices;
    d->host = strdup(s->host != nullptr ? s->host : "");
    d->status = s->status;
    d->cpuFactor = s->cpuFactor;
    d->numLoadIndices = n;
    d->schedBusy = copyBits(n, s->schedBusy);
    d->stopBusy = copyBits(n, s->stopBusy);
    d->loads = copyLoadValues(n, s->loads);
    d->loadSched = copyLoadValues(n, s->loadSched);
    d->loadStop = copyLoadValues(n, s->loadStop);
    d->windows = strdup(s->windows != nullptr ? s->windows : "");
    d->userJobLimit = s->userJobLimit;
    d->maxJobs = s->maxJobs;
    d->numJobs = s->numJobs;
    d->numRun = s->numRun;
    d->numSsusp = s->numSsusp;
    d->numUsusp = s->numUsusp;
    d->migThreshold = s->migThreshold;
    d->attributes = s->attributes;
    d->realLoads = copyLoadValues(n, s->realLoads);
    d->numReserved = s->numReserved;
    d->chkpntSignal = s->chkpntSignal;
    memcpy(d->reportedValues, s->reportedValues, sizeof d->reportedValues);
    d->maxJobExitRate = s->maxJobExitRate;
    d->reportedValue = s->reportedValue;
    d->hostMessage = strdup(s->hostMessage != nullptr ? s->hostMessage : "");
    const bool whole = d->host != nullptr && d->schedBusy != nullptr && d->stopBusy != nullptr &&
                       d->loads != nullptr && d->loadSched != nullptr && d->loadStop != nullptr &&
                       d->realLoads != nullptr && d->windows != nullptr && d->hostMessage != nullptr;
    return whole ? 0 : -1;
}
