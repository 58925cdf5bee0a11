// Product user names and operating-system users.
#pragma once

#include <pwd.h>

// Size of the buffers that hold a mapped user name (39 characters and a
// terminator).
#define VQD_USER_NAMELEN 40

// The password entry of the operating-system user that the product user name
// maps to (the system's static entry, overwritten by the next look-up); null
// with vqerrno 83 when the name cannot be mapped, 29 when there is no such
// user.
struct passwd *getpwvqduser_(const char *name);

// The user part of "DOMAIN\user" when DOMAIN is one of the configured user
// domains (VQD_USER_DOMAIN), else the name itself. Points into the argument.
char *stripDomainFromUsrName(char *name);

// getpwnam, asked once more when the first answer is none.
struct passwd *getpwnamEnforceRetry(const char *login);

// 1 when the domain is one of the configured user domains (VQD_USER_DOMAIN,
// names separated by colons or blanks, compared ignoring case), else 0.
int domainInUsrDomain_(const char *domain);

// 1 when the part of the name before its backslash is a configured user
// domain, else 0.
int isUsrInUsrDomain_(const char *name);
