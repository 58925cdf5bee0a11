// Log-off of a kernel client handle, and the process-wide state of the
// security plug-in that logons load.
#pragma once

#include "grid/kernel/vem_handle.h"

// 1 once a logon loaded the security plug-in; vem_finalize releases it.
extern int sec_init;

// Tells the daemon (94, answered by 95) and ends the handle's security
// context. 0 (also without a context: nothing is sent); -1 with error 1,
// 2, 3, 25 (no answer), the daemon's status, or 43 (the context would not end).
int vem_logoff(vem_handle *h);
