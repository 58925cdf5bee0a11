/*
 * Gives the shared queue holder its single definition, starting out null.
 */
#include "batchconf/paramsqueues/queue_conf.h"

queueConf *qConf = nullptr;
