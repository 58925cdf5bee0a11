// What the Host section of the hosts file leaves behind besides the host
// records: the stored default host (the "default" line), a default-host
// record with its job limit per user and job exit rate, and presets per host
// type and host model (the MXJ "ptile" presets and whole-line threshold
// presets), which the batch daemons query after a read.
#pragma once

#include "batch/objmsg/msg_host.h"

// Ptile table markers of handlePredefinedPtile.
#define PTILE_HOST_TYPE 0x200
#define PTILE_HOST_MODEL 0x400

// Ptile actions.
#define PTILE_ADD 1
#define PTILE_GET 2
#define PTILE_CLEAR 4
#define PTILE_UPDATE 16

// Threshold preset actions.
#define THRESHOLD_ADD 1
#define THRESHOLD_GET 2
#define THRESHOLD_CLEAR 3
#define THRESHOLD_MERGE 4
#define THRESHOLD_COUNT 5

// Capacities of the preset tables: 128 host types, 1026 host models, and a
// threshold preset for each.
#define PTILE_TYPE_MAX 128
#define PTILE_MODEL_MAX 1026
#define THRESHOLD_PRESET_MAX (PTILE_TYPE_MAX + PTILE_MODEL_MAX)

// One ptile preset; for the get action `name` receives the table copy.
struct ptileEnt {
    char *name;
    int value;
};

// One threshold preset.
struct thresholdEnt {
    char *name;
    hostInfoEnt host;
};

// With store non-zero: the stored default host becomes a copy of `host`
// (null forgets it). With store 0: `host` becomes a copy of the stored
// default host (-1 when none is stored; null only asks whether one is).
// 0, or -1 on failure (batch error 55 for memory).
int assignHostDefaultValue(hostInfoEnt *host, int store);

void initDefHost(void);
int defHostIsSet(void);
void setUJLtoDefHost(int limit);
// The job limit per user of the "default" line, or -1 when none was set.
int getUJLfromDefHost(void);
void setMaxJERtoDefHost(float rate);
float getMaxJERfromDefHost(void);

// Ptile presets of the host-type (0x200) or host-model (0x400) table:
//   PTILE_ADD     records {name, value} for a value 1 … 2147483646 (a name
//                 already present takes the new value; a full table refuses
//                 with a logged message);
//   PTILE_GET     stores a new copy of the table (a ptileEnt array, each name
//                 a new text) in entry->name and returns its count; 0 when
//                 the table is empty or memory runs out;
//   PTILE_CLEAR   empties the table(s) named by flags;
//   PTILE_UPDATE  sets the value of the entry of that name, removes it for a
//                 value outside 1 … 2147483646, or adds it when absent.
// Other actions log at debug level and return 0. Add, clear and update
// return the model table's count with 0x400, else the type table's.
int handlePredefinedPtile(ptileEnt *entry, int action, int flags);

// Threshold presets:
//   THRESHOLD_ADD    records a copy of {name, record}; a preset of the same
//                    name is replaced; 0, or -1 on failure;
//   THRESHOLD_GET    copies the newest preset named name1 or name2 into
//                    *entry and returns its index; -1 when none;
//   THRESHOLD_CLEAR  empties the table; 0;
//   THRESHOLD_MERGE  merges the update record into the preset of its name
//                    (-2 and -2.0 mark values it does not set, -3.0 a
//                    threshold it resets) or adds it; 0;
//   THRESHOLD_COUNT  the number of presets.
// Other actions log at debug level and return -1.
int predefinedThresholdTypeModel(thresholdEnt *entry, int action, const char *name1, const char *name2);
