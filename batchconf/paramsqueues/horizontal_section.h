// Horizontal sections: "KEYWORD = value" lines up to the section's End line,
// read into a key list (parameters, queues and host partitions).
#pragma once

struct confHandle;
struct confKeyEnt;

// Reads the given line and every following one up to the End line into the
// keys' values (the last line of a keyword wins). With `required` set every
// key must have received a value. 0 when the End line was reached, -1 on a
// premature end of file or (with `required`) a missing keyword; *lineNum is
// then the line last read.
int readHvalues_conf(struct confKeyEnt *keyList, char *line, struct confHandle *conf, const char *fileName,
                     int *lineNum, int required, const char *section);
