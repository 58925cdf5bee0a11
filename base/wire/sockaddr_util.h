// Socket-address helpers: every part of the library that opens sockets, keys
// caches by address or prints peers goes through these routines instead of
// touching sockaddr_in / sockaddr_in6 directly. They hide the difference
// between the two families, hold the process-wide IPv6-support switch and the
// two cached family probes, and convert between an IPv4 address and its
// IPv4-mapped IPv6 form.
//
// Only AF_INET and AF_INET6 are handled; any other family, and a null
// pointer, gives each routine's failure result. Ports are kept in network
// byte order: sockaddr_setport stores and sockaddr_getport returns the value
// unchanged. Callers that need room for either family use a zeroed
// sockaddr_storage (or 256 bytes). No routine sets vqerrno.
#pragma once

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

// Kinds of special address for sockaddr_isaddrspecial / sockaddr_setaddrspecial.
#define SOCKADDR_LOOPBACK 1
#define SOCKADDR_WILDCARD 2

// Stores the IPv6-support switch (0 off: every look-up is forced to IPv4 and
// IPv6 texts are not parsed) and returns it.
int controlSupport4IPv6(int on);

// getaddrinfo with hints of flags and socket type, and the family when IPv6
// support is on (IPv4 when it is off). The service is the decimal port when
// port is 0 or more, none when negative. Returns getaddrinfo's code; the list
// is the caller's (freed with freeaddrinfo).
int my_getaddrinfo_(const char *host, int port, int flags, int family, int socktype,
                    struct addrinfo **res);

// 1 when the address is the loopback (kind 1: 127.0.0.1, ::1, ::ffff:127.0.0.1)
// or the wildcard (kind 2: 0.0.0.0, ::) of its family, else 0.
int sockaddr_isaddrspecial(const struct sockaddr *sa, int kind);

// Writes the loopback (kind 1) or wildcard (kind 2) address of the structure's
// own family, leaving family and port alone; 0, or -1.
int sockaddr_setaddrspecial(struct sockaddr *sa, int kind);

// Compares the address parts byte for byte (ports ignored): 0 when equal, the
// memcmp result otherwise; -1 for null, differing or unhandled families.
int sockaddr_cmpaddr(const struct sockaddr *a, const struct sockaddr *b);

// As sockaddr_cmpaddr, but an IPv4-mapped IPv6 address compared with an IPv4
// one is first turned into its IPv4 form.
int sockaddr_cmpaddr2(const struct sockaddr *a, const struct sockaddr *b);

// 0 when both are of the same handled family with the same port, 1 when the
// ports differ, -1 otherwise.
int sockaddr_cmpport(const struct sockaddr *a, const struct sockaddr *b);

// Stores the low 16 bits of port (network byte order expected) as the port;
// 0, or -1 for null, a negative port or an unhandled family (then unchanged).
int sockaddr_setport(struct sockaddr *sa, int port);

// The stored port (0 to 65535, network byte order), or -1.
int sockaddr_getport(const struct sockaddr *sa);

// Numeric text of the address (IPv6 without brackets) into buf; with
// withPort 1 and a non-zero port ":<port in host order>" is appended only
// when the whole text still fits. Returns buf, or null (null address or
// buffer, size <= 0, unhandled family, failed conversion).
char *sockaddr_ntop_address(const struct sockaddr *sa, char *buf, int size, int withPort);

// Parses a dotted IPv4 text, or (only while IPv6 support is on) an IPv6
// text, into the address and sets its family; port and other fields are left
// as they were (pass zeroed storage of at least sizeof(sockaddr_in6)). 0, or
// -1 when the text is neither.
int sockaddr_pton(struct sockaddr *sa, const char *text);

// sizeof the family's socket-address structure, -1 for null or unhandled.
int sockaddr_size(const struct sockaddr *sa);

// 1 when inet_pton accepts the text as IPv4 / IPv6, else 0 (0 for null).
int straddr_isIPv4(const char *text);
int straddr_isIPv6(const char *text);

// Cached probes: 1 when the host can use the family, 0 when it cannot, -1
// while unsettled (the next call probes again). ipv6enabled is 0 without any
// network call while IPv6 support is off. Callers treat only 1 as usable.
int ipv4enabled(void);
int ipv6enabled(void);

// 1 when the IPv6 address is usable beyond the host (not ::, ::1, multicast,
// link-local, site-local, IPv4-mapped or IPv4-compatible), else 0.
int isGlobalIPv6Address(const struct sockaddr_in6 *sa6);

// IPv4 address -> ::ffff:a.b.c.d with the same port, in a module buffer that
// the next call overwrites; null for null or another family.
struct sockaddr *convertToIPv4MappedIPv6(const struct sockaddr *sa);

// IPv6 address -> IPv4 address of its last four bytes with the same port, in
// a module buffer that the next call overwrites; null for null or another
// family. Does not check that the address is mapped.
struct sockaddr *convertFromIPv4MappedIPv6(const struct sockaddr *sa);

// "a.b.c.d:port" (port in host order) in a 24-byte module buffer that the
// next call overwrites. "" for null.
char *sockAdd2Str_(const struct sockaddr_in *sin);

// The port of a "host:port" text plus the service identifier (0 to 3); -1
// when the text has no ':'. Another identifier logs "Invalid service ID" at
// LOG_ERR and returns the port unchanged. At most 511 characters after the
// ':' are looked at; a number too large for an int counts as -1.
int Getportbyhost_(const char *text, int serviceId);

// Puts the switch and the probe results back to their start-up values.
void sockaddr_reset_(void);
