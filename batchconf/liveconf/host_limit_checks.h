// The request checks of hosts and limits: lengths and number ranges of the
// keys of their key lists, one message per problem.
#pragma once

#include "batchconf/liveconf/live_request.h"

// 0 when nothing is wrong, else -1. The key list may be null (a host created
// without a key-value string).
int LiC_parseCheckKeyValues4Host(liveConfRequest *req, confKeyEnt *keyList, char *msgBuf, int mode);
// Numbers of problems found.
int LiC_checkHostBaseParams(confKeyEnt *keyList, char *msgBuf);
int LiC_checkHostBatchParams(confKeyEnt *keyList, char *msgBuf);
int LiC_checkLoadThreshold(confKeyEnt *keyList, int pos, char *msgBuf, float lower, float upper);
int LiC_checkHLimits(confKeyEnt *keyList, char *msgBuf);
// 0 when msgBuf is empty afterwards, else -1.
int LiC_parseCheckKeyValues4Limit(liveConfRequest *req, confKeyEnt *keyList, char *msgBuf, int mode);
