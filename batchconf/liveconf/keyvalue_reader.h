// The key-value string of a live reconfiguration request: pairs KEY=VALUE
// separated by ';', read into the key list of the request's object kind,
// with the key-list helpers of the request checks and the two FAIRSHARE
// helpers that the queues file reader shares.
#pragma once

#include "batchconf/liveconf/live_request.h"

// Reads the string into the key list (keys matched without case; "-" stored
// as the empty value). Batch error 0 when the whole string was read, 35 when
// a pair was refused: reading stops there with one message in msgBuf, the
// pairs before it stay stored. Values holding control characters are
// refused like those holding '#'.
void LiC_readKeyValueString(confKeyEnt *keyList, const char *keyValue, char *msgBuf);
// Frees the value of entry `index` and clears it.
void LiC_resetAKey(confKeyEnt *keyList, int index);
// 1 when the key of that name (any case) holds a value.
int LiC_isDefinedKey(const confKeyEnt *keyList, const char *name);
// Removes every ';' and white-space character before the first other one.
void LiC_chockStartingSemicolon(char *text);
// 1 when every key holding a value is allowed under the request's action
// (an action 5 is changed to 4 in place), else 0 with a message per key.
int LiC_checkKeywordsActions(const liveKeyActions *table, int count, const confKeyEnt *keyList,
                             liveConfRequest *req, char *msgBuf);
// USER_SHARES[ list ] becomes the inner list. 1, or when the value is null;
// 0 with the value freed and cleared when it lacks '[' or ']'.
int LiC_trimQueueFairShare(char **value);
// 1 when the brackets of the FAIRSHARE share list are balanced and well
// placed, else 0: the reason appended to msgBuf, or (msgBuf null) stored in
// *code (-1 no list, -2 text after the list, -3 misplaced bracket, -4 not
// closed; 1 when good).
int LiC_checkQueueFairShare(const char *value, char *msgBuf, int *code);
