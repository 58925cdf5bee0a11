// The exclusions of a queue's USERS value: every word from the first '~' on
// names a user or group the queue does not admit.
#pragma once

// Splits the value: `admitted` gets the text before the first '~' (trailing
// blanks kept), `excluded` each "~name" word as " name". A "~all" is logged
// (5467) and dropped, a word without '~' behind the first one is logged
// (5466) and dropped. Each buffer holds at least strlen(value) + 1 bytes.
// Returns 0.
int extractUserList(const char *value, char *admitted, char *excluded);
