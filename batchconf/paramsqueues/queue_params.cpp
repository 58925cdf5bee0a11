/*
 * Shares one borrowed parameter record through a file-level pointer, which must be replaced or
 * cleared before that record is freed.
 */
#include "batchconf/paramsqueues/queue_params.h"

#include "batch/objmsg/parameter_info.h"

namespace {

parameterInfo *record_ = nullptr;

}  // namespace

parameterInfo *queueParamRecord_(void) { return record_; }

void setQueueParamRecord_(parameterInfo *param) { record_ = param; }

float queueApsBound_(void) { return record_ ? record_->spareFactor : 1000000.0f; }
