// The key=value string of a live reconfiguration request, and the helpers
// for the queue key FAIRSHARE, whose value is a USER_SHARES[...] list; the
// queues-file reader uses the same helpers.
#pragma once

// Turns USER_SHARES[ list ] into the inner list in place: the text up to the
// first "[" and the last "]" blanked, white space cut at both ends. 1 (also
// for a null value); 0 with the value freed and nulled when it has no "[" or
// no "]".
int LiC_trimQueueFairShare(char **value);

// 1 when the brackets of the share list after USER_SHARES are balanced and
// well placed; else 0, the reason appended to msgBuf when given, else in
// *code: -1 no "[" first, -2 text after the closing bracket, -3 a share not in
// brackets, -4 brackets not paired. *code is 1 on success without msgBuf.
int LiC_checkQueueFairShare(const char *value, char *msgBuf, int *code);
