// The warning a job gets before it reaches its run limit: the action taken
// and how long before the limit. Job submission reads them from its options
// and the queues reader from JOB_WARN_ACTION and JOB_WARN_TIME_PERIOD.
#pragma once

// A new text: "SIG_CHKPNT" for exactly "CHKPNT", else a copy of the value
// ("" for null); null when memory runs out.
char *parseWarningAction(const char *value);

// [hours:]minutes as seconds: a positive number below 2147483647, or -1.
// A ':' in the value is cut during the call and put back.
int parseWarningPeriod(char *value);
