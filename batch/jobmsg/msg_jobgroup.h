// The group entries a job information record carries from protocol version
// 27 on. The codecs carry the fields without judging them.
#pragma once

#include <cstdint>

#include <rpc/xdr.h>

#include "base/wire/msg_header.h"

struct jobInfoGroupItem {
    int32_t itemNum;
    char *name;  // owned
    int32_t value1;
    int32_t value2;
    int32_t value3;
    int32_t value4;
};

struct jobInfoGroup {
    char *name;  // owned
    int32_t numItems;
    float value;
    jobInfoGroupItem *items;  // owned, numItems entries
};

// name, numItems, value (an XDR float), each item as an element. A null
// record or header fails. A failed decode releases what it made; freeing
// releases the names and the item array.
bool_t xdr_jobInfoGroup(XDR *xdrs, jobInfoGroup *group, VQDHeader *hdr);
// name, itemNum, value1 .. value4. A null record or header fails.
bool_t xdr_jobInfoGroupItem(XDR *xdrs, jobInfoGroupItem *item, VQDHeader *hdr);
