// One queue as the queues-file reader fills it and the master's queue query
// returns it. Only the fields the batch configuration checks read are here so
// far.
#pragma once

#include <cstdint>

// Attribute bits of queueInfoEnt.attributes.
#define Q_ATTRIB_EXCLUSIVE 0x1
#define Q_ATTRIB_NQS 0x10

struct queueInfoEnt {
    char *name;               // QUEUE_NAME
    int32_t attributes;       // Q_ATTRIB_*
    int32_t exclusiveCuType;  // EXCLUSIVE with a compute-unit type: its level
    char *exclusiveCuName;    // EXCLUSIVE with a compute-unit type: its name
    char *admins;             // ADMINISTRATORS
};
