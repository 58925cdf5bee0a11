// Lingers: slots of a host the kernel daemon keeps for a client after it
// gave them back, with their tags; the records' codecs and names.
#pragma once

#include <cstdint>

#include <rpc/xdr.h>

#include "grid/kernel/vem_header.h"

struct vem_lingertag {
    char *tagText1;
    char *tagText2;
};

// Works on the place of the record pointer: decoding allocates the tag,
// freeing releases it and nulls the pointer; a null place is false.
bool_t xdr_vem_lingertag(XDR *xdrs, vem_lingertag **tag, vemHeader *hdr);
int xdrsize_vem_lingertag(const vem_lingertag *tag);
void vem_free_lingertag(vem_lingertag *tag);

// "NULL", "IDLE", "RESTORING", "CLEANUP"; else "unknown state".
const char *lingerstate2str(int state);
