// Reservation and policy queries of the batch library: which advance
// reservations exist (all, or the one with a given identifier) and which
// reservation policies are configured; and the release of policy records.
#pragma once

#include <cstdint>

#include "batch/objmsg/msg_rsv.h"

// Option bit of vqb_reservationPolicy: every policy.
#define RSV_POLICY_ALL 0x1

// The reservations the master knows, all of them or the first with the
// identifier `rsvId`, in a new array the caller owns (every text and array
// in it too; release each entry with xdr_rsvInfoEnt's free direction or
// field by field, then the array); *numRsvs gets its length. Null with
// *numRsvs 0 when nothing matched (batch error 0 when the master has no
// reservation, 191 when `rsvId` was not found) or on failure with the batch
// error number set. `options` is not read.
rsvInfoEnt *vqb_reservationinfo(const char *rsvId, int *numRsvs, int options);

// The configured reservation policies, all (option bit RSV_POLICY_ALL) or
// those named; the array is the library's until the next call, and
// *numPolicies gets its length. Null on failure with the batch error number
// set; with 208 (a policy the master does not have) *numNames gets the
// position of the name.
rsvPolicyInfoEnt *vqb_reservationPolicy(int *numNames, char **names, int *numPolicies, int options);

// One element of a counted list of a resource reservation policy.
struct rsrcRsvPolicyItem {
    char *name;
};

// A resource reservation policy: its name, a number the release leaves
// alone, four counted lists and a counted list of texts.
struct rsrcRsvPolicy {
    char *name;
    int32_t value;
    int32_t numList1;
    rsrcRsvPolicyItem *list1;
    int32_t numList2;
    rsrcRsvPolicyItem *list2;
    int32_t numList3;
    rsrcRsvPolicyItem *list3;
    int32_t numList4;
    rsrcRsvPolicyItem *list4;
    int32_t numTexts;
    char **texts;
};

// Releases and nulls the name, the texts and their list, then the first,
// third, second and fourth lists with their elements' names; counts stay;
// null is ignored.
void rsvPolicy_clearRsrcRsvPolicy(rsrcRsvPolicy *policy);
