// User accounts and their roles: add, change, delete and list accounts, list
// the roles of a user and the users of a role, grant or withdraw a role. The
// password travels in the request body as the daemon expects it; the library
// never logs or keeps it.
#pragma once

#include <cstdint>

#include <rpc/xdr.h>

#include "grid/kernel/vem_handle.h"
#include "grid/kernel/vem_header.h"

struct vem_user {
    char *name;
    char *password;
    char *info1;
    char *info2;
    char *info3;
    int32_t infoValue;  // travels from header version 6 on
};

struct vem_userinfo_reply {
    int32_t count;
    vem_user *users;
};

struct vem_role {
    int32_t kind;
    char *name;
};

// 76/77 (the password required) and 78/79; 80/81 by name. 0, or -1 with
// error 1, 2, 3, the status or the exchange's own number.
int vem_useradd(vem_handle *h, vem_user *user);
int vem_usermodify(vem_handle *h, vem_user *user);
int vem_userdel(vem_handle *h, const char *name);
// The rest: -1 with error 1, 2, 3 (a negative count too), the status, or 25
// when the exchange failed; the slot stays empty on failure.
// 82/83: the number of users, the array in *users (null for none).
int vem_userlist(vem_handle *h, vem_user **users);
// 84/85: the roles of a user (release with vem_free_role_array).
int vem_getroles4user(vem_handle *h, const char *user, vem_role **roles);
// 86/87: the users of a role (release with vem_free_user_array).
int vem_getusers4role(vem_handle *h, int32_t kind, const char *role, char ***users);
// 88/89 (add flag set) or 90/91: user name, option, role.
int vem_adddelroleuser(vem_handle *h, int32_t kind, const char *role, int32_t option, const char *user,
                       int add);
int vem_addroleuser(vem_handle *h, int32_t kind, const char *role, int32_t option, const char *user);
int vem_delroleuser(vem_handle *h, int32_t kind, const char *role, int32_t option, const char *user);

bool_t xdr_vem_user(XDR *xdrs, vem_user *user, vemHeader *hdr);
// Needs the header.
bool_t xdr_vem_userinfo_reply(XDR *xdrs, vem_userinfo_reply *reply, vemHeader *hdr);
bool_t xdr_vem_role(XDR *xdrs, vem_role *role, vemHeader *hdr);
// Exported placeholders: always false (reply 85 is decoded by its call).
bool_t xdr_vem_rolelist_reply(XDR *xdrs, void *reply, vemHeader *hdr);
bool_t xdr_vem_userlist_reply(XDR *xdrs, void *reply, vemHeader *hdr);

int xdrsize_vem_user(const vem_user *user);
int xdrsize_vem_userinfo_reply(const vem_userinfo_reply *reply);
int xdrsize_vem_role(const vem_role *role);
// The form of reply 85: count, then each role framed.
int xdrsize_vem_rolelist_reply(const vem_role *roles, int count);
int xdrsize_vem_userlist_reply(const void *reply);

// Texts freed (the password wiped first); infoValue stays.
void vem_clear_user(vem_user *user);
void vem_clear_userInfoReply(vem_userinfo_reply *reply);
void vem_clear_role(vem_role *role);
// Nothing for a missing slot or array or a count of 0.
void vem_free_user_array(char ***names, int count);
void vem_free_role_array(vem_role **roles, int count);
