// Release of provisioning records; see batch/extras/provision_free.h.
#include "batch/extras/provision_free.h"

#include <cstdlib>
#include <initializer_list>

namespace {

// Releases provisioning records from the inside out: texts and name lists go first, then the
// arrays of nested records that held them, while the outermost record stays with its caller.
// Replies with an array pass each element to its record routine before freeing the array the
// elements live in. Freed pointers become null, so a second release of the same record finds
// nothing to free. Request and reply counts drop to 0, whereas host and template records keep
// theirs.
void freeText(char **t) {
    free(*t);
    *t = nullptr;
}

// The count comes by address so that it can drop to 0 with the list; a null list skips the entries
// whatever the count says.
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
    // The actions sit inside the array, so their texts must go before it.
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

namespace {

// The list's entries and array; the count stays.
void freeNameList(int32_t count, char ***names) {
    // The count comes by value and outlives the list, so this test is what keeps a later call from
    // indexing a null array.
    if (*names != nullptr)
        for (int32_t i = 0; i < count; i++) free((*names)[i]);
    free(*names);
    *names = nullptr;
}

}  // namespace

void freeVxHostInfoEnt(vxHostDataEnt *h) {
    if (h == nullptr) return;
    // The reference lets the null land in the record instead of in a loop copy.
    for (char *&t : h->texts) freeText(&t);
    freeNameList(h->numNames, &h->names);
    free(h->jobIds);
    h->jobIds = nullptr;
}

void freeVxHostDataReply(vxHostDataReply *reply) {
    if (reply == nullptr || reply->hosts == nullptr) return;
    for (int32_t i = 0; i < reply->numHosts; i++) freeVxHostInfoEnt(&reply->hosts[i]);
    free(reply->hosts);
    reply->hosts = nullptr;
    reply->numHosts = 0;
}

void freeVxTemplateInfoEnt(vxTemplateInfoEnt *t) {
    if (t == nullptr) return;
    for (char **s : {&t->text1, &t->text2, &t->text3, &t->text4, &t->text5, &t->text6, &t->text7}) freeText(s);
    freeNameList(t->numNames1, &t->names1);
    freeNameList(t->numNames2, &t->names2);
}

void freeVxTemplateDataReply(vxTemplateDataReply *reply) {
    if (reply == nullptr || reply->numTemplates == 0) return;
    for (int32_t i = 0; reply->templates != nullptr && i < reply->numTemplates; i++)
        freeVxTemplateInfoEnt(&reply->templates[i]);
    free(reply->templates);
    reply->templates = nullptr;
    reply->numTemplates = 0;
}

void freeVxParameterDataReply(vxParameterDataReply *r) {
    if (r == nullptr) return;
    for (char **s : {&r->text1, &r->text2, &r->text3, &r->text4, &r->text5, &r->text6, &r->text7}) freeText(s);
}
