// Release of provisioning records; see batch/extras/provision_free.h.
#include "batch/extras/provision_free.h"

#include <cstdlib>

namespace {

void freeText(char **t) {
    free(*t);
    *t = nullptr;
}

void freeNames(int32_t *count, char ***names) {
    if (*names != nullptr)
        for (int32_t i = 0; i < *count; i++) free((*names)[i]);
    free(*names);
    *names = nullptr;
    *count = 0;
}

}  // namespace

void freeVxActionInfoEnt(vxActionInfoEnt *act) {
    if (act == nullptr) return;
    freeText(&act->text1);
    freeText(&act->text2);
    freeText(&act->text3);
    freeText(&act->text4);
}

void freeVxProvisionInfoEnt(vxProvisionInfoEnt *r) {
    if (r == nullptr) return;
    freeText(&r->text1);
    freeText(&r->text2);
    freeText(&r->text3);
    freeNames(&r->numNames, &r->names);
    for (int32_t j = 0; r->actions != nullptr && j < r->numActions; j++) freeVxActionInfoEnt(&r->actions[j]);
    free(r->actions);
    r->actions = nullptr;
    r->numActions = 0;
}

void freeVxProvisionReply(vxProvisionReply *reply) {
    if (reply == nullptr) return;
    for (int32_t i = 0; reply->requests != nullptr && i < reply->numRequests; i++)
        freeVxProvisionInfoEnt(&reply->requests[i]);
    free(reply->requests);
    reply->requests = nullptr;
    reply->numRequests = 0;
    freeNames(&reply->numNames, &reply->names);
}
