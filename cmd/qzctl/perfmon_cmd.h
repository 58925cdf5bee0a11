// The performance sub-commands of qzctl: perfmon starts and stops the master
// batch daemon's sampling of performance metrics, changes its period and
// shows the metric table; perflog asks the master to log the metrics to a
// file for a while.
//
// Handlers as admin_shell.h describes them; every failure exits the one-shot
// program with 255.
#pragma once

// Lowest and highest sampling period in seconds.
#define PERFMON_PERIOD_MIN 60
#define PERFMON_PERIOD_MAX 2147483646

// Batch error: the sampling period already has the value asked for.
#define VQBE_PERFMON_PERIOD_SET 264

struct perfmonInfo;

// perfmon start [period] | setperiod period | stop | view.
int perfmonCmd(int argc, char **argv, int opCode);
// Sends control operation 1 (start), 2 (stop) or 3 (set the period) with the
// period text ("0" for none) and prints the outcome. 0 or -1.
int perfmonCtrl(int operation, const char *period);
// Asks for the metric table and prints it. 0, or -1 after printing the batch
// error (61 when the reply does not decode).
int perfmonInfo(void);
// perflog [-t period] [-d duration] [-f file] [-o].
int perflogCmd(int argc, char **argv, int opCode);
// 0 when `period` is a whole number from 60 to 2147483646, else -1 after
// printing the range message (vqberrno 0).
int checkSamplePeriod(const char *period);
// Prints the view of a decoded table on standard output.
void printPerfmonInfo(const struct perfmonInfo *info);
