#include "batchconf/usershosts/host_record.h"

#include <strings.h>

#include <climits>
#include <cstdlib>
#include <cstdint>
#include <cstring>

#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "batch/core/batch_errno.h"
#include "batchconf/usershosts/hosts_reader.h"

namespace {

const int E_NOMEM = 55;
const float kUnsetFloat = 2147483648.0f;

void logMallocSize(const char *fname, const char *call, size_t size) {
    vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 9, "%s: %s(%d) failed, %m."), fname, call,
              static_cast<int>(size));
}

void logFailed(const char *fname, const char *call) {
    vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 2, "%s: %s() failed, %m."), fname, call);
}

// A new copy of `n` floats of `from` (zeros where there is none).
float *copyFloats(const float *from, int n) {
    if (from == nullptr) return static_cast<float *>(calloc(static_cast<size_t>(n), sizeof(float)));
    auto *to = static_cast<float *>(malloc(static_cast<size_t>(n) * sizeof(float)));
    if (to == nullptr) return nullptr;
    // A host record has a few load indices: copied in place of a call.
    if (n <= 16)
        for (int i = 0; i < n; i++) to[i] = from[i];
    else
        memcpy(to, from, static_cast<size_t>(n) * sizeof(float));
    return to;
}

// A new copy of the text, whose length is known.
char *copyText(const char *text, size_t len) {
    auto *to = static_cast<char *>(malloc(len + 1));
    if (to != nullptr) memcpy(to, text, len + 1);
    return to;
}

}  // namespace

void initHostInfo(hostInfoEnt *host) {
    if (host == nullptr) return;
    memset(host, 0, sizeof(*host));
    host->status = INT_MAX;
    host->cpuFactor = kUnsetFloat;
    host->userJobLimit = INT_MAX;
    host->maxJobs = INT_MAX;
    host->numJobs = INT_MAX;
    host->numRun = INT_MAX;
    host->numSsusp = INT_MAX;
    host->numUsusp = INT_MAX;
    host->migThreshold = INT_MAX;
    host->attributes = INT_MAX;
    host->chkpntSignal = INT_MAX;
    host->maxJobExitRate = kUnsetFloat;
}

namespace {

// The values of the source with every owned and reply-only pointer null.
void copyValues(hostInfoEnt *target, const hostInfoEnt *source) {
    *target = *source;
    target->host = nullptr;
    target->windows = nullptr;
    target->affinity = nullptr;
    target->loadSched = nullptr;
    target->loadStop = nullptr;
    target->schedBusy = nullptr;
    target->stopBusy = nullptr;
    target->loads = nullptr;
    target->realLoads = nullptr;
    target->hostMessage = nullptr;
    target->numNetwork = 0;
    target->networks = nullptr;
    target->topology = nullptr;
}

// copyHostInfo with the name's length given (SIZE_MAX: measured here) and,
// with `take`, the windows, affinity and thresholds the source's own taken
// over (its pointers then null) rather than copied. Nothing is taken when it
// fails.
int fillHostInfo(hostInfoEnt *target, hostInfoEnt *source, size_t nameLen, bool take) {
    const char *fname = "copyHostInfo";
    if (target == nullptr || source == nullptr) return -1;
    copyValues(target, source);
    const char *name = source->host != nullptr ? source->host : "";
    if (source->host == nullptr || nameLen == SIZE_MAX) nameLen = strlen(name);
    target->host = copyText(name, nameLen);
    if (target->host == nullptr) {
        logMallocSize(fname, "malloc", nameLen + 1);
        vqberrno = E_NOMEM;
        return -1;
    }
    if (!take) {
        bool ok = true;
        if (source->windows != nullptr && (target->windows = strdup(source->windows)) == nullptr) ok = false;
        if (ok && source->affinity != nullptr && (target->affinity = strdup(source->affinity)) == nullptr) ok = false;
        if (ok && source->numLoadIndices > 0) {
            target->loadSched = copyFloats(source->loadSched, source->numLoadIndices);
            target->loadStop = copyFloats(source->loadStop, source->numLoadIndices);
            if (target->loadSched == nullptr || target->loadStop == nullptr) ok = false;
        }
        if (!ok) {
            logFailed(fname, "malloc");
            freeHostInfo(target);
            vqberrno = E_NOMEM;
            return -1;
        }
        return 0;
    }
    bool ok = true;
    if (source->numLoadIndices > 0) {
        target->loadSched = source->loadSched ? source->loadSched : copyFloats(nullptr, source->numLoadIndices);
        target->loadStop = source->loadStop ? source->loadStop : copyFloats(nullptr, source->numLoadIndices);
        ok = target->loadSched != nullptr && target->loadStop != nullptr;
        if (!ok) {
            // Only what was made here goes.
            if (target->loadSched != source->loadSched) free(target->loadSched);
            if (target->loadStop != source->loadStop) free(target->loadStop);
            target->loadSched = target->loadStop = nullptr;
        }
    }
    if (!ok) {
        logFailed(fname, "malloc");
        free(target->host);
        target->host = nullptr;
        vqberrno = E_NOMEM;
        return -1;
    }
    target->windows = source->windows;
    target->affinity = source->affinity;
    source->windows = source->affinity = nullptr;
    if (source->numLoadIndices > 0) source->loadSched = source->loadStop = nullptr;
    return 0;
}

}  // namespace

int copyHostInfo(hostInfoEnt *target, const hostInfoEnt *source) {
    // Nothing of the source changes when nothing is taken.
    return fillHostInfo(target, const_cast<hostInfoEnt *>(source), SIZE_MAX, false);
}

void freeNetworkInfoEnt(networkInfoEnt *net) {
    if (net == nullptr) return;
    free(net->identifier);
    net->identifier = nullptr;
}

void freeHostInfo(hostInfoEnt *host) {
    if (host == nullptr) return;
    // Most records have no windows, loads, networks or affinity: their
    // pointers are looked at rather than handed to free (a site's
    // thousands of records are released at every read).
    auto release = [](void *p) {
        if (p != nullptr) free(p);
    };
    release(host->host);
    release(host->loadSched);
    release(host->loadStop);
    release(host->windows);
    release(host->loads);
    if (host->networks != nullptr) {
        for (int i = 0; i < host->numNetwork; i++) freeNetworkInfoEnt(&host->networks[i]);
        free(host->networks);
    }
    release(host->affinity);
    host->host = nullptr;
    host->loadSched = nullptr;
    host->loadStop = nullptr;
    host->windows = nullptr;
    host->loads = nullptr;
    host->networks = nullptr;
    host->numNetwork = 0;
    host->affinity = nullptr;
}

namespace {

int putHost(hostInfoEnt *host, const char *clusterHost, int replace, size_t nameLen, const hostNameKey *key,
            bool take) {
    const char *fname = "addHost";
    if (host == nullptr) return 0;
    hostsReaderState &t = hostsReader_;
    if (t.numofhosts == t.hostCapacity) {
        int capacity = t.hostCapacity == 0 ? 5 : t.hostCapacity * 2;
        size_t size = static_cast<size_t>(capacity) * sizeof(hostInfoEnt *);
        auto **bigger = static_cast<hostInfoEnt **>(realloc(t.hostList, size));
        if (bigger == nullptr) {
            logMallocSize(fname, "realloc", size);
            vqberrno = E_NOMEM;
            return 0;
        }
        t.hostList = bigger;
        t.hostCapacity = capacity;
    }
    const char *name = host->host != nullptr ? host->host : clusterHost;
    hostInfoEnt *slot = key ? findHostKey_(name, *key) : findHost(name);
    bool reused = slot != nullptr;
    if (reused) {
        if (replace == 0) return 1;
        // The record may come back under another form of its name.
        const char *next = host->host != nullptr ? host->host : clusterHost != nullptr ? clusterHost : "";
        if (slot->host == nullptr || strcasecmp(slot->host, next) != 0) hostRecordRenamed_();
        freeHostInfo(slot);
    } else {
        slot = newWorkHost_();
        if (slot == nullptr) {
            logMallocSize(fname, "malloc", sizeof(hostInfoEnt));
            vqberrno = E_NOMEM;
            return 0;
        }
    }
    // fillHostInfo sets every field.
    if (fillHostInfo(slot, host, host->host != nullptr ? nameLen : SIZE_MAX, take) < 0) {
        logFailed(fname, "copyHostInfo");
        // The record leaves the table.
        int at = -1;
        for (int i = 0; i < t.numofhosts; i++) {
            if (t.hostList[i] == slot) at = i;
        }
        if (at >= 0) {
            hostRecordRenamed_();
            memmove(&t.hostList[at], &t.hostList[at + 1],
                    static_cast<size_t>(t.numofhosts - at - 1) * sizeof(hostInfoEnt *));
            t.numofhosts--;
        }
        dropWorkHost_(slot);
        return 0;
    }
    if (host->host == nullptr && clusterHost != nullptr) {
        // The table names the record by the host it was added for, so that
        // later look-ups find it.
        if (char *named = strdup(clusterHost); named != nullptr) {
            free(slot->host);
            slot->host = named;
        }
    }
    if (!reused) {
        t.hostList[t.numofhosts++] = slot;
        hostAppended_(name);
    }
    return 1;
}

}  // namespace

int addHost(hostInfoEnt *host, const char *clusterHost, int replace) {
    return putHost(host, clusterHost, replace, SIZE_MAX, nullptr, false);
}

int addHostTaking_(hostInfoEnt *host, size_t nameLen, const hostNameKey *key, int replace) {
    return putHost(host, nullptr, replace, nameLen, key, true);
}
