// The horizontal section reader of the batch configuration files read
// through a conditional handle (parameters, queues, host partitions): lines
// "KEY = value" up to the section's End line, each value stored in a key
// list. Refused lines are logged and leave batch error 98; they never end
// the section.
#pragma once

#include "base/conf/cond_reader.h"
#include "base/conf/section_reader.h"

// The longest run of non-blank characters a value keeps; the rest of a
// value with a longer run is dropped.
#define HVALUE_MAX_RUN 4094

// Reads `line` (the section body's first line) and every following line up
// to the End line of `sectionName` into keyList (a key met twice keeps its
// later value). 0 at the End line; -1 for a null line or handle, at a
// premature end of the file, or with `required` when a key got no value
// (every value is then freed). *lineNum follows the reading.
int readHvalues_conf(confKeyEnt *keyList, char *line, confHandle *conf, const char *fileName, int *lineNum,
                     int required, const char *sectionName);
