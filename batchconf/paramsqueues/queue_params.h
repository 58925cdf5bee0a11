// The batch parameter record the queue value parsers consult: the default
// host list (CPU and run limits), the APS bound spareFactor and
// maxUserPriority (APS factors). The queues reader hands over the record the
// parameters reader filled last; without one the parsers use the
// parameters' defaults (no default host list, bound 1000000.0,
// no user priority).
#pragma once

struct parameterInfo;

// The record in use, or null. Not owned here.
parameterInfo *queueParamRecord_(void);
void setQueueParamRecord_(parameterInfo *param);

// spareFactor of the record, 1000000.0 without one.
float queueApsBound_(void);
