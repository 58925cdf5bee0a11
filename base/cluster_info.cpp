#include "base/cluster_info.h"

#include "base/vq_errno.h"

// Request codes of the information daemon used here.
namespace {
const int kReqHostInfo = 6;
const int kReqMasterInfo = 5;
const int kReqClusterInfo = 9;
const int kReqClusterList = 12;
}  // namespace

// The cluster, host and master messages are not decoded by this library yet:
// a query fails with the call layer's error, and a call that did get through
// is reported as a protocol error (84), since its answer cannot be read.

clusterInfo *vq_clusterinfo(const char *, int *, char **clusterList, int listSize, int options) {
    if (listSize > 0 && clusterList == nullptr) {
        vqerrno = 3;
        return nullptr;
    }
    for (int i = 0; i < listSize; ++i) {
        int known = vq_isclustername(clusterList[i]);
        if (known < 0) return nullptr;
        if (known == 0) {
            vqerrno = 51;
            return nullptr;
        }
    }
    if (callKio_(kReqClusterInfo, nullptr, nullptr, nullptr, nullptr, nullptr,
                 options | KIO_CALL_TCP, nullptr) < 0)
        return nullptr;
    vqerrno = 84;
    return nullptr;
}

char *vq_getmastername(void) {
    if (callKio_(kReqMasterInfo, nullptr, nullptr, nullptr, nullptr, nullptr, KIO_CALL_LOCAL, nullptr) < 0)
        return nullptr;
    vqerrno = 84;
    return nullptr;
}

char *vq_gethosttype(const char *hostName) {
    if (hostName == nullptr && vq_getmyhostname2() == nullptr) return nullptr;
    if (callKio_(kReqHostInfo, nullptr, nullptr, nullptr, nullptr, nullptr, KIO_CALL_TCP, nullptr) < 0)
        return nullptr;
    vqerrno = 84;
    return nullptr;
}

int vq_isclustername(const char *name) {
    if (name == nullptr) return 0;
    if (callKio_(kReqClusterList, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr) < 0) return -1;
    vqerrno = 84;
    return -1;
}


int cleanupHostCache(void) { return 0; }
int free4hostinfo(void) { return 0; }
int cleanupTaskTabs(void) { return 0; }
int cleanupPlacement(void) { return 0; }
