// Product user names and operating-system users.
//
// The system tells the operating-system user (numeric id and login name) from
// the product user name that travels in requests and is written in
// configuration files and event logs. The two are the same by default; a
// product name may also carry a domain part: "DOMAIN\user". Five mapping
// operations convert between them. A site may replace all five with its own
// library "librukid.so" in VQD_SERVERDIR; the library must be a plain file
// owned by root and writable by nobody else, and must export all five
// operations under their own names with C linkage. A library that breaks one
// of these rules disables every mapping for the life of the process (vqerrno
// 83); without a library the built-in mappings below are used.
//
// On top of the mappings sit the password-database helpers: look-ups with a
// retry, with configurable retries and sleeps, re-entrant copies, and a user
// cache with a time to live.
//
// All state is process-wide and unlocked: one thread at a time.
#pragma once

#include <pwd.h>
#include <grp.h>
#include <sys/types.h>
#include <ctime>

// Size of the buffers that hold a mapped user name (39 characters and a
// terminator).
#define VQD_USER_NAMELEN 40

// ---------------------------------------------------------------------------
// The five mapping operations.
//
// Each wrapper makes sure the identity library state is initialised (the
// first call of any of them loads the site library or installs the defaults),
// calls the installed operation and returns 0, or -1 with vqerrno set to the
// operation's error number. With the library state failed every wrapper
// returns -1 with vqerrno 83 without calling anything. A null buffer or name,
// or a size of 0 or less, gives vqerrno 3; so does a result that does not end
// within the buffer (the buffer is then left empty).
// ---------------------------------------------------------------------------

// The product user name of the calling process (its real user id).
int getVQDUser_(char *buf, int size);
// The product user name of an operating-system login name.
int getVQDUserByName_(const char *login, char *buf, int size);
// The product user name of a numeric user id. The default gives the login
// name, or "DOMAIN\login" while the use-domain flag is 1 and the environment
// variable VQD_EXECUTE_DOMAIN names a configured user domain. Errors: 29 (no
// such id), 3 (buffer too small).
int getVQDUserByUid_(uid_t uid, char *buf, int size);
// The operating-system login name of a product user name. The default copies
// a name without a domain part; for "DOMAIN\user" it gives "user" when DOMAIN
// is a configured user domain, the whole name otherwise, and error 29 while
// no user domain is configured. Error 3 when the result does not fit.
int getOSUserName_(const char *name, char *buf, int size);
// The numeric user id of a product user name; *uid is (uid_t)-1 when there
// is none (error 29).
int getOSUid_(const char *name, uid_t *uid);

// ---------------------------------------------------------------------------
// The identity library record.
// ---------------------------------------------------------------------------

// Each operation returns 0 or a base-library error number (vqerrno values).
struct vqdIdLib {
    int initialized;  // 1 once initIdLib has run
    int failed;       // 1 when the library is unusable: every wrapper fails
    void *handle;     // the loaded site library, or null (stays loaded)
    int (*getVQDUser_)(char *buf, int size);
    int (*getVQDUserByName_)(const char *login, char *buf, int size);
    int (*getVQDUserByUid_)(uid_t uid, char *buf, int size);
    int (*getOSUserName_)(const char *name, char *buf, int size);
    int (*getOSUid_)(const char *name, uid_t *uid);
};

// Loads "<VQD_SERVERDIR>/librukid.so" into the record, or installs the
// defaults when VQD_SERVERDIR is unset or the library is absent or cannot be
// loaded. 0; -1 when the library is insecure (a symbolic link, not owned by
// root, writable by group or others), lacks one of the five operations, or
// memory runs out: the record is then failed with no operation installed.
int initIdLib(struct vqdIdLib *lib);
// Installs the five default operations into the record.
void initIdLibDefaults(struct vqdIdLib *lib);
// Runs initIdLib on the process-wide record at first use. 1 when the
// operations may be called, else 0 with vqerrno 83.
int checkInit(void);

// Sets the use-domain flag (0 or 1) and returns its previous value; any other
// argument returns 3 and changes nothing.
int setUseDomainName_(int flag);

// ---------------------------------------------------------------------------
// User domains (VQD_USER_DOMAIN: names separated by colons or blanks).
// ---------------------------------------------------------------------------

// 1 when the domain is one of the configured user domains (compared ignoring
// case), else 0.
int domainInUsrDomain_(const char *domain);

// 1 when the part of the name before its backslash (leading backslashes
// skipped; only the first 79 characters are looked at) is a configured user
// domain, else 0.
int isUsrInUsrDomain_(const char *name);

// The user part of "DOMAIN\user" when DOMAIN is one of the configured user
// domains, else the name itself. Points into the argument; nothing is copied.
char *stripDomainFromUsrName(char *name);

// ---------------------------------------------------------------------------
// Password-database helpers. Names are product user names unless said
// otherwise. Unless noted, a result is the system's static entry that the
// next look-up overwrites; callers neither free nor keep it.
// ---------------------------------------------------------------------------

// Number of calls of getpwvqduser_, getpwvqduser_r and getpwvqduserEnh made
// by the process (a call of getpwvqduserEnh that queries the database also
// counts its inner getpwvqduser_).
extern int nPERF_Getpwvqduser;

// getpwnam / getgrnam of a login or group name, asked once more when the
// first answer is none.
struct passwd *getpwnamEnforceRetry(const char *login);
struct group *getgrnamEnforceRetry(const char *group);

// The password entry of the login the name maps to (getOSUserName_, then
// getpwnamEnforceRetry); null with vqerrno 83 when the name cannot be mapped,
// 29 when there is no such user.
struct passwd *getpwvqduser_(const char *name);

// Re-entrant form: a copy made by duppw (login name, user id and group id
// only) that the caller releases with freepw; null with vqerrno 83, 98 or 29.
struct passwd *getpwvqduser_r(const char *name);

// The full password entry (with home directory and shell) of the login the
// name maps to, asked once and not counted; null with vqerrno 83 or 29.
struct passwd *getpwdirvqduser_(const char *name);

// getpwvqduser_ with retries: VQD_GETPWNAM_RETRY (read once per process;
// default 3, a negative value means 3) more look-ups a second apart while
// nothing is found. `label` names the caller in the debug lines.
struct passwd *my_getpwnamRetry(const char *name, const char *label);

// getpwvqduser_ through the user cache (found users kept a day, missing ones
// a minute). NOTE the two shapes of the result:
//  - a cache hit returns the cache's copy, which holds ONLY the login name,
//    user id and group id (home directory, shell and the rest are empty);
//  - a miss returns the full static entry of getpwnam.
// Never read pw_dir or pw_shell from it (use getpwdirvqduser_); neither free
// the result nor keep it across look-ups. Null with vqerrno 83 (name cannot
// be mapped) or 29 (not found); a remembered miss returns null with vqerrno
// unchanged.
struct passwd *getpwvqduserEnh(const char *name);

// A copy of the entry holding only the login name (its own string), the user
// id and the group id; the other text fields are empty texts. Null for a null
// entry or when memory runs out. Released with freepw (null is ignored).
struct passwd *duppw(const struct passwd *pw);
void freepw(struct passwd *pw);

// One record of the user cache: when it was stamped and the copy of the
// user's entry, or null for a user that was not found.
struct userCacheEntry {
    time_t stamp;
    struct passwd *pw;
};

// Stores a copy of pw (none for null) in the record, releasing the old one,
// and stamps it with the current time. 0; 3 for a null record; 98 when the
// copy cannot be made (the record then holds no copy and counts as stale).
int updateUserCacheEntry(struct userCacheEntry *ent, const struct passwd *pw);
// Releases a userCacheEntry with its copy; null is ignored.
void freeUserCacheEntry(void *ent);

// Fills the user cache from the whole password database, rebuilding it when
// it exists. 0, or -1 when memory runs out.
int initUserTable(void);

// Puts the module back to its start: library record (the site library is
// closed), use-domain flag, retry count and user cache.
void resetUserIdentity_(void);
