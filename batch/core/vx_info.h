// The provisioning record of a job of the virtual-machine provisioning
// add-on: when provisioning ran, the request behind it, and the hosts the
// job runs on. It travels inside job information (its codec is
// xdr_vxInfo, batch/objmsg/msg_provision.h) and is allocated on its own.
#pragma once

#include <cstdint>
#include <ctime>

struct vxInfo {
    int32_t flag;
    time_t provStartTime;
    time_t provEndTime;
    char *reqId;  // the provisioning request's identifier
    int32_t numVmHosts;
    char **vmHosts;  // the virtual-machine hosts the job runs on
    int32_t numHosts;
    char **hosts;  // the second host list (not in the text form)
};

// Releases the vmHosts names and array, the hosts names and array, reqId and
// the record itself. Entries are released only when their array is present.
// Null does nothing.
void freeVxInfo(vxInfo *info);
