// Lingers: slots of a host the kernel daemon keeps for a client after it
// gave them back, with their tags; the records' codecs and names.
#pragma once

#include <cstdint>

#include <rpc/xdr.h>

#include "grid/kernel/vem_container.h"
#include "grid/kernel/vem_handle.h"
#include "grid/kernel/vem_header.h"

struct vem_lingertag {
    char *tagText1;
    char *tagText2;
};

struct vem_linger {
    int32_t lingerValue;
    char *lingerText1;
    char *host;     // the host the linger is on
    int32_t slots;  // that host's slots it keeps
    int32_t numTags;
    vem_lingertag **tags;
    vem_container_spec *spec;
    int32_t numTexts;
    char **texts;
    char *lingerText2;
};

struct vem_lingerinfo {
    int32_t infoValue1;
    int32_t infoValue2;
    int32_t infoValue3;
    char *infoText;
    int32_t numInfoTexts;
    char **infoTexts;
    vem_linger *linger;
};

// The body of a linger control request; the caller's record.
struct vem_linger_control {
    int32_t action;  // 1 to 3
    int32_t numTexts1;
    char **texts1;
    int32_t numTexts2;
    char **texts2;
};

// Works on the place of the record pointer: decoding allocates the tag,
// freeing releases it and nulls the pointer; a null place is false.
bool_t xdr_vem_lingertag(XDR *xdrs, vem_lingertag **tag, vemHeader *hdr);
int xdrsize_vem_lingertag(const vem_lingertag *tag);
void vem_free_lingertag(vem_lingertag *tag);

// Work on the place of the record pointer as the tag codec does.
bool_t xdr_vem_linger(XDR *xdrs, vem_linger **linger, vemHeader *hdr);
bool_t xdr_vem_lingerinfo(XDR *xdrs, vem_lingerinfo **info, vemHeader *hdr);
// The caller's record; decoding zero-fills it first.
bool_t xdr_vem_linger_control(XDR *xdrs, struct vem_linger_control *ctl, vemHeader *hdr);
int xdrsize_vem_linger(const vem_linger *linger);
int xdrsize_vem_lingerinfo(const vem_lingerinfo *info);
int xdrsize_vem_linger_control(const struct vem_linger_control *ctl);
void vem_free_linger(vem_linger *linger);
void vem_free_lingerinfo(vem_lingerinfo *info);

// The lingers the daemon keeps (221 answered by 222): an array of *count
// entries (each released with vem_free_lingerinfo, then the array), empty
// but not null for none; null with *count 0 on failure (error 1, 2, the
// status, the exchange's number; unchanged when the reply does not decode).
vem_lingerinfo **vem_lingers(vem_handle *h, int *count);
// Acts on lingers (223 answered by 224). -1 with error 1 (null arguments,
// no list, a count without list, an action outside 1 to 3), 2, 3, the
// status or the exchange's number.
int vem_linger_control(vem_handle *h, struct vem_linger_control *ctl);

// "NULL", "IDLE", "RESTORING", "CLEANUP"; else "unknown state".
const char *lingerstate2str(int state);
