// Sending a live reconfiguration request to the master batch daemon
// (request 136): the request-side checks, the exchange, the rule that turns
// the messages into the final batch error number, the tests whether a
// request needs the requester's confirmation, and the process-wide invoke
// level.
#pragma once

#include "base/conf/section_reader.h"
#include "batch/objmsg/live_conf_types.h"

// Checks and sends the request. *msgText must be null on entry; it receives
// the message text (heap, the caller frees it; not made for action 6).
// -1 on failure; 0 when the daemon accepted the request or answered 432;
// otherwise the number of messages. vqberrno tells the outcome: 0, 35 (no
// request or identity, or an unreadable key-value string), 55, 61, 430,
// 431, 432, 453, or the daemon's or the routing layer's number. The leading
// separators of key_value are removed in place; actions keeps its value.
int vqb_liveconfig(liveConfRequest *req, char **msgText);

// Settles the final error number from the messages and the key list the
// checks filled, and frees the key list.
void LiC_setRetErrCode(confKeyEnt *keyList, const char *msgText);

// 1 for the deletion (action 4) of a user group, of a host; either of them.
int LiC_isDelUGReq(const liveConfRequest *req);
int LiC_isDelHostReq(const liveConfRequest *req);
int LiC_isConfirmNeededReq(const liveConfRequest *req);

void LiC_setInvokeLevel(int level);
int LiC_getInvokeLevel(void);
// 0 at invoke level 1; else 2 (partial) when the error number is 430 or the
// text is not empty, 1 (total) otherwise.
int LiC_succeedPartiallyOrTotally(const char *msgText);

// Frees what the history record holds (not the record).
void LiC_clearLogRec(qzliveHistRec *rec);
