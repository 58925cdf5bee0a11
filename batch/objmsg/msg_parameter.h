// The master batch daemon's answer to the parameter query (request code 20):
// one parameterInfo record (batch/objmsg/parameter_info.h).
//
// The fields of the older releases travel one by one in a fixed order, each
// group behind a protocol-version gate (conventions of
// batch/objmsg/msg_generic.h); the 85 fields added later travel, from
// version 19, as one key/value list (PKVPs) whose values are texts.
#pragma once

#include <rpc/xdr.h>

#include "base/wire/msg_header.h"
#include "base/wire/xdr_prim.h"
#include "batch/objmsg/parameter_info.h"

// Protocol version from which the newer fields travel as a key/value list.
#define PARAMINFO_PKVPS_VERSION 19
// Entries of the newer fields' list.
#define PARAMINFO_PKVPS_COUNT 85

// Codes the older fields, then the newer part.
// Encoding writes the older fields (a null text fails), then, when `list` is
// given, that list (built by convertPost701paramsToPKVPs); with no list the
// message ends after the older fields.
// Decoding first releases every text the record holds (the record must be
// zero-filled or hold texts it owns), reads the older fields with the
// defaults of their gates, stores the newer fields' defaults, and from
// version 19 reads the list and parses each known key into its field
// (unknown keys are skipped). The list is left in `list` for the caller when
// given, else released. A failed decode releases every text of the record
// (the other fields keep what was read) and the list.
// Freeing releases every text of the record and, from version 19, `list`.
bool_t xdr_parameterInfo(XDR *xdrs, parameterInfo *param, PKVPs *list, VQDHeader *hdr);

// Fills `list` from the record's newer fields: releases what the list held,
// names it with the current time's ctime_r text and makes the 85 entries in
// their wire order ("%d" for integers, "%f" for floats, the text or "" for
// texts, "r15s:pg" for a null DEFAULT_RESREQ_ORDER). 1; 0 with batch error
// 35 for a null argument, 55 when the entries cannot be allocated.
int convertPost701paramsToPKVPs(const parameterInfo *param, PKVPs *list);
