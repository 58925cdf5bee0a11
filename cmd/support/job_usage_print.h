// The resource usage block of a job that has not finished: when the usage
// was collected, CPU time, idle factor, memory, swap, threads, the process
// groups with their processes and the usage of each execution host. Output
// goes through prtLine; the process lists are broken before column 80 here.
#pragma once

struct jobInfoEnt;

// Nothing for a finished job; for a pending one only the CPU time. 0.
int prtJobRusage(jobInfoEnt *job);
