// Release of the per-object results that live reconfiguration records for a
// request.
#pragma once

#include "batch/objmsg/live_conf_types.h"

// Frees identity, keyValues and impactedFile and clears them; the entry
// stays. Null does nothing.
void LiC_clearResult(liveConfResult *result);
