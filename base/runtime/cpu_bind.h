// Binding the calling process to one processor, and undoing it: the
// platform's own call where it has one (sched_setaffinity on Linux).
#pragma once

// Binds the calling process to processor `cpu`. The first call keeps the
// process's processor set as it was, for clearSelfBinding. 0, or -1 with
// errno (EINVAL for a processor the process may not use or that does not
// exist).
int bindSelfToCpu(int cpu);

// Gives the calling process back the processor set it had before its first
// bindSelfToCpu; nothing to do before that. 0, or -1 with errno.
int clearSelfBinding(void);
