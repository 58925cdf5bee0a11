#include "grid/kernel/vem_user_ops.h"

#include <cstdlib>
#include <cstring>

#include "grid/kernel/vem_errno.h"
#include "grid/kernel/vem_exchange.h"
#include "grid/kernel/vem_xdr.h"

namespace {

enum {
    kOpUserAdd = 76,
    kOpUserModify = 78,
    kOpUserDel = 80,
    kOpUserList = 82,
    kOpRoles4User = 84,
    kOpUsers4Role = 86,
    kOpAddRoleUser = 88,
    kOpDelRoleUser = 90
};

template <typename T, bool_t (*Codec)(XDR *, T *, vemHeader *)>
bool_t bodyOf(XDR *xdrs, void *body, vemHeader *hdr) {
    return Codec(xdrs, static_cast<T *>(body), hdr);
}

bool_t textBody(XDR *xdrs, void *body, vemHeader *) { return xdr_string2(xdrs, static_cast<char **>(body)); }
bool_t roleElem(XDR *xdrs, void *elem, vemHeader *hdr) {
    return xdr_vem_role(xdrs, static_cast<vem_role *>(elem), hdr);
}
bool_t userElem(XDR *xdrs, void *elem, vemHeader *hdr) {
    return xdr_vem_user(xdrs, static_cast<vem_user *>(elem), hdr);
}

struct Grant {
    char *user;
    int32_t option;
    vem_role role;
};

bool_t grantBody(XDR *xdrs, void *body, vemHeader *hdr) {
    auto *g = static_cast<Grant *>(body);
    return xdr_string2(xdrs, &g->user) && xdr_int(xdrs, &g->option) && xdr_vem_role(xdrs, &g->role, hdr);
}

void freeSecret(char **text) {
    if (*text != nullptr) explicit_bzero(*text, strlen(*text));
    free(*text);
    *text = nullptr;
}

void freeText(char **text) {
    free(*text);
    *text = nullptr;
}

int changeUser(vem_handle *h, vem_user *u, int opcode) {
    if (h == nullptr || u == nullptr || u->name == nullptr || u->name[0] == '\0' ||
        (opcode == kOpUserAdd && (u->password == nullptr || u->password[0] == '\0'))) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    VemReply reply;
    return vemExchange(h, opcode, opcode + 1, u, bodyOf<vem_user, xdr_vem_user>, xdrsize_vem_user(u), 0,
                       &reply);
}

// Decodes a count, then count entries into a zeroed array; false with error
// 3 (or 2), nothing kept.
template <typename T>
bool decodeList(VemReply *reply, int32_t *count, T **arr, bool (*entry)(XDR *, T *, vemHeader *),
                void (*clear)(T *)) {
    *count = 0;
    *arr = nullptr;
    int err = VEME_XDR;
    bool ok = vemDecodeReply(reply, [&](XDR *x, vemHeader *hdr) {
        int32_t n = 0;
        if (!xdr_int(x, &n) || n < 0 || !vemCountFits(x, n)) return false;
        if (n == 0) return true;
        T *a = static_cast<T *>(calloc(static_cast<size_t>(n), sizeof(T)));
        if (a == nullptr) {
            err = VEME_NO_MEM;
            return false;
        }
        for (int32_t i = 0; i < n; i++) {
            if (!entry(x, &a[i], hdr)) {
                // Entry i too: it may have decoded before its framing failed.
                for (int32_t j = 0; j <= i; j++) clear(&a[j]);
                free(a);
                return false;
            }
        }
        *count = n;
        *arr = a;
        return true;
    });
    if (!ok) vemerrno = err;
    return ok;
}

bool roleEntry(XDR *xdrs, vem_role *r, vemHeader *hdr) {
    return xdr_arrayelement(xdrs, r, hdr, roleElem, nullptr) != FALSE;
}
bool nameEntry(XDR *xdrs, char **name, vemHeader *) { return xdr_string2(xdrs, name) != FALSE; }
void clearName(char **name) { freeText(name); }

}  // namespace

bool_t xdr_vem_user(XDR *xdrs, vem_user *u, vemHeader *hdr) {
    if (xdrs == nullptr || u == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        vem_clear_user(u);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) memset(u, 0, sizeof(*u));
    int version = hdr != nullptr ? hdr->version : VEM_HEADER_VERSION;
    bool_t ok = xdr_string2(xdrs, &u->name) && xdr_string2(xdrs, &u->password) &&
                xdr_string2(xdrs, &u->info1) && xdr_string2(xdrs, &u->info2) &&
                xdr_string2(xdrs, &u->info3) && (version < 6 || xdr_int(xdrs, &u->infoValue));
    if (!ok && xdrs->x_op == XDR_DECODE) vem_clear_user(u);
    return ok;
}

bool_t xdr_vem_userinfo_reply(XDR *xdrs, vem_userinfo_reply *r, vemHeader *hdr) {
    if (xdrs == nullptr || r == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        vem_clear_userInfoReply(r);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) memset(r, 0, sizeof(*r));
    bool_t ok = xdr_int(xdrs, &r->count);
    if (ok && xdrs->x_op == XDR_DECODE) {
        if (r->count < 0 || !vemCountFits(xdrs, r->count)) {
            ok = FALSE;
        } else if (r->count > 0) {
            r->users = static_cast<vem_user *>(calloc(static_cast<size_t>(r->count), sizeof(vem_user)));
            ok = r->users != nullptr;
        }
        if (!ok) r->count = 0;
    }
    if (ok && r->count > 0 && r->users == nullptr) ok = FALSE;
    for (int32_t i = 0; ok && i < r->count; i++)
        ok = xdr_arrayelement(xdrs, &r->users[i], hdr, userElem, nullptr);
    if (!ok && xdrs->x_op == XDR_DECODE) vem_clear_userInfoReply(r);
    return ok;
}

bool_t xdr_vem_role(XDR *xdrs, vem_role *r, vemHeader *) {
    if (xdrs == nullptr || r == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        vem_clear_role(r);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) memset(r, 0, sizeof(*r));
    if (xdr_int(xdrs, &r->kind) && xdr_string2(xdrs, &r->name)) return TRUE;
    if (xdrs->x_op == XDR_DECODE) vem_clear_role(r);
    return FALSE;
}

bool_t xdr_vem_rolelist_reply(XDR *, void *, vemHeader *) { return FALSE; }
bool_t xdr_vem_userlist_reply(XDR *, void *, vemHeader *) { return FALSE; }

int xdrsize_vem_user(const vem_user *u) {
    if (u == nullptr) return 0;
    return xdrsize_string2(u->name) + xdrsize_string2(u->password) + xdrsize_string2(u->info1) +
           xdrsize_string2(u->info2) + xdrsize_string2(u->info3) + 4;
}

int xdrsize_vem_userinfo_reply(const vem_userinfo_reply *r) {
    if (r == nullptr) return 0;
    int size = 4;
    for (int32_t i = 0; r->users != nullptr && i < r->count; i++) size += xdrsize_vem_user(&r->users[i]) + 4;
    return size;
}

int xdrsize_vem_role(const vem_role *r) { return r == nullptr ? 0 : 4 + xdrsize_string2(r->name); }

int xdrsize_vem_rolelist_reply(const vem_role *roles, int count) {
    if (roles == nullptr) return 0;
    int size = 4;
    for (int i = 0; i < count; i++) size += xdrsize_vem_role(&roles[i]) + 4;
    return size;
}

int xdrsize_vem_userlist_reply(const void *) { return 0; }

void vem_clear_user(vem_user *u) {
    if (u == nullptr) return;
    freeText(&u->name);
    freeSecret(&u->password);
    freeText(&u->info1);
    freeText(&u->info2);
    freeText(&u->info3);
}

void vem_clear_userInfoReply(vem_userinfo_reply *r) {
    if (r == nullptr) return;
    for (int32_t i = 0; r->users != nullptr && i < r->count; i++) vem_clear_user(&r->users[i]);
    free(r->users);
    r->users = nullptr;
    r->count = 0;
}

void vem_clear_role(vem_role *r) {
    if (r == nullptr) return;
    r->kind = 0;
    freeText(&r->name);
}

void vem_free_user_array(char ***names, int count) {
    if (names == nullptr || *names == nullptr || count == 0) return;
    vem_free_texts(names, count);
}

void vem_free_role_array(vem_role **roles, int count) {
    if (roles == nullptr || *roles == nullptr || count == 0) return;
    for (int i = 0; i < count; i++) vem_clear_role(&(*roles)[i]);
    free(*roles);
    *roles = nullptr;
}

int vem_useradd(vem_handle *h, vem_user *u) { return changeUser(h, u, kOpUserAdd); }
int vem_usermodify(vem_handle *h, vem_user *u) { return changeUser(h, u, kOpUserModify); }

int vem_userdel(vem_handle *h, const char *name) {
    if (h == nullptr || name == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    char *body = const_cast<char *>(name);
    VemReply reply;
    return vemExchange(h, kOpUserDel, kOpUserDel + 1, &body, textBody, xdrsize_string2(name), 0, &reply);
}

int vem_userlist(vem_handle *h, vem_user **users) {
    if (h == nullptr || users == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    *users = nullptr;
    VemReply reply;
    if (vemExchange(h, kOpUserList, kOpUserList + 1, nullptr, nullptr, 0, VEME_NO_CLUSTER, &reply) != 0)
        return -1;
    vem_userinfo_reply out = {};
    if (!vemDecodeReply(
            &reply, [&](XDR *x, vemHeader *hdr) { return xdr_vem_userinfo_reply(x, &out, hdr) != FALSE; })) {
        vemerrno = VEME_XDR;
        return -1;
    }
    *users = out.users;
    return out.count;
}

int vem_getroles4user(vem_handle *h, const char *user, vem_role **roles) {
    if (h == nullptr || user == nullptr || roles == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    *roles = nullptr;
    char *body = const_cast<char *>(user);
    VemReply reply;
    if (vemExchange(h, kOpRoles4User, kOpRoles4User + 1, &body, textBody, xdrsize_string2(user),
                    VEME_NO_CLUSTER, &reply) != 0)
        return -1;
    int32_t count = 0;
    if (!decodeList<vem_role>(&reply, &count, roles, roleEntry, vem_clear_role)) return -1;
    return count;
}

int vem_getusers4role(vem_handle *h, int32_t kind, const char *role, char ***users) {
    if (h == nullptr || users == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    *users = nullptr;
    vem_role body = {kind, const_cast<char *>(role)};
    VemReply reply;
    if (vemExchange(h, kOpUsers4Role, kOpUsers4Role + 1, &body, bodyOf<vem_role, xdr_vem_role>,
                    xdrsize_vem_role(&body), VEME_NO_CLUSTER, &reply) != 0)
        return -1;
    int32_t count = 0;
    if (!decodeList<char *>(&reply, &count, users, nameEntry, clearName)) return -1;
    return count;
}

int vem_adddelroleuser(vem_handle *h, int32_t kind, const char *role, int32_t option, const char *user,
                       int add) {
    if (h == nullptr || user == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    int opcode = add ? kOpAddRoleUser : kOpDelRoleUser;
    Grant body = {const_cast<char *>(user), option, {kind, const_cast<char *>(role)}};
    VemReply reply;
    return vemExchange(h, opcode, opcode + 1, &body, grantBody,
                       xdrsize_string2(user) + xdrsize_vem_role(&body.role) + 4, VEME_NO_CLUSTER, &reply);
}

int vem_addroleuser(vem_handle *h, int32_t kind, const char *role, int32_t option, const char *user) {
    return vem_adddelroleuser(h, kind, role, option, user, 1);
}

int vem_delroleuser(vem_handle *h, int32_t kind, const char *role, int32_t option, const char *user) {
    return vem_adddelroleuser(h, kind, role, option, user, 0);
}
