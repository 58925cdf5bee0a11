// Look-ups by address: the address side of the name service. An address is
// named through the address cache, the cluster's hosts file, the guarded
// resolver and, last, the registered-hosts table; the name found is then
// looked up again by name, so that only names that resolve forward are
// answered, in normal form. Shares the settings, caches and last look-up
// error of its name-service instance (base/hosts/name_service.h); the forms
// without an nsState act on the library's process-wide instance.
#pragma once

#include <cstdint>
#include <netdb.h>
#include <sys/socket.h>

struct nsState;

// Optional port record of ns_gethostbyport_: the peer's port in host byte order.
struct nsPeerPort {
    uint16_t port;
};

// The host name of an IPv4 or IPv6 address, in normal form, cut to size - 1
// characters into buf; returns buf, or null (other families, a null buffer, a
// size of 0 or less, or no name that resolves back). A loopback address
// answers the local host's official name. options: NS_OPT_REFRESH.
char *ns_getHostNameBySockaddrEx_(const struct sockaddr *sa, char *buf, int size, int options);
char *ns_getHostNameBySockaddrEx_(nsState *st, const struct sockaddr *sa, char *buf, int size,
                                  int options);
char *ns_getHostNameBySockaddr_(const struct sockaddr *sa, char *buf, int size);
char *ns_getHostNameBySockaddr_(nsState *st, const struct sockaddr *sa, char *buf, int size);

// The address list of the address's host name (looked up again by name with
// the same options); the caller frees it with ns_freeaddrinfo. Null when
// either step fails.
struct addrinfo *ns_getAddrinfoBySockaddrEx_(const struct sockaddr *sa, int options);
struct addrinfo *ns_getAddrinfoBySockaddrEx_(nsState *st, const struct sockaddr *sa, int options);
struct addrinfo *ns_getAddrinfoBySockaddr_(const struct sockaddr *sa);
struct addrinfo *ns_getAddrinfoBySockaddr_(nsState *st, const struct sockaddr *sa);
// ns_getAddrinfoBySockaddrEx_ with NS_OPT_REFRESH.
struct addrinfo *ns_refreshEntryBySockaddr_(const struct sockaddr *sa);
struct addrinfo *ns_refreshEntryBySockaddr_(nsState *st, const struct sockaddr *sa);

// The peer's address list with its canonical name replaced by the host part
// (the name up to its first ':', at most 255 characters) when the peer uses
// the well-known port, else by "host:port". The port compared is the record's
// (host byte order) when one is given, else the address's own. wellKnownPort
// is in network byte order. The caller frees the list with ns_freeaddrinfo;
// null when the address cannot be named.
struct addrinfo *ns_gethostbyport_(const struct sockaddr *sa, const nsPeerPort *portRec,
                                   int wellKnownPort);
struct addrinfo *ns_gethostbyport_(nsState *st, const struct sockaddr *sa, const nsPeerPort *portRec,
                                   int wellKnownPort);
