// Defaults and release of the batch parameter record.
#pragma once

#include "batch/objmsg/parameter_info.h"

// Sets every field to its default; the only text set is defaultResreqOrder
// ("r15s:pg"; NULL when the copy fails). NULL does nothing.
void initParamRecord(parameterInfo *param);

// Frees every text the record owns and sets it NULL; numbers stay and the
// record itself is not freed. NULL does nothing.
void freeParamRecord(parameterInfo *param);
