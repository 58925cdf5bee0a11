// The submission part of a job's long display: the submission sentence, the
// specified begin and termination times, the working directory and files,
// every further submission option with the job's limits, and the time-event
// lines of a pending job. Output goes through prtLine.
#pragma once

struct jobInfoEnt;

// "<time>: Submitted from host <h>" (or naming the job with withJobId), " with
// hold", ", to Queue <q>" with showQueue, then the specified times.
void prtJobSubmit(jobInfoEnt *job, int showQueue, int withJobId);

// The specified start and termination times, always with the year. 0.
int prtBTTime(jobInfoEnt *job);

// Working directory (mode 1), input, output and error files, output
// directory (mode 1) and copied files.
void prtFileNames(jobInfoEnt *job, int mode);

// The operator of a file transfer: ">" for 0x1, ">" for 0x4, "<" for 0x2,
// "<" for 0x8, joined in that order. A buffer the next call overwrites.
char *xfOpStr(int options);

// The further options, closed by ";\n", then the run-time estimate and the
// resource limits normalised to the host `hostSpec` of CPU factor
// `cpuFactor`. 0.
int prtSubDetails(jobInfoEnt *job, char *hostSpec, float cpuFactor);

// The last and next time events of a job with a time-event expression.
void prtTimeEvent(jobInfoEnt *job);
