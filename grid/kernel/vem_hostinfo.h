// Host information from the kernel daemon: typed values and named
// attributes, the host information query and its reply, the host summary,
// the master list, the defined host types, and the texts of host states and
// status bits.
#pragma once

#include <cstdint>
#include <ctime>

#include <rpc/xdr.h>

#include "grid/kernel/vem_handle.h"
#include "grid/kernel/vem_header.h"

// Kinds of a typed value.
enum vem_value_type {
    VEM_VT_CHAR = 1,
    VEM_VT_UCHAR = 2,
    VEM_VT_SHORT = 3,
    VEM_VT_USHORT = 4,
    VEM_VT_INT = 5,
    VEM_VT_UINT = 6,
    VEM_VT_LONG = 7,
    VEM_VT_ULONG = 8,
    VEM_VT_FLOAT = 9,
    VEM_VT_DOUBLE = 10,
    VEM_VT_BOOL = 11,
    VEM_VT_TIME = 12,
    VEM_VT_STRING = 13
};

struct vem_value {
    int32_t type;
    union {
        int8_t c;
        uint8_t uc;
        int16_t s;
        uint16_t us;
        int32_t i;
        uint32_t ui;
        int64_t l;
        uint64_t ul;
        float f;
        double d;
        int32_t b;
        int64_t t;
        char *str;  // owned
    } value;
};

struct vem_attribute {
    char *name;
    vem_value value;
};

// The attributes of one host; arrays of these run parallel to host arrays.
struct vem_hostattr {
    int32_t numAttrs;
    vem_attribute *attrs;
};

struct vem_hostquery {
    char *resreq;
    char **attributes;  // null-terminated, or null
};

struct vem_hostinforeq {
    char *resreq;
    int32_t numAttributes;
    char **attributes;
};

struct vem_hostinfo {
    char *host;
    int32_t state;
    vem_value *values;
};

struct vem_hostinfo_reply {
    int32_t numAttributes;
    char **attributes;  // null-terminated
    int32_t numHosts;
    vem_hostinfo *hosts;  // one zeroed entry more than the count
};

struct vem_hostsummary {
    int32_t total;
    int32_t numFirst;
    char **firstNames;
    int32_t *firstCounts;
    int32_t numSecond;
    char **secondNames;
    int32_t *secondCounts;
};

struct vem_masterlist {
    char *name;
    int32_t numHosts;
    char **hosts;
};

struct vem_hosttypes {
    int32_t numTypes;
    char **types;
};

// A type outside 1 to 13 fails in every direction.
bool_t xdr_vem_value(XDR *xdrs, vem_value *v, vemHeader *hdr);
bool_t xdr_vem_attribute(XDR *xdrs, vem_attribute *a, vemHeader *hdr);
bool_t xdr_vem_hostattr(XDR *xdrs, vem_hostattr *ha, vemHeader *hdr);
bool_t xdr_vem_hostinforeq(XDR *xdrs, vem_hostinforeq *req, vemHeader *hdr);
// extra: the enclosing reply, whose numAttributes says how many values follow.
bool_t xdr_vem_hostinfo(XDR *xdrs, vem_hostinfo *info, vemHeader *hdr, void *extra);
bool_t xdr_vem_hostinfo_reply(XDR *xdrs, vem_hostinfo_reply *reply, vemHeader *hdr);
bool_t xdr_vem_hostsummary(XDR *xdrs, vem_hostsummary *s, vemHeader *hdr);
bool_t xdr_vem_masterlist(XDR *xdrs, vem_masterlist *l, vemHeader *hdr);
bool_t xdr_vem_hosttypes(XDR *xdrs, vem_hosttypes *t, vemHeader *hdr);

int xdrsize_vem_value(const vem_value *v);
int xdrsize_vem_attribute(const vem_attribute *a);
int xdrsize_vem_hostattr(const vem_hostattr *ha);
int xdrsize_vem_hostinforeq(const vem_hostinforeq *req);
int xdrsize_vem_hostinfo_reply(const vem_hostinfo_reply *reply);
int xdrsize_vem_hostsummary(const vem_hostsummary *s);
int xdrsize_vem_masterlist(const vem_masterlist *l);
int xdrsize_vem_hosttypes(const vem_hosttypes *t);

// The hosts selected by the query (35 answered by 36): their count, with
// the hosts and the null-terminated attribute names handed out (released
// with vem_free_hostinfo). -1 with error 1, 2, 3, the status or the
// exchange's number.
int vem_getHostInfo(vem_handle *h, const vem_hostquery *query, vem_hostinfo **hosts, char ***attributes);
// The same without the handle lock and the recovery refusal, for the
// recovery itself: messages met before the reply are queued.
int getHostInfo(vem_handle *h, const vem_hostquery *query, vem_hostinfo **hosts, char ***attributes);
// Fill the caller's record; 0 or -1. vem_getHostSummary sets the error
// number to 0 on success.
int vem_getHostSummary(vem_handle *h, vem_hostsummary *summary);
int vem_getMasterHostList(vem_handle *h, vem_masterlist *list);
int vem_getDefinedHostType(vem_handle *h, vem_hosttypes *types);

void vem_free_hostinfo(vem_hostinfo *hosts, int numHosts, char **attributes);
void vem_clear_hostsummary(vem_hostsummary *s);
void vem_clear_masterlist(vem_masterlist *l);
void vem_clear_hosttypes(vem_hosttypes *t);
// Frees each attribute's name and text, then the array; the record stays.
void vem_clear_hostattr(vem_hostattr *ha);

// "OK", "UNAVAIL", "CLOSED", "REMOVED", "INACTIVE"; else "UNKNOWN".
const char *hoststate2str(int state);
// The texts of the status bits set, joined by "; ", or "None". A static
// buffer the next call overwrites.
const char *hostsbit2str(uint32_t status);
