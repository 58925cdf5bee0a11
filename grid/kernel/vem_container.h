// Container records: the description of what a container runs and under
// which limits, the container as the kernel daemon reports it with its
// resource usage, the container information reply, and the name tables of
// limits, container states and exit reasons.
//
// Codecs follow the grid conventions (grid/kernel/vem_xdr.h); a decoder
// never keeps a partly decoded record.
#pragma once

#include <cstdint>

#include <rpc/xdr.h>

#include "grid/kernel/vem_header.h"

#define VEM_RLIM_NLIMITS 8

// One limit; -1 is unlimited.
struct vem_rlimit {
    int64_t rlim_cur;
    int64_t rlim_max;
};

struct vem_container_spec {
    char *command;
    char *specText1;
    int32_t specValue;
    char *specText2;
    int32_t numSpecTexts;
    char **specTexts;
    vem_rlimit rlimits[VEM_RLIM_NLIMITS];
    char *jobController;
    int32_t controlWaitPeriod;
};

struct vem_rusage {
    double utime, stime, maxrss, ixrss, ismrss, idrss, isrss, minflt, majflt, nswap, inblock, oublock, ioch,
        msgsnd, msgrcv, nsignals, nvcsw, nivcsw, exutime;
};

struct vem_pidinfo {
    int32_t pid, ppid, pgid, jobid;
};

struct vem_container_rusage {
    int32_t mem, swap, utime, stime;
    int32_t npids;
    vem_pidinfo *pidInfo;
    int32_t npgids;
    int32_t *pgid;
    int32_t nthreads;
};

struct vem_container {
    char *containerId;
    int32_t state;
    char *text2;
    char *containerText;
    char *text4;
    int64_t time1;
    int64_t time2;
    char *text5;
    vem_container_spec *spec;
    int32_t value1, value2;
    char *text6;
    int32_t value3, value4, value5, value6;
    int32_t detail1, detail2;
    vem_container_rusage usage;
    vem_rusage rusage;
    char *text7;
    int32_t value7;
};

struct vem_container_info_reply {
    int32_t numContainers;
    vem_container *containers;
};

// Zero and null fields, all sixteen limit values -1; releases nothing.
void vem_init_containerSpec(vem_container_spec *spec);
// A new initialised description, or null with error 2.
vem_container_spec *vem_create_containerSpec(void);
void vem_free_containerSpec(vem_container_spec *spec);

bool_t xdr_vem_rlimit(XDR *xdrs, vem_rlimit *limit, vemHeader *hdr);
int xdrsize_vem_rlimit(const vem_rlimit *limit);
// Works on the place of the pointer: decoding makes a new description and
// stores it only on success (a sender's limit count above 8 fails); freeing
// releases it and nulls the pointer.
bool_t xdr_vem_container_spec(XDR *xdrs, vem_container_spec **spec, vemHeader *hdr);
int xdrsize_vem_container_spec(const vem_container_spec *spec);
const char *rlimit2str(int index);
int rlimit2index(const char *name);

void vem_init_rusage(vem_rusage *usage);
void vem_init_containerRusage(vem_container_rusage *usage);
int vem_copy_containerRusage(vem_container_rusage *to, const vem_container_rusage *from);
bool_t xdr_vem_pidinfo(XDR *xdrs, vem_pidinfo *info, vemHeader *hdr);
bool_t xdr_vem_rusage(XDR *xdrs, vem_rusage *usage, vemHeader *hdr);
bool_t xdr_vem_container_rusage(XDR *xdrs, vem_container_rusage *usage, vemHeader *hdr);
int xdrsize_vem_container_rusage(const vem_container_rusage *usage);

bool_t xdr_vem_container(XDR *xdrs, vem_container *c, vemHeader *hdr);
int xdrsize_vem_container(const vem_container *c);
void vem_clear_container(vem_container *c);
void vem_free_container(vem_container *c);
bool_t xdr_vem_container_info_reply(XDR *xdrs, vem_container_info_reply *reply, vemHeader *hdr);
int xdrsize_vem_container_info_reply(const vem_container_info_reply *reply);
void vem_clear_containerInfoReply(vem_container_info_reply *reply);

const char *containerstate2str(int state);
const char *vem_strexitreason(int reason);
