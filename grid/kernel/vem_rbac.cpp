#include "grid/kernel/vem_rbac.h"

#include <cstdlib>
#include <cstring>

#include "grid/kernel/vem_errno.h"
#include "grid/kernel/vem_exchange.h"
#include "grid/kernel/vem_xdr.h"

namespace {

enum {
    kOpPermissions = 130,
    kOpIsAllowed = 132,
    kOpRoleAdd = 134,
    kOpRoleModify = 136,
    kOpRoleDel = 138,
    kOpRoles = 140,
    kOpRoles4User = 142,
    kOpUsers4Role = 144,
    kOpAssign = 146,
    kOpUnassign = 148
};

template <typename T, bool_t (*Codec)(XDR *, T *, vemHeader *)>
bool_t bodyOf(XDR *xdrs, void *body, vemHeader *hdr) {
    return Codec(xdrs, static_cast<T *>(body), hdr);
}

bool_t permElem(XDR *xdrs, void *elem, vemHeader *hdr) {
    return xdr_vem_permission(xdrs, static_cast<vem_permission *>(elem), hdr);
}
bool_t roleElem(XDR *xdrs, void *elem, vemHeader *hdr) {
    return xdr_vem_rbac_role(xdrs, static_cast<vem_rbac_role *>(elem), hdr);
}
bool_t textBody(XDR *xdrs, void *body, vemHeader *) { return xdr_string2(xdrs, static_cast<char **>(body)); }

void freeText(char **text) {
    free(*text);
    *text = nullptr;
}

// A counted array of framed records: decoding allocates count zeroed
// records; a failure releases what was decoded and leaves count 0.
template <typename T>
bool_t codeFramed(XDR *xdrs, int32_t *count, T **arr, vemHeader *hdr, vemBodyCodec elem, void (*clear)(T *)) {
    if (!xdr_int(xdrs, count)) return FALSE;
    if (xdrs->x_op == XDR_DECODE) {
        *arr = nullptr;
        if (*count < 0 || !vemCountFits(xdrs, *count)) {
            *count = 0;
            return FALSE;
        }
        if (*count > 0 &&
            (*arr = static_cast<T *>(calloc(static_cast<size_t>(*count), sizeof(T)))) == nullptr) {
            *count = 0;
            return FALSE;
        }
    } else if (*count > 0 && *arr == nullptr) {
        return FALSE;
    }
    for (int32_t i = 0; i < *count; i++) {
        if (!xdr_arrayelement(xdrs, &(*arr)[i], hdr, elem, nullptr)) {
            if (xdrs->x_op == XDR_DECODE) {
                for (int32_t j = 0; j < *count; j++) clear(&(*arr)[j]);
                free(*arr);
                *arr = nullptr;
                *count = 0;
            }
            return FALSE;
        }
    }
    return TRUE;
}

struct Check {
    vem_rbacreq *req;
    char *first;
    char *second;
};

bool_t checkBody(XDR *xdrs, void *body, vemHeader *hdr) {
    auto *c = static_cast<Check *>(body);
    return xdr_vem_rbacreq(xdrs, c->req, hdr) && xdr_string2(xdrs, &c->first) &&
           xdr_string2(xdrs, &c->second);
}

struct Assign {
    vem_rbacreq *req;
    vem_userlist_t *users;
    int32_t option;
};

bool_t assignBody(XDR *xdrs, void *body, vemHeader *hdr) {
    auto *a = static_cast<Assign *>(body);
    return xdr_vem_rbacreq(xdrs, a->req, hdr) && xdr_vem_userlist_t(xdrs, a->users, hdr) &&
           xdr_int(xdrs, &a->option);
}

// A reply decoded into a record; false with error 3.
template <typename T>
bool decodeInto(VemReply *reply, T *out, bool_t (*codec)(XDR *, T *, vemHeader *)) {
    if (vemDecodeReply(reply, [&](XDR *x, vemHeader *hdr) { return codec(x, out, hdr) != FALSE; }))
        return true;
    vemerrno = VEME_XDR;
    return false;
}

}  // namespace

bool_t xdr_vem_rbacreq(XDR *xdrs, vem_rbacreq *r, vemHeader *) {
    if (xdrs == nullptr || r == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        vem_clear_rbacreq(r);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) memset(r, 0, sizeof(*r));
    if (xdr_string2(xdrs, &r->primary) && xdr_string2(xdrs, &r->secondary)) return TRUE;
    if (xdrs->x_op == XDR_DECODE) vem_clear_rbacreq(r);
    return FALSE;
}

bool_t xdr_vem_permission(XDR *xdrs, vem_permission *p, vemHeader *) {
    if (xdrs == nullptr || p == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        vem_clear_permission(p);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) memset(p, 0, sizeof(*p));
    if (xdr_int(xdrs, &p->code) && xdr_string2(xdrs, &p->textB) && xdr_string2(xdrs, &p->textA) &&
        xdr_string2(xdrs, &p->textC))
        return TRUE;
    if (xdrs->x_op == XDR_DECODE) vem_clear_permission(p);
    return FALSE;
}

bool_t xdr_vem_rbac_role(XDR *xdrs, vem_rbac_role *r, vemHeader *hdr) {
    if (xdrs == nullptr || r == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        vem_clear_rbac_role(r);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) memset(r, 0, sizeof(*r));
    bool_t ok = xdr_string2(xdrs, &r->name) && xdr_string2(xdrs, &r->text) &&
                codeFramed(xdrs, &r->count, &r->permissions, hdr, permElem, vem_clear_permission);
    if (!ok && xdrs->x_op == XDR_DECODE) vem_clear_rbac_role(r);
    return ok;
}

bool_t xdr_vem_permissioninfo_reply(XDR *xdrs, vem_permissioninfo_reply *r, vemHeader *hdr) {
    if (xdrs == nullptr || r == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        vem_clear_permissionInfoReply(r);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) memset(r, 0, sizeof(*r));
    return codeFramed(xdrs, &r->count, &r->permissions, hdr, permElem, vem_clear_permission);
}

bool_t xdr_vem_rbacroleinfo_reply(XDR *xdrs, vem_rbacroleinfo_reply *r, vemHeader *hdr) {
    if (xdrs == nullptr || r == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        vem_clear_rbacroleInfoReply(r);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) memset(r, 0, sizeof(*r));
    return codeFramed(xdrs, &r->count, &r->roles, hdr, roleElem, vem_clear_rbac_role);
}

bool_t xdr_vem_userlist_t(XDR *xdrs, vem_userlist_t *l, vemHeader *) {
    if (xdrs == nullptr || l == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        vem_clear_userlist(l);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) l->names = nullptr;
    if (!xdr_int(xdrs, &l->count)) return FALSE;
    if (xdrs->x_op == XDR_ENCODE && l->count > 0 && l->names == nullptr) return FALSE;
    if (xdr_vem_texts(xdrs, l->count, &l->names)) return TRUE;
    if (xdrs->x_op == XDR_DECODE) l->count = 0;
    return FALSE;
}

int xdrsize_vem_rbacreq(const vem_rbacreq *r) {
    return r == nullptr ? 0 : xdrsize_string2(r->primary) + xdrsize_string2(r->secondary);
}

int xdrsize_vem_permission(const vem_permission *p) {
    if (p == nullptr) return 0;
    return xdrsize_string2(p->textA) + xdrsize_string2(p->textB) + xdrsize_string2(p->textC) + 4;
}

int xdrsize_vem_rbac_role(const vem_rbac_role *r) {
    if (r == nullptr) return 0;
    int size = 4 + xdrsize_string2(r->name) + xdrsize_string2(r->text);
    for (int32_t i = 0; r->permissions != nullptr && i < r->count; i++)
        size += xdrsize_vem_permission(&r->permissions[i]) + 4;
    return size;
}

int xdrsize_vem_permissioninfo_reply(const vem_permissioninfo_reply *r) {
    if (r == nullptr) return 0;
    int size = 4;
    for (int32_t i = 0; r->permissions != nullptr && i < r->count; i++)
        size += xdrsize_vem_permission(&r->permissions[i]) + 4;
    return size;
}

int xdrsize_vem_rbacroleinfo_reply(const vem_rbacroleinfo_reply *r) {
    if (r == nullptr) return 0;
    int size = 4;
    for (int32_t i = 0; r->roles != nullptr && i < r->count; i++)
        size += xdrsize_vem_rbac_role(&r->roles[i]) + 4;
    return size;
}

int xdrsize_vem_userlist_t(const vem_userlist_t *l) {
    return l == nullptr ? 0 : 4 + xdrsize_texts(l->names, l->count);
}

void vem_clear_rbacreq(vem_rbacreq *r) {
    if (r == nullptr) return;
    freeText(&r->primary);
    freeText(&r->secondary);
}

void vem_clear_permission(vem_permission *p) {
    if (p == nullptr) return;
    p->code = 0;
    freeText(&p->textA);
    freeText(&p->textB);
    freeText(&p->textC);
}

void vem_clear_rbac_role(vem_rbac_role *r) {
    if (r == nullptr) return;
    for (int32_t i = 0; r->permissions != nullptr && i < r->count; i++)
        vem_clear_permission(&r->permissions[i]);
    free(r->permissions);
    r->permissions = nullptr;
    freeText(&r->name);
    freeText(&r->text);
    r->count = 0;
}

void vem_clear_permissionInfoReply(vem_permissioninfo_reply *r) {
    if (r == nullptr) return;
    for (int32_t i = 0; r->permissions != nullptr && i < r->count; i++)
        vem_clear_permission(&r->permissions[i]);
    free(r->permissions);
    r->permissions = nullptr;
    r->count = 0;
}

void vem_clear_rbacroleInfoReply(vem_rbacroleinfo_reply *r) {
    if (r == nullptr) return;
    for (int32_t i = 0; r->roles != nullptr && i < r->count; i++) vem_clear_rbac_role(&r->roles[i]);
    free(r->roles);
    r->roles = nullptr;
    r->count = 0;
}

void vem_clear_userlist(vem_userlist_t *l) {
    if (l == nullptr) return;
    vem_free_texts(&l->names, l->count);
    l->count = 0;
}

int vem_isallowed(vem_handle *h, vem_rbacreq *req, const char *first, const char *second) {
    if (h == nullptr || req == nullptr || req->primary == nullptr || first == nullptr || second == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    Check body = {req, const_cast<char *>(first), const_cast<char *>(second)};
    VemReply reply;
    if (vemExchange(h, kOpIsAllowed, kOpIsAllowed + 1, &body, checkBody,
                    xdrsize_vem_rbacreq(req) + xdrsize_string2(first) + xdrsize_string2(second),
                    VEME_NO_CLUSTER, &reply) != 0)
        return -1;
    int32_t value = 0;
    if (!vemDecodeReply(&reply, [&](XDR *x, vemHeader *) { return xdr_int(x, &value) != FALSE; })) {
        vemerrno = VEME_XDR;
        return -1;
    }
    vemerrno = 0;
    return value;
}

int vem_getpermissions(vem_handle *h, vem_rbacreq *req, vem_permission **perms) {
    if (h == nullptr || perms == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    *perms = nullptr;
    if (req == nullptr) {
        // Nothing to encode behind the header.
        vemerrno = VEME_XDR;
        return -1;
    }
    VemReply reply;
    if (vemExchange(h, kOpPermissions, kOpPermissions + 1, req, bodyOf<vem_rbacreq, xdr_vem_rbacreq>,
                    xdrsize_vem_rbacreq(req), VEME_NO_CLUSTER, &reply) != 0)
        return -1;
    vem_permissioninfo_reply out = {};
    if (!decodeInto(&reply, &out, xdr_vem_permissioninfo_reply)) return -1;
    *perms = out.permissions;
    return out.count;
}

int vem_roleaddmodify(vem_handle *h, vem_rbac_role *role, int add) {
    if (h == nullptr || role == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    int opcode = add ? kOpRoleAdd : kOpRoleModify;
    VemReply reply;
    if (vemExchange(h, opcode, opcode + 1, role, bodyOf<vem_rbac_role, xdr_vem_rbac_role>,
                    xdrsize_vem_rbac_role(role), VEME_NO_CLUSTER, &reply) != 0)
        return -1;
    vemerrno = 0;
    return 0;
}

int vem_roleadd(vem_handle *h, vem_rbac_role *role) { return vem_roleaddmodify(h, role, 1); }
int vem_rolemodify(vem_handle *h, vem_rbac_role *role) { return vem_roleaddmodify(h, role, 0); }

int vem_roledel(vem_handle *h, const char *name) {
    if (h == nullptr || name == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    char *body = const_cast<char *>(name);
    VemReply reply;
    if (vemExchange(h, kOpRoleDel, kOpRoleDel + 1, &body, textBody, xdrsize_string2(name), VEME_NO_CLUSTER,
                    &reply) != 0)
        return -1;
    vemerrno = 0;
    return 0;
}

int vem_getrbacrolesinfo(vem_handle *h, vem_rbacreq *req, vem_rbac_role **roles, int user) {
    if (h == nullptr || roles == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    *roles = nullptr;
    int opcode = user ? kOpRoles4User : kOpRoles;
    VemReply reply;
    if (vemExchange(h, opcode, opcode + 1, req,
                    req != nullptr ? bodyOf<vem_rbacreq, xdr_vem_rbacreq> : nullptr, xdrsize_vem_rbacreq(req),
                    VEME_NO_CLUSTER, &reply) != 0)
        return -1;
    vem_rbacroleinfo_reply out = {};
    if (!decodeInto(&reply, &out, xdr_vem_rbacroleinfo_reply)) return -1;
    *roles = out.roles;
    return out.count;
}

int vem_getrbacroles(vem_handle *h, vem_rbacreq *req, vem_rbac_role **roles) {
    return vem_getrbacrolesinfo(h, req, roles, 0);
}

int vem_getrbacroles4user(vem_handle *h, vem_rbacreq *req, vem_rbac_role **roles) {
    return vem_getrbacrolesinfo(h, req, roles, 1);
}

int vem_getusers4rbacrole(vem_handle *h, vem_rbacreq *req, char ***names) {
    if (h == nullptr || req == nullptr || req->primary == nullptr || names == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    *names = nullptr;
    VemReply reply;
    if (vemExchange(h, kOpUsers4Role, kOpUsers4Role + 1, req, bodyOf<vem_rbacreq, xdr_vem_rbacreq>,
                    xdrsize_vem_rbacreq(req), VEME_NO_CLUSTER, &reply) != 0)
        return -1;
    vem_userlist_t out = {};
    if (!decodeInto(&reply, &out, xdr_vem_userlist_t)) return -1;
    *names = out.names;
    return out.count;
}

int vem_adddelrbacroleuser(vem_handle *h, vem_rbacreq *req, vem_userlist_t *users, int assign,
                           int32_t option) {
    if (h == nullptr || req == nullptr || req->primary == nullptr || users == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    int opcode = assign ? kOpAssign : kOpUnassign;
    Assign body = {req, users, option};
    VemReply reply;
    if (vemExchange(h, opcode, opcode + 1, &body, assignBody,
                    xdrsize_vem_rbacreq(req) + xdrsize_vem_userlist_t(users) + 4, VEME_NO_CLUSTER,
                    &reply) != 0)
        return -1;
    vemerrno = 0;
    return 0;
}

int vem_assignusers2rbacrole(vem_handle *h, vem_rbacreq *req, vem_userlist_t *users, int32_t option) {
    return vem_adddelrbacroleuser(h, req, users, 1, option);
}

int vem_unassignusers4rbacrole(vem_handle *h, vem_rbacreq *req, vem_userlist_t *users, int32_t option) {
    return vem_adddelrbacroleuser(h, req, users, 0, option);
}
