// The queues bundle: the queue records the queues file reader hands back,
// kept in one process-wide holder that every read refills.
#pragma once

#include <cstdint>

#include "batch/objmsg/queue_info_ent.h"

struct queueConf {
    int32_t numQueues;
    queueInfoEnt *queues;  // the queues in file order
};

// The process-wide holder; null before the first read.
extern queueConf *qConf;
