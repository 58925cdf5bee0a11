// Access-control roles: whether something is allowed, permissions, roles
// with their permissions (create, change, delete, list all or a user's), a
// role's users, and assigning or unassigning users.
#pragma once

#include <cstdint>

#include <rpc/xdr.h>

#include "grid/kernel/vem_handle.h"
#include "grid/kernel/vem_header.h"

struct vem_rbacreq {
    char *primary;
    char *secondary;  // may be absent
};

// On the wire textB travels before textA.
struct vem_permission {
    int32_t code;
    char *textA;
    char *textB;
    char *textC;
};

struct vem_rbac_role {
    char *name;
    char *text;
    int32_t count;
    vem_permission *permissions;
};

struct vem_permissioninfo_reply {
    int32_t count;
    vem_permission *permissions;
};

struct vem_rbacroleinfo_reply {
    int32_t count;
    vem_rbac_role *roles;
};

struct vem_userlist_t {
    int32_t count;
    char **names;
};

// Every call: -1 with error 1, 2, 3, the reply's status, or 25 when the
// exchange failed; a half-decoded list is released and the slot stays empty.
// vem_isallowed, the role changes and the assignments set the error number
// to 0 on success; the list calls leave it as it was.

// 132/133: the reply's value.
int vem_isallowed(vem_handle *h, vem_rbacreq *req, const char *first, const char *second);
// 130/131: the number of permissions, the array in *perms (null for none).
// Without a request nothing encodes: error 3.
int vem_getpermissions(vem_handle *h, vem_rbacreq *req, vem_permission **perms);
// 134/135 (add flag set) or 136/137.
int vem_roleaddmodify(vem_handle *h, vem_rbac_role *role, int add);
int vem_roleadd(vem_handle *h, vem_rbac_role *role);
int vem_rolemodify(vem_handle *h, vem_rbac_role *role);
// 138/139.
int vem_roledel(vem_handle *h, const char *name);
// 140/141, or 142/143 with the user flag: the number of roles, the array in
// *roles; the request may be absent (a bare header goes).
int vem_getrbacrolesinfo(vem_handle *h, vem_rbacreq *req, vem_rbac_role **roles, int user);
int vem_getrbacroles(vem_handle *h, vem_rbacreq *req, vem_rbac_role **roles);
int vem_getrbacroles4user(vem_handle *h, vem_rbacreq *req, vem_rbac_role **roles);
// 144/145: the number of names, the array in *names.
int vem_getusers4rbacrole(vem_handle *h, vem_rbacreq *req, char ***names);
// 146/147 (assign flag set) or 148/149: request, users, option.
int vem_adddelrbacroleuser(vem_handle *h, vem_rbacreq *req, vem_userlist_t *users, int assign,
                           int32_t option);
int vem_assignusers2rbacrole(vem_handle *h, vem_rbacreq *req, vem_userlist_t *users, int32_t option);
int vem_unassignusers4rbacrole(vem_handle *h, vem_rbacreq *req, vem_userlist_t *users, int32_t option);

bool_t xdr_vem_rbacreq(XDR *xdrs, vem_rbacreq *req, vemHeader *hdr);
bool_t xdr_vem_permission(XDR *xdrs, vem_permission *perm, vemHeader *hdr);
bool_t xdr_vem_rbac_role(XDR *xdrs, vem_rbac_role *role, vemHeader *hdr);
// The two list replies need the header.
bool_t xdr_vem_permissioninfo_reply(XDR *xdrs, vem_permissioninfo_reply *reply, vemHeader *hdr);
bool_t xdr_vem_rbacroleinfo_reply(XDR *xdrs, vem_rbacroleinfo_reply *reply, vemHeader *hdr);
bool_t xdr_vem_userlist_t(XDR *xdrs, vem_userlist_t *list, vemHeader *hdr);

int xdrsize_vem_rbacreq(const vem_rbacreq *req);
int xdrsize_vem_permission(const vem_permission *perm);
int xdrsize_vem_rbac_role(const vem_rbac_role *role);
int xdrsize_vem_permissioninfo_reply(const vem_permissioninfo_reply *reply);
int xdrsize_vem_rbacroleinfo_reply(const vem_rbacroleinfo_reply *reply);
int xdrsize_vem_userlist_t(const vem_userlist_t *list);

void vem_clear_rbacreq(vem_rbacreq *req);
void vem_clear_permission(vem_permission *perm);
void vem_clear_rbac_role(vem_rbac_role *role);
void vem_clear_permissionInfoReply(vem_permissioninfo_reply *reply);
void vem_clear_rbacroleInfoReply(vem_rbacroleinfo_reply *reply);
void vem_clear_userlist(vem_userlist_t *list);
