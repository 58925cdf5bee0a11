// Release routines of the provisioning add-on's records
// (batch/objmsg/msg_provision.h).
#pragma once

#include "batch/objmsg/msg_provision.h"

// Releases and nulls the action's four texts; null does nothing.
void freeVxActionInfoEnt(vxActionInfoEnt *act);

// Releases the request's three texts, its names and name array, each action
// through freeVxActionInfoEnt and the action array; counts become 0. The
// record itself stays. Null does nothing.
void freeVxProvisionInfoEnt(vxProvisionInfoEnt *ent);

// Releases every request (its three texts, its names and name array, each
// action through freeVxActionInfoEnt and the action array), the request
// array and the reply's names and name array; every count becomes 0 and
// every pointer null. Null does nothing.
void freeVxProvisionReply(vxProvisionReply *reply);
