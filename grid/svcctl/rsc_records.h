// The records that travel between the service controller client and the
// controller: service information of the two queries (context, policy,
// allocation, instances), instance control and configuration requests, the
// query filter and the two notification bodies, with their codecs, size
// bounds and release routines, and the state names.
//
// Codecs follow the grid conventions (grid/kernel/vem_xdr.h). Version gates
// test the header being coded: a decoded reply carries the controller's
// version, a request this client builds always 6. Fields the controller alone
// gives a meaning are named by position and carried unchanged.
#pragma once

#include <cstdint>

#include <rpc/xdr.h>

#include "grid/kernel/vem_allocreq.h"
#include "grid/kernel/vem_container.h"
#include "grid/kernel/vem_header.h"

// Instance control flags; at most one may be set.
#define RSC_INST_FLAG1 0x1
#define RSC_INST_ONHOST 0x2  // start the service's instance on the named host
#define RSC_INST_FLAG4 0x4

struct rsc_service_instance_def {
    char *text1;
    vem_container_spec *spec;
    char *text2;
};

struct rsc_service_context {
    char *text1;
    char *localText;  // not on the wire
    char *text2;
    int32_t word1, word2, word3, word4, word5, word6;
    vem_allocreq *allocReq;
    int32_t numDefs;
    rsc_service_instance_def **defs;
};

struct rsc_service_dependency {
    int32_t numNames;
    char **names;
};

struct rsc_service_policy {
    int32_t startType;  // 0 automatic, 1 manual
    rsc_service_dependency **dependencies;
    int32_t word2;
    int32_t localCount;  // not on the wire
    void *localArray;    // not on the wire
    int32_t word3, word4, word5;
};

struct rsc_service_host_info {
    char *text1;
    char *text2;
    int32_t word;
};

struct rsc_service_alloc_info {
    char *text;
    int32_t numHosts;
    rsc_service_host_info *hosts;
    int32_t numTexts;  // from version 3
    char **texts;
};

struct rsc_service_instance_info {
    int32_t word1;
    char *text1;
    char *text2;
    int32_t word2;
    int32_t word3;
};

struct rsc_service_info {
    rsc_service_context context;
    rsc_service_policy policy;     // from version 2
    int32_t state;                 // servicestate2str
    rsc_service_alloc_info alloc;  // from version 2
    char *text;                    // from version 2
    int32_t numInstances;
    rsc_service_instance_info *instances;
};

struct rsc_service_info_reply {
    int32_t numServices;
    rsc_service_info *services;
};

struct rsc_service_instance_info2 {
    int32_t word1;
    char *text1;
    char *text2;
    int32_t word2;
    char *text3;
    int32_t word3;
};

struct rsc_service_info2 {
    rsc_service_context *context;
    rsc_service_policy *policy;
    int32_t word1;
    rsc_service_alloc_info *alloc;
    char *text;
    int32_t numInstances;
    rsc_service_instance_info2 **instances;
    int32_t word2;
    int32_t numNumbers;
    int32_t *numbers;
};

struct rsc_service_info2_reply {
    int32_t numServices;
    rsc_service_info2 **services;
};

struct rsc_service_instance_location {
    char *hostName;
    char *serviceName;
    char *instanceKey;
    int32_t flags;
};

struct rsc_service_instance_control_req {
    int32_t word;
    int32_t numLocations;
    int32_t mode;
    rsc_service_instance_location **locations;
};

struct rsc_config_service_req {
    char *text;
    int32_t word;
    int32_t numValues;
    char **values;
};

struct rsc_service_filter {
    int32_t word1;
    char *text1;
    char *text2;
    int32_t word2;
    char *text3;
    char *text4;
};

struct rsc_service_statechange {
    char *text1;
    int32_t word1;
    int32_t word2;
    char *text2;
};

struct rsc_service_instance_statechange {
    char *text1;
    int32_t word1;
    char *text2;
    int32_t word2;
    int32_t word3;
    char *text3;
    char *text4;
};

bool_t xdr_rsc_service_info_reply(XDR *xdrs, rsc_service_info_reply *r, vemHeader *hdr);
bool_t xdr_rsc_service_info(XDR *xdrs, rsc_service_info *r, vemHeader *hdr);
bool_t xdr_rsc_service_context(XDR *xdrs, rsc_service_context *r, vemHeader *hdr);
bool_t xdr_rsc_service_instance_def(XDR *xdrs, rsc_service_instance_def *r, vemHeader *hdr);
bool_t xdr_rsc_service_policy(XDR *xdrs, rsc_service_policy *r, vemHeader *hdr);
bool_t xdr_rsc_service_alloc_info(XDR *xdrs, rsc_service_alloc_info *r, vemHeader *hdr);
bool_t xdr_rsc_service_host_info(XDR *xdrs, rsc_service_host_info *r, vemHeader *hdr);
bool_t xdr_rsc_service_instance_info(XDR *xdrs, rsc_service_instance_info *r, vemHeader *hdr);
bool_t xdr_rsc_service_info2_reply(XDR *xdrs, rsc_service_info2_reply *r, vemHeader *hdr);
bool_t xdr_rsc_service_info2(XDR *xdrs, rsc_service_info2 *r, vemHeader *hdr);
bool_t xdr_rsc_service_instance_info2(XDR *xdrs, rsc_service_instance_info2 *r, vemHeader *hdr);
// Codes the mode (from or into *mode), then the fields the mode selects.
bool_t xdr_rsc_service_instance_location(XDR *xdrs, rsc_service_instance_location *r, int32_t *mode,
                                         vemHeader *hdr);
// The fields of the enclosing control request's mode; no mode of its own.
bool_t xdr_rsc_service_instance_location2(XDR *xdrs, rsc_service_instance_location *r, int32_t mode,
                                          vemHeader *hdr);
bool_t xdr_rsc_service_instance_control_req(XDR *xdrs, rsc_service_instance_control_req *r, vemHeader *hdr);
bool_t xdr_rsc_config_service_req(XDR *xdrs, rsc_config_service_req *r, vemHeader *hdr);
bool_t xdr_rsc_service_filter(XDR *xdrs, rsc_service_filter *r, vemHeader *hdr);
bool_t xdr_rsc_service_statechange(XDR *xdrs, rsc_service_statechange *r, vemHeader *hdr);
bool_t xdr_rsc_service_instance_statechange(XDR *xdrs, rsc_service_instance_statechange *r, vemHeader *hdr);

int xdrsize_rsc_service_info_reply(const rsc_service_info_reply *r);
int xdrsize_rsc_service_info(const rsc_service_info *r);
int xdrsize_rsc_service_context(const rsc_service_context *r);
int xdrsize_rsc_service_instance_def(const rsc_service_instance_def *r);
int xdrsize_rsc_service_policy(const rsc_service_policy *r);
int xdrsize_rsc_service_alloc_info(const rsc_service_alloc_info *r);
int xdrsize_rsc_service_host_info(const rsc_service_host_info *r);
int xdrsize_rsc_service_instance_info(const rsc_service_instance_info *r);
int xdrsize_rsc_service_info2_reply(const rsc_service_info2_reply *r);
int xdrsize_rsc_service_info2(const rsc_service_info2 *r);
int xdrsize_rsc_service_instance_info2(const rsc_service_instance_info2 *r);
int xdrsize_rsc_service_instance_location(const rsc_service_instance_location *r, int32_t mode,
                                          const vemHeader *hdr);
int xdrsize_rsc_service_instance_location2(const rsc_service_instance_location *r, int32_t mode);
int xdrsize_rsc_service_instance_control_req(const rsc_service_instance_control_req *r);
int xdrsize_rsc_config_service_req(const rsc_config_service_req *r);
int xdrsize_rsc_service_filter(const rsc_service_filter *r);
int xdrsize_rsc_service_statechange(const rsc_service_statechange *r);
int xdrsize_rsc_service_instance_statechange(const rsc_service_instance_statechange *r);

// Clear routines empty the record and keep it; all accept null.
void rsc_clear_serviceInfoReply(rsc_service_info_reply *r);
void rsc_clear_serviceInfo(rsc_service_info *r);
void rsc_clear_serviceContext(rsc_service_context *r);
void rsc_clear_servicePolicy(rsc_service_policy *r);
void rsc_clear_service_allocinfo(rsc_service_alloc_info *r);
void rsc_clear_service_hostinfo(rsc_service_host_info *r);
void rsc_clear_service_instance_location(rsc_service_instance_location *r);
void rsc_clear_service_statchange(rsc_service_statechange *r);
void rsc_clear_service_instance_statechange(rsc_service_instance_statechange *r);
void rsc_clear_service_instance_control_req(rsc_service_instance_control_req *r);
void rsc_clear_service_config_req(rsc_config_service_req *r);
void rsc_clear_serviceInfo2(rsc_service_info2 *r);
void rsc_clear_serviceInfo2Reply(rsc_service_info2_reply *r);
void rsc_clear_filterForServiceInfo(rsc_service_filter *r);

// Release routines of records held by pointer; they also release the record.
void rsc_free_serviceDependency(rsc_service_dependency **slot);
void rsc_free_servicePolicy(rsc_service_policy *r);
void rsc_free_serviceInstanceDef(rsc_service_instance_def *r);
void rsc_free_serviceContext(rsc_service_context *r);

const char *servicestate2str(int state);
const char *servicestarttype2str(int type);
const char *sinstancestate2str(int state);
// bit 0x1 of past set: the past participle ("restarted").
const char *sinstanceop2str(int op, int past);
