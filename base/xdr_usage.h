// Wire coding of the portable resource-usage record.
#pragma once

#include <rpc/xdr.h>

#include "base/rusage.h"

// Encodes, decodes or frees (nothing to free) a vqdRusage as nineteen XDR
// doubles in field order. TRUE on success; FALSE at the first field that
// fails.
bool_t xdr_vqdRusage(XDR *xdrs, vqdRusage *ru);
