// The reader of the queues file "vqb.queues": every Queue section (horizontal
// form only) turned into one queue record, preemption lists resolved across
// all queues once the whole file is known. A refused value is logged and
// leaves batch error 98; a refused section is dropped whole and reading goes
// on with the next one.
//
// Not re-entrant: the result, the working queue table and the settings
// below live in module state, and a read runs in one thread at a time.
#pragma once

#include "batchconf/paramsqueues/queue_conf.h"

#include <string_view>
#include <unordered_map>

#include "batch/objmsg/queue_info_ent.h"

struct confHandle;
struct vqInfo;
struct sharedConf;
struct clusterConf;

// The result of a read (queueConf, batchconf/paramsqueues/queue_conf.h): the
// accepted queues in file order. The holder belongs to the reader and is also
// the process-wide qConf; the records' contents belong to the caller until
// the next read, which frees them.

// The working queue table of a read: heap records, one per accepted section,
// sharing their texts with the result's records.
struct queuesReaderState {
    queueConf *holder;  // made at the first read, kept for the process
    queueInfoEnt **queues;
    int numQueues;
    int capacity;
    // The records by name, so that a look-up does not walk the table.
    std::unordered_map<std::string_view, queueInfoEnt *> byName;
};
extern queuesReaderState queuesReader_;

// NQS destinations the process accepts over all reads (0 unless the
// embedding program sets it) and those accepted so far (only ever grows).
extern int maxNqsQueues;
extern int numNqsQueues;

// Reads the file behind `conf` from its first line. Any non-zero options
// checks user, host and cluster names (building the default user and host
// bundles when missing); bit 8 keeps the "~" exclusions of HOSTS as written.
// The holder, or null with batch error 97 (a null argument, or memory ran
// out); batch error is 98 when anything was skipped.
queueConf *vqb_readqueue(confHandle *conf, vqInfo *vqabout, int options, sharedConf *sharedConf,
                         clusterConf *clusterConf);

// Reads the Queue section whose Begin line was just read into the working
// table. 1 when added; 0 when ignored (batch error 98) or failed (55: memory
// ran out). *lineNum follows the reading.
int do_Queues(confHandle *conf, const char *fileName, int *lineNum, vqInfo *vqabout, int options);

// The working record of exactly that name, or null. Valid until the next
// read; its texts only while the result's records are not freed.
queueInfoEnt *vqb_getQueueData(const char *name);

// Appends a heap copy of the finished record (texts shared) to the working
// table. 1 (also for null); 0 with batch error 55 when memory ran out, the
// record's contents then freed.
int addQueue(queueInfoEnt *queue, const char *fileName, int lineNum);

// Empties the working table, freeing each record's contents first when
// freeEntries is 1.
void freeWorkQueue(int freeEntries);

// Frees the bundle's records (their contents too when freeEntries is 1) and
// empties it; the bundle itself stays. Nothing for null.
void freeQConf(queueConf *conf, int freeEntries);

// 1 when any load index has a scheduling or stopping threshold other than the
// no-threshold value of its order, else 0 (also for a null record).
int hasLoadThreshold(const vqInfo *vqabout, const float *loadSched, const float *loadStop);
