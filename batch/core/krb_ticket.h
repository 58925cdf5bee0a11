// Forwarding of the user's Kerberos ticket-granting ticket with a
// submission. The Kerberos libraries are loaded at run time.
#pragma once

#include "base/wire/xdr_prim.h"

// Loads the Kerberos libraries once from `dirs` (separators blank, ";", ":",
// ","; null: the default places) and resolves the calls needed. 0, or a
// negative value when they cannot be loaded.
int krb5Init(const char *dirs, int flag);

// The user's forwardable ticket-granting ticket from the default credential
// cache into *tgt (an owned block). 0, or a negative value (tgt untouched).
int krb5_getforwardable_ticket(lenData *tgt);
