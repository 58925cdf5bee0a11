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

// Releases and nulls the host's twelve texts, its names and name array and
// its job id array; the counts stay. Null does nothing.
void freeVxHostInfoEnt(vxHostDataEnt *host);
// Each host through freeVxHostInfoEnt, then the array; numHosts 0. Nothing
// when the array is null.
void freeVxHostDataReply(vxHostDataReply *reply);

// Releases and nulls the template's texts and both name lists (the counts
// stay). Null does nothing.
void freeVxTemplateInfoEnt(vxTemplateInfoEnt *tmpl);
// Each template through freeVxTemplateInfoEnt, then the array;
// numTemplates 0. Nothing at all when numTemplates is 0.
void freeVxTemplateDataReply(vxTemplateDataReply *reply);

// Releases and nulls the seven texts. Null does nothing.
void freeVxParameterDataReply(vxParameterDataReply *reply);
