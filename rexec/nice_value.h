// The process's nice value, which every command bill carries. Unlike the
// rest of the library these report success with 1 and failure with 0.
#pragma once

// 1 with the nice value (-20 ... 19) in *prio; 0 (errno from nice) when it
// cannot be read, *prio untouched.
int vq_getpriority(int *prio);
// 1 when the nice value was set to `value` limited to -20 ... 20; else 0.
int vq_setpriority(int value);
