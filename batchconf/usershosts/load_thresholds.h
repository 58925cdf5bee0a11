// Load thresholds of hosts and queues: per load index a scheduling threshold
// (loadSched) and a stopping threshold (loadStop), written in one column per
// load index as "loadSched[/loadStop]", either half optional.
#pragma once

struct vqInfo;
struct confKeyEnt;

// No-threshold values: for an increasing index (order 0) and a decreasing one.
#define THRESH_NONE_INCR 2147483648.0f
#define THRESH_NONE_DECR -2147483648.0f

// The number of load indices of the record: the first entries of its
// (reordered) resource table.
int loadIndexCount(const vqInfo *info);

// Sets both arrays (one float per load index of `info`) to each index's
// no-threshold value; nothing for a null record.
void initThresh(const vqInfo *info, float *loadSched, float *loadStop);

// initThresh, then reads the given load-index columns (the first load-index
// count entries of `keys`) into the arrays. Problems are logged with the file
// name, `sectionText` (printed right after it) and the line number, and leave
// batch error 98.
void getThresh(const vqInfo *info, const confKeyEnt *keys, float *loadSched, float *loadStop, const char *fileName,
               int *lineNum, const char *sectionText);
