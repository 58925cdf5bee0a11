// Where and when a job started, and what was reserved for a pending job, as
// sentences of the long job display and of the job history programs. Output
// goes through prtLine.
#pragma once

struct jobInfoEnt;

// The start or dispatch sentence with its hosts and execution environment;
// in mode 1 (the long display) also the virtual machines, the hosts after a
// resize and the image saving. Mode 2 is the start of the pre-execution
// command, other modes the start of the job command. pid above 0: the job
// runs. withJobId names the job in every sentence. Ends the program with
// status 99 when a host list cannot be compressed.
void prtJobStart(jobInfoEnt *job, int mode, int pid, int withJobId);

// The job slots and resources reserved for the job. Ends the program with
// status 99 when the host list cannot be compressed.
void prtJobReserv(jobInfoEnt *job);
