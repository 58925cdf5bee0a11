// The automatic-requeue exit values that a submission carries: the entries
// the requeue option's text parses into, and their wire form.
#pragma once

#include <cstdint>

#include <rpc/xdr.h>

#include "base/wire/msg_header.h"

// Kind of the entry that ends a list.
#define REQUEUE_END_KIND 255
// Exit value that stands for every exit value.
#define REQUEUE_ALL_VALUES 2147483647

// One parsed entry of a requeue exit-value list.
struct requeueEStruct {
    int32_t type;   // kind of the entry; REQUEUE_END_KIND ends the list
    int32_t value;  // exit value 0..255, or REQUEUE_ALL_VALUES
    int32_t inUse;  // 1
};

// The list as a submission request holds it.
struct requeue {
    int32_t numReqValues;       // entries
    requeueEStruct *reqValues;  // owned, numReqValues entries
};

// One entry: kind, exit value, in-use flag.
bool_t xdr_requeueExitValue(XDR *xdrs, requeueEStruct *ent, VQDHeader *hdr);

// The count, then each entry as an element. Decoding allocates the entries
// (none for a count of 0 or less); a failing entry releases them and leaves
// the count 0. Freeing releases the entries and nulls the array.
bool_t xdr_requeue(XDR *xdrs, requeue *list, VQDHeader *hdr);
