// The grid host naming cache: the grid layer's own instance of the host name
// service (base/hosts/name_service.h) with its own caches, settings, log
// callback and resolver child, so that grid look-ups never touch the batch
// library's instance. Every rukns_ operation holds the naming lock for its
// whole run; the log and host-attribute callbacks run under it and must not
// call back into rukns_. Address lists handed out belong to the caller and
// are released with rukns_freeaddrinfo, never with freeaddrinfo.
//
// Departures from the batch instance: no registered-hosts cache, and
// rukns_getHostNameByName_ always resolves the name.
#pragma once

#include <netdb.h>
#include <sys/socket.h>

#include "base/hosts/name_lookup_addr.h"
#include "base/hosts/name_service.h"

// Settings of rukns_init_. An empty (null) text resets the setting to its
// default: 86400 and 20 seconds, caches on, DHCP off, no suffixes, no IPv6
// preference, no mask, no directory.
struct rukns_settings {
    const char *confDir;        // directory of the grid "hosts" file; copied
    const char *hostCachePttl;  // decimal seconds; kept when not a number >= 0
    const char *hostCacheNttl;
    const char *hostCacheDisable;  // begins with y/Y: caches off
    const char *dhcpEnv;           // begins with y/Y: on
    const char *stripDomain;       // colon-separated suffixes
    const char *preferIPv6;        // begins with y/Y: on
    const char *preferredIPMask;   // dropped silently when malformed
    void (*logFunc)(int level, const char *msg);
    int logClass;
};

// Applies the settings (nothing for null) and loads the grid hosts file once
// per process. Always 0.
int rukns_init_(rukns_settings *settings);

struct addrinfo *rukns_getAddrinfoByName_(const char *name);
struct addrinfo *rukns_getAddrinfoBySockaddr_(const struct sockaddr *sa);
void rukns_freeaddrinfo(struct addrinfo *ai);
char *rukns_getHostNameByName_(const char *name, char *buf, int size);
char *rukns_getHostNameBySockaddr_(const struct sockaddr *sa, char *buf, int size);
int rukns_isValidHost_(const char *name);
struct addrinfo *rukns_refreshEntryByName_(const char *name);
struct addrinfo *rukns_refreshEntryBySockaddr_(const struct sockaddr *sa);
struct addrinfo *rukns_setHostEntry_(struct addrinfo *ai);
struct addrinfo *rukns_gethostbyport_(const struct sockaddr *sa, const nsPeerPort *portRec,
                                      int wellKnownPort);
int rukns_getLastEAI_(void);
char *rukns_getDupOfStripDomain_(void);
void rukns_updateCache(void);
void rukns_logIPv6Options(void);
void rukns_setLogClass(int logClass);
// Look-up time-out in seconds: 0 or more puts look-ups behind the resolver
// child; negative stops it.
void rukns_setNSLookupTimeout(int seconds);
void rukns_setSyslogFuncPointer(void (*fn)(int level, const char *msg));
void rukns_setVirtualCluster_(int mode, const char *virtHostName);
void rukns_setGetHostAttribFuncPointer_(int (*fn)(const char *host, int ttl));
