#include "grid/kernel/vem_cluster.h"

#include <cstdlib>
#include <cstring>

#include "grid/kernel/vem_errno.h"
#include "grid/kernel/vem_request.h"
#include "grid/kernel/vem_xdr.h"

namespace {

enum {
    kOpUname = 0,
    kOpHostGroups = 2,
    kOpClients = 12,
    kOpHalt = 22,
    kOpReboot = 24,
    kOpAllocations = 113,
    kOpVmstat = 115
};

// The reply body of a header-only request, undecoded; with its length in
// *len and the header in *hdr. Null on failure (the body may legitimately
// be null too: *len is then 0).
char *rawReply(vem_handle *h, int opcode, int *len) {
    char *body = nullptr;
    *len = vemRequest(h, opcode, nullptr, nullptr, 0, nullptr, nullptr, &body);
    return *len < 0 ? nullptr : body;
}

// Runs a decoder over a raw reply.
template <typename T>
T *decodeReply(vem_handle *h, int opcode, T *(*decode)(XDR *, int *, vemHeader *), int *count) {
    if (h == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return nullptr;
    }
    int len = 0;
    char *body = rawReply(h, opcode, &len);
    if (len < 0) return nullptr;
    vemHeader hdr;
    initheader(&hdr);
    XDR xdrs;
    xdrmem_create(&xdrs, body != nullptr ? body : const_cast<char *>(""), static_cast<u_int>(len),
                  XDR_DECODE);
    T *result = decode(&xdrs, count, &hdr);
    xdr_destroy(&xdrs);
    free(body);
    return result;
}

void clearConsumer(vem_consumer *c) {
    free(c->name);
    free(c->text);
    free(c->policy);
}

void clearClient(vem_client *c) {
    free(c->text1);
    free(c->text2);
    free(c->text3);
}

void clearGroup(vem_hostgroup *g) {
    free(g->name);
    free(g->text);
    vem_free_consumer(g->consumers, g->numConsumers);
}

int statusCall(vem_handle *h, int opcode) {
    if (h == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    return vemRequest(h, opcode, nullptr, nullptr, 0, nullptr, nullptr);
}

char *dump(vem_handle *h, int opcode) {
    if (h == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return nullptr;
    }
    int len = 0;
    return rawReply(h, opcode, &len);
}

}  // namespace

vemname *xdr_vemname_a(XDR *xdrs, vemHeader *hdr) {
    auto *n = static_cast<vemname *>(calloc(1, sizeof(vemname)));
    if (n == nullptr) return nullptr;
    if (xdr_string2(xdrs, &n->text1) && xdr_string2(xdrs, &n->text2) && xdr_float(xdrs, &n->value) &&
        (hdr->version < 4 || xdr_uint16_t(xdrs, &n->port)))
        return n;
    vem_free_uname(n);
    return nullptr;
}

vem_policy *xdr_policy_a(XDR *xdrs, vemHeader *) {
    auto *p = static_cast<vem_policy *>(calloc(1, sizeof(vem_policy)));
    if (p == nullptr) return nullptr;
    if (xdr_int(xdrs, &p->i1) && xdr_double(xdrs, &p->d1) && xdr_int(xdrs, &p->i2) && xdr_int(xdrs, &p->i3) &&
        xdr_int(xdrs, &p->i4) && xdr_double(xdrs, &p->d2) && xdr_int(xdrs, &p->i5) && xdr_int(xdrs, &p->i6) &&
        xdr_int(xdrs, &p->i7) && xdr_int(xdrs, &p->i8) && xdr_int(xdrs, &p->i9))
        return p;
    free(p);
    return nullptr;
}

vem_consumer *xdr_consumer_a(XDR *xdrs, int *count, vemHeader *hdr) {
    if (xdrs == nullptr || count == nullptr || xdrs->x_op != XDR_DECODE) return nullptr;
    int32_t n = 0;
    if (!xdr_int(xdrs, &n) || !vemCountFits(xdrs, n)) return nullptr;
    auto *arr = static_cast<vem_consumer *>(calloc(static_cast<size_t>(n) + 1, sizeof(vem_consumer)));
    if (arr == nullptr) return nullptr;
    for (int32_t i = 0; i < n; i++) {
        vem_consumer &c = arr[i];
        bool_t present = FALSE;
        bool ok = xdr_string2(xdrs, &c.name) && xdr_string2(xdrs, &c.text) && xdr_bool(xdrs, &present);
        if (ok && present) ok = (c.policy = xdr_policy_a(xdrs, hdr)) != nullptr;
        ok = ok && xdr_int(xdrs, &c.value);
        if (!ok) {
            vem_free_consumer(arr, i + 1);
            return nullptr;
        }
    }
    *count = n;
    return arr;
}

vem_hostgroup *xdr_hostgroup_a(XDR *xdrs, int *count, vemHeader *hdr) {
    if (xdrs == nullptr || count == nullptr) return nullptr;
    int32_t n = 0;
    if (!xdr_int(xdrs, &n) || !vemCountFits(xdrs, n)) return nullptr;
    auto *arr =
        static_cast<vem_hostgroup *>(calloc(static_cast<size_t>(n > 0 ? n : 1), sizeof(vem_hostgroup)));
    if (arr == nullptr) return nullptr;
    for (int32_t i = 0; i < n; i++) {
        vem_hostgroup &g = arr[i];
        // The group's consumer count travels once, in front of its
        // consumers: xdr_consumer_a reads it into the group.
        int consumers = 0;
        bool ok = xdr_string2(xdrs, &g.name) && xdr_string2(xdrs, &g.text) && xdr_int(xdrs, &g.value) &&
                  (g.consumers = xdr_consumer_a(xdrs, &consumers, hdr)) != nullptr;
        g.numConsumers = consumers;
        if (!ok) {
            vem_free_hostgroup(arr, i + 1);
            return nullptr;
        }
    }
    *count = n;
    return arr;
}

vem_client *xdr_clients_a(XDR *xdrs, int *count, vemHeader *) {
    if (count == nullptr) return nullptr;
    *count = -1;
    int32_t n = 0;
    if (xdrs == nullptr || !xdr_int(xdrs, &n)) return nullptr;
    if (n == 0) {
        *count = 0;
        return nullptr;
    }
    if (!vemCountFits(xdrs, n)) return nullptr;
    auto *arr = static_cast<vem_client *>(calloc(static_cast<size_t>(n), sizeof(vem_client)));
    if (arr == nullptr) return nullptr;
    for (int32_t i = 0; i < n; i++) {
        vem_client &c = arr[i];
        if (!(xdr_string2(xdrs, &c.text1) && xdr_string2(xdrs, &c.text2) && xdr_int(xdrs, &c.v1) &&
              xdr_int(xdrs, &c.v2) && xdr_int(xdrs, &c.v3) && xdr_string2(xdrs, &c.text3) &&
              xdr_int(xdrs, &c.v4))) {
            vem_free_clients(arr, i + 1);
            return nullptr;
        }
    }
    *count = n;
    return arr;
}

vemname *vem_uname(vem_handle *h) {
    if (h == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return nullptr;
    }
    int len = 0;
    char *body = nullptr;
    vemHeader hdr;
    initheader(&hdr);
    // The decoder needs the reply's version: ask the request core for it.
    len = vemRequest(h, kOpUname, nullptr, nullptr, 0, nullptr, nullptr, &body, &hdr);
    if (len < 0) return nullptr;
    XDR xdrs;
    xdrmem_create(&xdrs, body != nullptr ? body : const_cast<char *>(""), static_cast<u_int>(len),
                  XDR_DECODE);
    vemname *n = xdr_vemname_a(&xdrs, &hdr);
    xdr_destroy(&xdrs);
    free(body);
    return n;
}

int vem_halt(vem_handle *h) { return statusCall(h, kOpHalt); }
int vem_reboot(vem_handle *h) { return statusCall(h, kOpReboot); }
char *vem_trees(vem_handle *h) { return dump(h, kOpHostGroups); }
char *vem_allocations(vem_handle *h) { return dump(h, kOpAllocations); }
char *vem_vmstat(vem_handle *h) { return dump(h, kOpVmstat); }

vem_hostgroup *vem_hostgroups(vem_handle *h, int *count) {
    if (count == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return nullptr;
    }
    return decodeReply(h, kOpHostGroups, xdr_hostgroup_a, count);
}

vem_client *vem_clients(vem_handle *h, int *count) {
    if (count == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return nullptr;
    }
    return decodeReply(h, kOpClients, xdr_clients_a, count);
}

void vem_free_uname(vemname *name) {
    if (name == nullptr) return;
    free(name->text1);
    free(name->text2);
    free(name);
}

void vem_free_hostgroup(vem_hostgroup *groups, int count) {
    if (groups == nullptr) return;
    for (int i = 0; i < count; i++) clearGroup(&groups[i]);
    free(groups);
}

void vem_free_consumer(vem_consumer *consumers, int count) {
    if (consumers == nullptr) return;
    for (int i = 0; i < count; i++) clearConsumer(&consumers[i]);
    free(consumers);
}

void free_policy(vem_policy *policy) { free(policy); }

void vem_free_clients(vem_client *clients, int count) {
    if (clients == nullptr) return;
    for (int i = 0; i < count; i++) clearClient(&clients[i]);
    free(clients);
}

void vem_free_containerId(char *id) { free(id); }
