// The history sub-commands of qzctl: qhist (queue control), hhist (host
// control and host-group membership), hbdhist (master daemon start, death and
// event-log switches) and hist (all of these), read from the batch event log.
#pragma once

#include <ctime>

struct eventRec;

// History kinds.
#define HIST_QUEUE 1
#define HIST_HOST 2
#define HIST_HBD 3
#define HIST_ALL 4
#define HIST_CALENDAR 5
#define HIST_JOBGROUP 6

struct histFilter {
    int kind;
    char **names;  // null-ended, or null for every name
    time_t start;  // the window; 0 and 0: none
    time_t end;
    char *file;  // the -f file, or null for the cluster's event log
    int separator;
};

// The handler of the four sub-commands; `kind` from the table (1 to 4).
int sysHist(int argc, char **argv, int kind);
// Reads the filter's event file (with the invoker's rights) and shows the
// records that pass the filter. 0 once the file was read to its end (*found
// set), -1 when it cannot be opened or a read of it fails (the records read
// before the failure have been shown; *found set).
int searchEventFile(histFilter *filter, int *found);
// Prints the record when it passes the filter.
void displayEvent(const eventRec *rec, const histFilter *filter);
// 1 when `names` is null or holds the name exactly (or, for inHostList, the
// same host), else 0.
int inNameList(const char *name, char **names);
int inHostList(const char *host, char **names);
