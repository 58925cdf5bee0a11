#include "grid/svcctl/rsc_records.h"

#include <cstdlib>
#include <cstring>

#include "grid/kernel/vem_xdr.h"

namespace {

template <typename T, bool_t (*Codec)(XDR *, T *, vemHeader *)>
bool_t elem(XDR *xdrs, void *rec, vemHeader *hdr) {
    return Codec(xdrs, static_cast<T *>(rec), hdr);
}

// An element held by pointer: decoding allocates the record zeroed first.
template <typename T, bool_t (*Codec)(XDR *, T *, vemHeader *)>
bool_t ptrElem(XDR *xdrs, T **place, vemHeader *hdr) {
    if (xdrs->x_op == XDR_DECODE && (*place = static_cast<T *>(calloc(1, sizeof(T)))) == nullptr)
        return FALSE;
    if (*place == nullptr) return FALSE;
    return xdr_arrayelement(xdrs, *place, hdr, elem<T, Codec>, nullptr);
}

template <typename T>
T *allocArray(XDR *xdrs, int32_t count) {
    if (!vemCountFits(xdrs, count)) return nullptr;
    return static_cast<T *>(calloc(static_cast<size_t>(count), sizeof(T)));
}

// A count and that many framed records held by value; decoding allocates
// the array for a count above 0.
template <typename T, bool_t (*Codec)(XDR *, T *, vemHeader *)>
bool_t valueList(XDR *xdrs, int32_t *count, T **arr, vemHeader *hdr) {
    if (!xdr_int(xdrs, count)) return FALSE;
    if (xdrs->x_op == XDR_DECODE) {
        *arr = nullptr;
        if (*count < 0) return FALSE;
        if (*count > 0 && (*arr = allocArray<T>(xdrs, *count)) == nullptr) return FALSE;
    }
    for (int32_t i = 0; i < *count; i++)
        if (!xdr_arrayelement(xdrs, &(*arr)[i], hdr, elem<T, Codec>, nullptr)) return FALSE;
    return TRUE;
}

// The same for records held by pointer.
template <typename T, bool_t (*Codec)(XDR *, T *, vemHeader *)>
bool_t ptrList(XDR *xdrs, int32_t *count, T ***arr, vemHeader *hdr) {
    if (!xdr_int(xdrs, count)) return FALSE;
    if (xdrs->x_op == XDR_DECODE) {
        *arr = nullptr;
        if (*count < 0) return FALSE;
        if (*count > 0 && (*arr = allocArray<T *>(xdrs, *count)) == nullptr) return FALSE;
    }
    for (int32_t i = 0; i < *count; i++)
        if (!ptrElem<T, Codec>(xdrs, &(*arr)[i], hdr)) return FALSE;
    return TRUE;
}

// Runs a record's clear routine after a failed decode, so the caller's
// record is left empty.
template <typename T>
bool_t finish(XDR *xdrs, bool_t ok, T *rec, void (*clear)(T *)) {
    if (!ok && xdrs->x_op == XDR_DECODE) clear(rec);
    return ok;
}

void freeText(char **t) {
    free(*t);
    *t = nullptr;
}

bool_t specPlace(XDR *xdrs, void *rec, vemHeader *hdr) {
    return xdr_vem_container_spec(xdrs, static_cast<vem_container_spec **>(rec), hdr);
}

const char *const kServiceStates[] = {"DEFINED",      "INIT",  "ALLOCATING", "STARTED",
                                      "DEALLOCATING", "ERROR", "HANG",       "FROZEN"};
const char *const kStartTypes[] = {"AUTOMATIC", "MANUAL"};
const char *const kInstanceStates[] = {"NULL",    "START", "RUN",   "SUSPEND", "FINISH",
                                       "UNKNOWN", "HANG",  "ERROR", "HOLD"};
const char *const kOps[] = {"restart", "migrate", "kill"};
const char *const kOpPastParticiples[] = {"restarted", "migrated", "killed"};

void clearInstanceDef(rsc_service_instance_def *r) {
    freeText(&r->text1);
    freeText(&r->text2);
    vem_free_containerSpec(r->spec);
    r->spec = nullptr;
}

void clearInstanceInfo(rsc_service_instance_info *r) {
    freeText(&r->text1);
    freeText(&r->text2);
}

void clearInstanceInfo2(rsc_service_instance_info2 *r) {
    freeText(&r->text1);
    freeText(&r->text2);
    freeText(&r->text3);
}

}  // namespace

// ---- Service context ----

bool_t xdr_rsc_service_instance_def(XDR *xdrs, rsc_service_instance_def *r, vemHeader *hdr) {
    if (xdrs == nullptr || r == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        clearInstanceDef(r);
        return TRUE;
    }
    // A definition without description travels with a fresh one.
    vem_container_spec fresh;
    vem_init_containerSpec(&fresh);
    vem_container_spec *spec = &fresh;
    vem_container_spec **place = xdrs->x_op == XDR_ENCODE && r->spec == nullptr ? &spec : &r->spec;
    bool_t ok = xdr_string2(xdrs, &r->text1) && xdr_string2(xdrs, &r->text2) &&
                xdr_arrayelement(xdrs, place, hdr, specPlace, nullptr);
    return finish(xdrs, ok, r, clearInstanceDef);
}

int xdrsize_rsc_service_instance_def(const rsc_service_instance_def *r) {
    if (r == nullptr) return 0;
    vem_container_spec fresh;
    vem_init_containerSpec(&fresh);
    return xdrsize_string2(r->text1) + xdrsize_string2(r->text2) + 4 +
           xdrsize_vem_container_spec(r->spec != nullptr ? r->spec : &fresh);
}

bool_t xdr_rsc_service_context(XDR *xdrs, rsc_service_context *r, vemHeader *hdr) {
    if (xdrs == nullptr || r == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        rsc_clear_serviceContext(r);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) memset(r, 0, sizeof(*r));
    // A context without allocation request travels with an empty one.
    vem_allocreq empty = {};
    vem_allocreq *req = xdrs->x_op == XDR_ENCODE && r->allocReq == nullptr ? &empty : r->allocReq;
    bool_t ok = xdr_string2(xdrs, &r->text1) && xdr_string2(xdrs, &r->text2) && xdr_int(xdrs, &r->word1) &&
                xdr_int(xdrs, &r->word2) && xdr_int(xdrs, &r->word3) && xdr_int(xdrs, &r->word4) &&
                xdr_int(xdrs, &r->word5) && xdr_int(xdrs, &r->word6) && xdr_int(xdrs, &r->numDefs);
    if (ok && xdrs->x_op == XDR_DECODE) {
        ok = r->numDefs >= 0 &&
             (r->allocReq = req = static_cast<vem_allocreq *>(calloc(1, sizeof(vem_allocreq)))) != nullptr;
        if (ok && r->numDefs > 0)
            ok = (r->defs = allocArray<rsc_service_instance_def *>(xdrs, r->numDefs)) != nullptr;
    }
    ok = ok && xdr_arrayelement(xdrs, req, hdr, elem<vem_allocreq, xdr_vem_allocreq>, nullptr);
    for (int32_t i = 0; ok && i < r->numDefs; i++)
        ok = ptrElem<rsc_service_instance_def, xdr_rsc_service_instance_def>(xdrs, &r->defs[i], hdr);
    return finish(xdrs, ok, r, rsc_clear_serviceContext);
}

int xdrsize_rsc_service_context(const rsc_service_context *r) {
    if (r == nullptr) return 0;
    vem_allocreq empty = {};
    int size = xdrsize_string2(r->text1) + xdrsize_string2(r->text2) + 28 + 4 +
               xdrsize_vem_allocreq(r->allocReq != nullptr ? r->allocReq : &empty);
    for (int32_t i = 0; r->defs != nullptr && i < r->numDefs; i++)
        size += 4 + xdrsize_rsc_service_instance_def(r->defs[i]);
    return size;
}

void rsc_free_serviceInstanceDef(rsc_service_instance_def *r) {
    if (r == nullptr) return;
    clearInstanceDef(r);
    free(r);
}

void rsc_clear_serviceContext(rsc_service_context *r) {
    if (r == nullptr) return;
    free(r->text1);
    free(r->text2);
    if (r->allocReq != nullptr) {
        XDR freeStream;
        freeStream.x_op = XDR_FREE;
        vemHeader hdr;
        initheader(&hdr);
        xdr_vem_allocreq(&freeStream, r->allocReq, &hdr);
        free(r->allocReq);
    }
    for (int32_t i = 0; r->defs != nullptr && i < r->numDefs; i++) rsc_free_serviceInstanceDef(r->defs[i]);
    free(r->defs);
    char *local = r->localText;
    memset(r, 0, sizeof(*r));
    r->localText = local;
}

void rsc_free_serviceContext(rsc_service_context *r) {
    if (r == nullptr) return;
    free(r->localText);
    r->localText = nullptr;
    rsc_clear_serviceContext(r);
    free(r);
}

// ---- Policy ----

bool_t xdr_rsc_service_policy(XDR *xdrs, rsc_service_policy *r, vemHeader *) {
    if (xdrs == nullptr || r == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        rsc_clear_servicePolicy(r);
        return TRUE;
    }
    rsc_service_dependency *dep = r->dependencies != nullptr ? *r->dependencies : nullptr;
    int32_t count = xdrs->x_op == XDR_ENCODE && dep != nullptr ? dep->numNames : 0;
    if (xdrs->x_op == XDR_DECODE) r->dependencies = nullptr;
    bool_t ok = xdr_int(xdrs, &r->startType) && xdr_int(xdrs, &r->word2) && xdr_int(xdrs, &r->word3) &&
                xdr_int(xdrs, &r->word4) && xdr_int(xdrs, &r->word5) && xdr_int(xdrs, &count);
    if (ok && xdrs->x_op == XDR_DECODE && count != 0) {
        ok = count > 0 && vemCountFits(xdrs, count);
        if (ok) {
            r->dependencies =
                static_cast<rsc_service_dependency **>(calloc(1, sizeof(rsc_service_dependency *)));
            dep = r->dependencies != nullptr
                      ? (*r->dependencies =
                             static_cast<rsc_service_dependency *>(calloc(1, sizeof(rsc_service_dependency))))
                      : nullptr;
            ok = dep != nullptr;
            if (ok) dep->numNames = count;
        }
    }
    if (ok && count > 0) ok = xdr_vem_texts(xdrs, count, &dep->names);
    return finish(xdrs, ok, r, rsc_clear_servicePolicy);
}

int xdrsize_rsc_service_policy(const rsc_service_policy *r) {
    if (r == nullptr) return 0;
    const rsc_service_dependency *dep = r->dependencies != nullptr ? *r->dependencies : nullptr;
    return 24 + (dep != nullptr ? xdrsize_texts(dep->names, dep->numNames) : 0);
}

void rsc_free_serviceDependency(rsc_service_dependency **slot) {
    if (slot == nullptr) return;
    if (*slot != nullptr) {
        vem_free_texts(&(*slot)->names, (*slot)->numNames);
        free(*slot);
    }
    free(slot);
}

void rsc_clear_servicePolicy(rsc_service_policy *r) {
    if (r == nullptr) return;
    rsc_free_serviceDependency(r->dependencies);
    if (r->localCount > 0) free(r->localArray);
    memset(r, 0, sizeof(*r));
}

void rsc_free_servicePolicy(rsc_service_policy *r) {
    rsc_clear_servicePolicy(r);
    free(r);
}

// ---- Allocation information ----

bool_t xdr_rsc_service_host_info(XDR *xdrs, rsc_service_host_info *r, vemHeader *) {
    if (xdrs == nullptr || r == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        rsc_clear_service_hostinfo(r);
        return TRUE;
    }
    bool_t ok = xdr_string2(xdrs, &r->text1) && xdr_string2(xdrs, &r->text2) && xdr_int(xdrs, &r->word);
    return finish(xdrs, ok, r, rsc_clear_service_hostinfo);
}

int xdrsize_rsc_service_host_info(const rsc_service_host_info *r) {
    return r == nullptr ? 0 : xdrsize_string2(r->text1) + xdrsize_string2(r->text2) + 4;
}

void rsc_clear_service_hostinfo(rsc_service_host_info *r) {
    if (r == nullptr) return;
    freeText(&r->text1);
    freeText(&r->text2);
    r->word = 0;
}

bool_t xdr_rsc_service_alloc_info(XDR *xdrs, rsc_service_alloc_info *r, vemHeader *hdr) {
    if (xdrs == nullptr || r == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        rsc_clear_service_allocinfo(r);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) memset(r, 0, sizeof(*r));
    bool_t ok = xdr_string2(xdrs, &r->text) && valueList<rsc_service_host_info, xdr_rsc_service_host_info>(
                                                   xdrs, &r->numHosts, &r->hosts, hdr);
    if (ok && (xdrs->x_op == XDR_ENCODE || hdr->version >= 3))
        ok = xdr_vem_textlist(xdrs, &r->numTexts, &r->texts);
    return finish(xdrs, ok, r, rsc_clear_service_allocinfo);
}

int xdrsize_rsc_service_alloc_info(const rsc_service_alloc_info *r) {
    if (r == nullptr) return 0;
    int size = xdrsize_string2(r->text) + 8 + xdrsize_texts(r->texts, r->numTexts);
    for (int32_t i = 0; r->hosts != nullptr && i < r->numHosts; i++)
        size += 4 + xdrsize_rsc_service_host_info(&r->hosts[i]);
    return size;
}

void rsc_clear_service_allocinfo(rsc_service_alloc_info *r) {
    if (r == nullptr) return;
    freeText(&r->text);
    for (int32_t i = 0; r->hosts != nullptr && i < r->numHosts; i++) rsc_clear_service_hostinfo(&r->hosts[i]);
    free(r->hosts);
    r->hosts = nullptr;
    r->numHosts = 0;
    vem_free_texts(&r->texts, r->numTexts);
    r->numTexts = 0;
}

// ---- Services ----

bool_t xdr_rsc_service_instance_info(XDR *xdrs, rsc_service_instance_info *r, vemHeader *) {
    if (xdrs == nullptr || r == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        clearInstanceInfo(r);
        return TRUE;
    }
    bool_t ok = xdr_int(xdrs, &r->word1) && xdr_int(xdrs, &r->word2) && xdr_string2(xdrs, &r->text1) &&
                xdr_string2(xdrs, &r->text2) && xdr_int(xdrs, &r->word3);
    return finish(xdrs, ok, r, clearInstanceInfo);
}

int xdrsize_rsc_service_instance_info(const rsc_service_instance_info *r) {
    return r == nullptr ? 0 : xdrsize_string2(r->text1) + xdrsize_string2(r->text2) + 12;
}

bool_t xdr_rsc_service_info(XDR *xdrs, rsc_service_info *r, vemHeader *hdr) {
    if (xdrs == nullptr || r == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        rsc_clear_serviceInfo(r);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) memset(r, 0, sizeof(*r));
    bool_t ok = xdr_arrayelement(xdrs, &r->context, hdr, elem<rsc_service_context, xdr_rsc_service_context>,
                                 nullptr) &&
                xdr_int(xdrs, &r->state) &&
                valueList<rsc_service_instance_info, xdr_rsc_service_instance_info>(xdrs, &r->numInstances,
                                                                                    &r->instances, hdr);
    if (ok && (xdrs->x_op == XDR_ENCODE || hdr->version >= 2))
        ok = xdr_arrayelement(xdrs, &r->policy, hdr, elem<rsc_service_policy, xdr_rsc_service_policy>,
                              nullptr) &&
             xdr_arrayelement(xdrs, &r->alloc, hdr, elem<rsc_service_alloc_info, xdr_rsc_service_alloc_info>,
                              nullptr) &&
             xdr_string2(xdrs, &r->text);
    return finish(xdrs, ok, r, rsc_clear_serviceInfo);
}

int xdrsize_rsc_service_info(const rsc_service_info *r) {
    if (r == nullptr) return 0;
    int size = 4 + xdrsize_rsc_service_context(&r->context) + 8 + 4 + xdrsize_rsc_service_policy(&r->policy) +
               4 + xdrsize_rsc_service_alloc_info(&r->alloc) + xdrsize_string2(r->text);
    for (int32_t i = 0; r->instances != nullptr && i < r->numInstances; i++)
        size += 4 + xdrsize_rsc_service_instance_info(&r->instances[i]);
    return size;
}

void rsc_clear_serviceInfo(rsc_service_info *r) {
    if (r == nullptr) return;
    rsc_clear_serviceContext(&r->context);
    rsc_clear_servicePolicy(&r->policy);
    rsc_clear_service_allocinfo(&r->alloc);
    freeText(&r->text);
    for (int32_t i = 0; r->instances != nullptr && i < r->numInstances; i++)
        clearInstanceInfo(&r->instances[i]);
    free(r->instances);
    r->instances = nullptr;
    r->numInstances = 0;
}

bool_t xdr_rsc_service_info_reply(XDR *xdrs, rsc_service_info_reply *r, vemHeader *hdr) {
    if (xdrs == nullptr || r == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        rsc_clear_serviceInfoReply(r);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) memset(r, 0, sizeof(*r));
    bool_t ok = valueList<rsc_service_info, xdr_rsc_service_info>(xdrs, &r->numServices, &r->services, hdr);
    if (!ok && xdrs->x_op == XDR_DECODE && r->services == nullptr) r->numServices = 0;
    return finish(xdrs, ok, r, rsc_clear_serviceInfoReply);
}

int xdrsize_rsc_service_info_reply(const rsc_service_info_reply *r) {
    if (r == nullptr) return 0;
    int size = 4;
    for (int32_t i = 0; r->services != nullptr && i < r->numServices; i++)
        size += 4 + xdrsize_rsc_service_info(&r->services[i]);
    return size;
}

void rsc_clear_serviceInfoReply(rsc_service_info_reply *r) {
    if (r == nullptr || r->services == nullptr) return;
    for (int32_t i = 0; i < r->numServices; i++) rsc_clear_serviceInfo(&r->services[i]);
    free(r->services);
    r->services = nullptr;
    r->numServices = 0;
}

// ---- Services, second form ----

bool_t xdr_rsc_service_instance_info2(XDR *xdrs, rsc_service_instance_info2 *r, vemHeader *) {
    if (xdrs == nullptr || r == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        clearInstanceInfo2(r);
        return TRUE;
    }
    bool_t ok = xdr_int(xdrs, &r->word1) && xdr_int(xdrs, &r->word2) && xdr_string2(xdrs, &r->text1) &&
                xdr_string2(xdrs, &r->text2) && xdr_string2(xdrs, &r->text3) && xdr_int(xdrs, &r->word3);
    return finish(xdrs, ok, r, clearInstanceInfo2);
}

int xdrsize_rsc_service_instance_info2(const rsc_service_instance_info2 *r) {
    return r == nullptr
               ? 0
               : xdrsize_string2(r->text1) + xdrsize_string2(r->text2) + xdrsize_string2(r->text3) + 12;
}

bool_t xdr_rsc_service_info2(XDR *xdrs, rsc_service_info2 *r, vemHeader *hdr) {
    if (xdrs == nullptr || r == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        rsc_clear_serviceInfo2(r);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) memset(r, 0, sizeof(*r));
    bool_t ok = ptrElem<rsc_service_context, xdr_rsc_service_context>(xdrs, &r->context, hdr) &&
                ptrElem<rsc_service_policy, xdr_rsc_service_policy>(xdrs, &r->policy, hdr) &&
                xdr_int(xdrs, &r->word1) &&
                ptrElem<rsc_service_alloc_info, xdr_rsc_service_alloc_info>(xdrs, &r->alloc, hdr) &&
                xdr_string2(xdrs, &r->text) &&
                ptrList<rsc_service_instance_info2, xdr_rsc_service_instance_info2>(xdrs, &r->numInstances,
                                                                                    &r->instances, hdr) &&
                xdr_int(xdrs, &r->word2) && xdr_int(xdrs, &r->numNumbers);
    if (ok && xdrs->x_op == XDR_DECODE && r->numNumbers != 0)
        ok = r->numNumbers > 0 && (r->numbers = allocArray<int32_t>(xdrs, r->numNumbers)) != nullptr;
    for (int32_t i = 0; ok && i < r->numNumbers; i++) ok = xdr_int(xdrs, &r->numbers[i]);
    if (!ok && xdrs->x_op == XDR_DECODE && r->numbers == nullptr) r->numNumbers = 0;
    return finish(xdrs, ok, r, rsc_clear_serviceInfo2);
}

int xdrsize_rsc_service_info2(const rsc_service_info2 *r) {
    if (r == nullptr) return 0;
    int size = 4 + xdrsize_rsc_service_context(r->context) + 4 + xdrsize_rsc_service_policy(r->policy) + 4 +
               4 + xdrsize_rsc_service_alloc_info(r->alloc) + xdrsize_string2(r->text) + 12 +
               4 * r->numNumbers;
    for (int32_t i = 0; r->instances != nullptr && i < r->numInstances; i++)
        size += 4 + xdrsize_rsc_service_instance_info2(r->instances[i]);
    return size;
}

void rsc_clear_serviceInfo2(rsc_service_info2 *r) {
    if (r == nullptr) return;
    rsc_free_serviceContext(r->context);
    r->context = nullptr;
    rsc_free_servicePolicy(r->policy);
    r->policy = nullptr;
    rsc_clear_service_allocinfo(r->alloc);
    free(r->alloc);
    r->alloc = nullptr;
    freeText(&r->text);
    for (int32_t i = 0; r->instances != nullptr && i < r->numInstances; i++) {
        if (r->instances[i] != nullptr) clearInstanceInfo2(r->instances[i]);
        free(r->instances[i]);
    }
    free(r->instances);
    r->instances = nullptr;
    r->numInstances = 0;
    free(r->numbers);
    r->numbers = nullptr;
    r->numNumbers = 0;
}

bool_t xdr_rsc_service_info2_reply(XDR *xdrs, rsc_service_info2_reply *r, vemHeader *hdr) {
    if (xdrs == nullptr || r == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        rsc_clear_serviceInfo2Reply(r);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) memset(r, 0, sizeof(*r));
    bool_t ok = xdr_int(xdrs, &r->numServices);
    if (ok && xdrs->x_op == XDR_DECODE && r->numServices != 0) {
        ok = r->numServices > 0 &&
             (r->services = allocArray<rsc_service_info2 *>(xdrs, r->numServices)) != nullptr;
        for (int32_t i = 0; ok && i < r->numServices; i++)
            ok = (r->services[i] = static_cast<rsc_service_info2 *>(calloc(1, sizeof(rsc_service_info2)))) !=
                 nullptr;
        if (r->services == nullptr) r->numServices = 0;
    }
    for (int32_t i = 0; ok && i < r->numServices; i++)
        ok = r->services[i] != nullptr &&
             xdr_arrayelement(xdrs, r->services[i], hdr, elem<rsc_service_info2, xdr_rsc_service_info2>,
                              nullptr);
    return finish(xdrs, ok, r, rsc_clear_serviceInfo2Reply);
}

int xdrsize_rsc_service_info2_reply(const rsc_service_info2_reply *r) {
    if (r == nullptr) return 0;
    int size = 4;
    for (int32_t i = 0; r->services != nullptr && i < r->numServices; i++)
        size += 4 + xdrsize_rsc_service_info2(r->services[i]);
    return size;
}

void rsc_clear_serviceInfo2Reply(rsc_service_info2_reply *r) {
    if (r == nullptr || r->services == nullptr) return;
    for (int32_t i = 0; i < r->numServices; i++) {
        rsc_clear_serviceInfo2(r->services[i]);
        free(r->services[i]);
    }
    free(r->services);
    r->services = nullptr;
    r->numServices = 0;
}

// ---- Instance control ----

bool_t xdr_rsc_service_instance_location(XDR *xdrs, rsc_service_instance_location *r, int32_t *mode,
                                         vemHeader *hdr) {
    if (xdrs == nullptr || r == nullptr || mode == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        rsc_clear_service_instance_location(r);
        return TRUE;
    }
    if (!xdr_int(xdrs, mode)) return FALSE;
    bool_t ok = TRUE;
    switch (*mode) {
        case 0:
            ok = xdr_string2(xdrs, &r->hostName) && xdr_int(xdrs, &r->flags);
            break;
        case 1:
        case 4:
            ok = xdr_string2(xdrs, &r->hostName) && xdr_string2(xdrs, &r->serviceName) &&
                 xdr_int(xdrs, &r->flags);
            break;
        case 2:
            ok = xdr_string2(xdrs, &r->serviceName);
            break;
        case 3:
            ok = xdr_string2(xdrs, &r->serviceName) && xdr_string2(xdrs, &r->instanceKey) &&
                 (hdr->version < 5 || xdr_int(xdrs, &r->flags));
            break;
        default:
            break;
    }
    return finish(xdrs, ok, r, rsc_clear_service_instance_location);
}

bool_t xdr_rsc_service_instance_location2(XDR *xdrs, rsc_service_instance_location *r, int32_t mode,
                                          vemHeader *) {
    if (xdrs == nullptr || r == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        rsc_clear_service_instance_location(r);
        return TRUE;
    }
    bool_t ok = TRUE;
    if (mode == 1)
        ok =
            xdr_string2(xdrs, &r->hostName) && xdr_string2(xdrs, &r->serviceName) && xdr_int(xdrs, &r->flags);
    else if (mode == 0 || mode == 2)
        ok = xdr_string2(xdrs, &r->serviceName) && xdr_string2(xdrs, &r->instanceKey) &&
             xdr_int(xdrs, &r->flags);
    return finish(xdrs, ok, r, rsc_clear_service_instance_location);
}

int xdrsize_rsc_service_instance_location(const rsc_service_instance_location *r, int32_t mode,
                                          const vemHeader *hdr) {
    if (r == nullptr) return 0;
    switch (mode) {
        case 0:
            return xdrsize_string2(r->hostName) + 8;
        case 1:
        case 4:
            return xdrsize_string2(r->hostName) + xdrsize_string2(r->serviceName) + 8;
        case 2:
            return xdrsize_string2(r->serviceName) + 4;
        case 3:
            return xdrsize_string2(r->serviceName) + xdrsize_string2(r->instanceKey) +
                   (hdr != nullptr && hdr->version < 5 ? 4 : 8);
        default:
            return 4;
    }
}

int xdrsize_rsc_service_instance_location2(const rsc_service_instance_location *r, int32_t mode) {
    if (r == nullptr || mode < 0 || mode > 2) return 0;
    if (mode == 1) return xdrsize_string2(r->hostName) + xdrsize_string2(r->serviceName) + 4;
    return xdrsize_string2(r->serviceName) + xdrsize_string2(r->instanceKey) + 4;
}

void rsc_clear_service_instance_location(rsc_service_instance_location *r) {
    if (r == nullptr) return;
    freeText(&r->hostName);
    freeText(&r->serviceName);
    freeText(&r->instanceKey);
    r->flags = 0;
}

bool_t xdr_rsc_service_instance_control_req(XDR *xdrs, rsc_service_instance_control_req *r, vemHeader *hdr) {
    if (xdrs == nullptr || r == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        rsc_clear_service_instance_control_req(r);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) r->locations = nullptr;
    bool_t ok = xdr_int(xdrs, &r->word) && xdr_int(xdrs, &r->numLocations) && xdr_int(xdrs, &r->mode);
    if (ok && xdrs->x_op == XDR_DECODE && r->numLocations != 0) {
        ok = r->numLocations > 0 &&
             (r->locations = allocArray<rsc_service_instance_location *>(xdrs, r->numLocations)) != nullptr;
        for (int32_t i = 0; ok && i < r->numLocations; i++)
            ok = (r->locations[i] = static_cast<rsc_service_instance_location *>(
                      calloc(1, sizeof(rsc_service_instance_location)))) != nullptr;
    }
    for (int32_t i = 0; ok && i < r->numLocations; i++)
        ok = r->locations[i] != nullptr &&
             xdr_rsc_service_instance_location2(xdrs, r->locations[i], r->mode, hdr);
    if (!ok && xdrs->x_op == XDR_DECODE && r->locations == nullptr) r->numLocations = 0;
    return finish(xdrs, ok, r, rsc_clear_service_instance_control_req);
}

int xdrsize_rsc_service_instance_control_req(const rsc_service_instance_control_req *r) {
    if (r == nullptr) return 0;
    int size = 12;
    for (int32_t i = 0; r->locations != nullptr && i < r->numLocations; i++)
        size += 4 + xdrsize_rsc_service_instance_location2(r->locations[i], r->mode);
    return size;
}

void rsc_clear_service_instance_control_req(rsc_service_instance_control_req *r) {
    if (r == nullptr) return;
    if (r->numLocations > 0 && r->locations != nullptr) {
        for (int32_t i = 0; i < r->numLocations; i++) {
            rsc_clear_service_instance_location(r->locations[i]);
            free(r->locations[i]);
        }
    }
    free(r->locations);
    r->locations = nullptr;
    r->numLocations = 0;
}

bool_t xdr_rsc_config_service_req(XDR *xdrs, rsc_config_service_req *r, vemHeader *) {
    if (xdrs == nullptr || r == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        rsc_clear_service_config_req(r);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) memset(r, 0, sizeof(*r));
    bool_t ok = xdr_string2(xdrs, &r->text) && xdr_int(xdrs, &r->word) &&
                xdr_vem_textlist(xdrs, &r->numValues, &r->values);
    return finish(xdrs, ok, r, rsc_clear_service_config_req);
}

int xdrsize_rsc_config_service_req(const rsc_config_service_req *r) {
    if (r == nullptr) return 0;
    return xdrsize_string2(r->text) + 8 + xdrsize_texts(r->values, r->numValues) +
           4 * (r->numValues > 0 ? r->numValues : 0);
}

void rsc_clear_service_config_req(rsc_config_service_req *r) {
    if (r == nullptr) return;
    vem_free_texts(&r->values, r->numValues);
    r->numValues = 0;
    freeText(&r->text);
}

// ---- Filter and notifications ----

bool_t xdr_rsc_service_filter(XDR *xdrs, rsc_service_filter *r, vemHeader *) {
    if (xdrs == nullptr || r == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        rsc_clear_filterForServiceInfo(r);
        return TRUE;
    }
    bool_t ok = xdr_int(xdrs, &r->word1) && xdr_string2(xdrs, &r->text1) && xdr_string2(xdrs, &r->text2) &&
                xdr_int(xdrs, &r->word2) && xdr_string2(xdrs, &r->text3) && xdr_string2(xdrs, &r->text4);
    return finish(xdrs, ok, r, rsc_clear_filterForServiceInfo);
}

int xdrsize_rsc_service_filter(const rsc_service_filter *r) {
    if (r == nullptr) return 0;
    return 8 + xdrsize_string2(r->text1) + xdrsize_string2(r->text2) + xdrsize_string2(r->text3) +
           xdrsize_string2(r->text4);
}

void rsc_clear_filterForServiceInfo(rsc_service_filter *r) {
    if (r == nullptr) return;
    freeText(&r->text1);
    freeText(&r->text2);
    freeText(&r->text3);
    freeText(&r->text4);
}

bool_t xdr_rsc_service_statechange(XDR *xdrs, rsc_service_statechange *r, vemHeader *) {
    if (xdrs == nullptr || r == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        rsc_clear_service_statchange(r);
        return TRUE;
    }
    bool_t ok = xdr_string2(xdrs, &r->text1) && xdr_int(xdrs, &r->word1) && xdr_int(xdrs, &r->word2) &&
                xdr_string2(xdrs, &r->text2);
    return finish(xdrs, ok, r, rsc_clear_service_statchange);
}

int xdrsize_rsc_service_statechange(const rsc_service_statechange *r) {
    return r == nullptr ? 0 : xdrsize_string2(r->text1) + xdrsize_string2(r->text2) + 8;
}

void rsc_clear_service_statchange(rsc_service_statechange *r) {
    if (r == nullptr) return;
    freeText(&r->text1);
    freeText(&r->text2);
}

bool_t xdr_rsc_service_instance_statechange(XDR *xdrs, rsc_service_instance_statechange *r, vemHeader *) {
    if (xdrs == nullptr || r == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        rsc_clear_service_instance_statechange(r);
        return TRUE;
    }
    bool_t ok = xdr_string2(xdrs, &r->text1) && xdr_int(xdrs, &r->word1) && xdr_string2(xdrs, &r->text2) &&
                xdr_int(xdrs, &r->word2) && xdr_int(xdrs, &r->word3) && xdr_string2(xdrs, &r->text3) &&
                xdr_string2(xdrs, &r->text4);
    return finish(xdrs, ok, r, rsc_clear_service_instance_statechange);
}

int xdrsize_rsc_service_instance_statechange(const rsc_service_instance_statechange *r) {
    if (r == nullptr) return 0;
    return xdrsize_string2(r->text1) + xdrsize_string2(r->text2) + xdrsize_string2(r->text3) +
           xdrsize_string2(r->text4) + 12;
}

void rsc_clear_service_instance_statechange(rsc_service_instance_statechange *r) {
    if (r == nullptr) return;
    freeText(&r->text1);
    freeText(&r->text2);
    freeText(&r->text3);
    freeText(&r->text4);
}

// ---- Names ----

const char *servicestate2str(int state) {
    return state < 0 || state > 7 ? "unknown state" : kServiceStates[state];
}

const char *servicestarttype2str(int type) {
    return type < 0 || type > 1 ? "unknown service start type" : kStartTypes[type];
}

const char *sinstancestate2str(int state) {
    return state < 0 || state > 8 ? "unknown state" : kInstanceStates[state];
}

const char *sinstanceop2str(int op, int past) {
    if (op < 0 || op > 2) return "unknown state";
    return (past & 0x1) ? kOpPastParticiples[op] : kOps[op];
}
