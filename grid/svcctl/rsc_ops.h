// The service controller's public operations: define, change, enable,
// disable, remove, freeze and unfreeze a service, the two queries, instance
// control, configuration, and the subscription to state-change notices.
//
// Each operation is one request and one reply over a connection of its own.
// Operations that change something log on for the call and log off and
// close afterwards, whatever happens; the queries and the subscription do not
// log on. 0 on success with rscerrno 0; -1 with rscerrno set.
#pragma once

#include <cstdint>

#include "grid/svcctl/rsc_conn.h"
#include "grid/svcctl/rsc_logon.h"
#include "grid/svcctl/rsc_records.h"

// The caller's pair of notice callbacks (either may be null); they run on
// the subscription's listener thread, one at a time, with a record that
// lives for the call only.
struct rsc_notification_callbacks {
    void (*serviceState)(rsc_service_statechange *change);
    void (*instanceState)(rsc_service_instance_statechange *change);
};

int rsc_createservice(const char *definition, rsc_user_info *user);
int rsc_updateservice(const char *definition, rsc_user_info *user);
int rsc_enableservice(const char *name, rsc_user_info *user);
int rsc_disableservice(const char *name, rsc_user_info *user);
int rsc_removeservice(const char *name, rsc_user_info *user);
int rsc_freezeservice(const char *name, rsc_user_info *user);
int rsc_unfreezeservice(const char *name, rsc_user_info *user);
// The shared body of the one-name requests.
int unicommand(const char *name, rsc_user_info *user, int reqOp, int replyOp);

// Fills reply (released with rsc_clear_serviceInfoReply); a null name asks
// with the empty text. Error 1 without a reply record.
int rsc_queryservice(const char *name, rsc_service_info_reply *reply);
// Error 1 without a reply record or for a filter checkFilterForQueryService
// refuses; a null filter fails to encode (error 3).
int rsc_queryservice2(rsc_service_filter *filter, int32_t option, rsc_service_info2_reply *reply);
// 1 when the filter's second text is set together with its third text or a
// non-zero second word; else 0 (also for null).
int checkFilterForQueryService(const rsc_service_filter *filter);

// Starts, stops or moves an instance: the addressing mode follows from the
// location's non-empty texts and flag 0x2. Error 28 for two flags at once
// (before any connection), 1 for a location without host or service name or
// flag 0x4 where the mode does not allow it (after the logon).
int rsc_controlinstance(rsc_service_instance_location *location, rsc_user_info *user);
// Error 1 for a request without locations.
int rsc_controlinstance2(rsc_service_instance_control_req *req, rsc_user_info *user);
int rsc_configService(rsc_config_service_req *req, rsc_user_info *user);

// Subscribes and starts the listener; null with the exchange's error, the
// controller's status, 2 or 26.
rsc_handle *rsc_subscribe(const rsc_notification_callbacks *callbacks);
// Stops the listener (within about a second), waits for it and closes.
void rsc_unsubscribe(rsc_handle *sub);
// -1 once the listener has ended (the controller closed, a read failed);
// else 0, also for null.
int rsc_checknotification(rsc_handle *sub);

// Releases a connection's callback copy; null ignored.
void rscFreeCallbacks(rsc_notification_callbacks *callbacks);
