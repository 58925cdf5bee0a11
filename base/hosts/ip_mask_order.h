// Address ordering by preferred IP masks. The preferred-IP-mask setting
// (RUK_PREFERRED_IP_MASK) lists networks as "address/prefix-length" items
// separated by single blanks. Whenever the library resolves a host, the first
// address that lies in one of those networks is brought to the front of the
// list, and then the addresses of the preferred family are put before the
// others. The routines work on both list shapes of the system resolver (the
// IPv4 address array of a hostent and the addrinfo chain), with the masks as
// the setting's text or as a list parsed once at start-up.
//
// An item is a dotted address, '/', and a prefix length of decimal digits
// only, 0 to 32 (empty counts as 0). Items longer than 46 characters that are
// followed by a blank read as empty; the last item is cut to 46 characters.
// An empty item (two blanks in a row, a trailing blank) ends the reading.
// None of these routines logs or sets an error variable.
#pragma once

#include <cstddef>
#include <netdb.h>
#include <sys/socket.h>

struct ipMaskItem {
    struct sockaddr_storage addr;  // IPv4 network address
    unsigned char maskBits;        // prefix length, 0 to 32
};

struct ipMaskList {
    int count;
    ipMaskItem *items;             // count items in text order
};

// Result codes of the mask ordering routines.
#define IPMASK_NOMATCH 0    // no mask matched
#define IPMASK_MOVED 1      // an address was moved to the front
#define IPMASK_SINGLE 2     // the list holds one address and no mask matched
#define IPMASK_NOMASKS 3    // no masks were given

// Ordering option: prefer IPv6 on dual-stack hosts.
#define IPMASK_OPT_PREFER_IPV6 1

// Parses a preferred-IP-mask text into a new list stored through list (items
// that are not valid IPv4 items are left out; reading stops at an empty item).
// 0 on success, also for a null text (list then untouched); -1 for a null list
// pointer or when memory runs out (*list then null).
int twc_init_ip_mask_list(const char *text, ipMaskList **list);

// Frees a list from twc_init_ip_mask_list; 0, or -1 for null.
int twc_free_ip_mask_list(ipMaskList *list);

// 0 when every item of the text is a valid IPv4 item with a four-part address
// (also for a null text); -1 otherwise, an empty item included.
int twc_validatemask(const char *text);

// Orders a hostent's IPv4 address array: the first address (in array order)
// that lies in any item's network is swapped with the first address. Result
// code: 1 moved, 2 single address and no match, 0 no match, 3 no masks (null
// text / null list).
int twc_reorderaddrlistbymask(struct hostent *he, const char *masks);
int twc_reorderaddrlistbymask2(struct hostent *he, const ipMaskList *list);

// System look-ups followed by the ordering above when an entry was found;
// they return the system's entry.
struct hostent *twc_gethostbynameex(const char *name, const char *masks);
struct hostent *twc_gethostbynameex2(const char *name, const ipMaskList *list);
struct hostent *twc_gethostbyaddrex(const void *addr, socklen_t len, int type, const char *masks);
struct hostent *twc_gethostbyaddrex2(const void *addr, socklen_t len, int type, const ipMaskList *list);

// Reentrant look-up into the caller's areas. When an entry is found *result
// is set to it and the entry is ordered; otherwise *result is left untouched
// (callers clear it first). ERANGE when the buffer was too small (retry with
// a larger one), else 0.
int twc_gethostbyname_r(const char *name, struct hostent *ret, char *buf, size_t buflen,
                        struct hostent **result, int *h_errnop, const char *masks);
int twc_gethostbyname_r2(const char *name, struct hostent *ret, char *buf, size_t buflen,
                         struct hostent **result, int *h_errnop, const ipMaskList *list);

// Orders an addrinfo chain: the first record (in chain order) that lies in
// any item's network moves to the head, the others keeping their order. The
// text form also takes IPv6 items (prefix lengths up to 32) and gives only 1
// or 0; the list form gives the full result code.
int twc_reorderaddrinfobymask(struct addrinfo **head, const char *masks);
int twc_reorderaddrinfobymask2(struct addrinfo **head, const ipMaskList *list);

// Puts the records of the preferred family first, then the other of IPv4 and
// IPv6, then the rest, each group in its old order. IPv4 is preferred when
// only IPv4 is usable; IPv6 when only IPv6 is; otherwise the option bit
// decides. The first canonical name of the old order is copied onto the new
// head (the head's own is freed with free()).
void twc_reorderByOptions(struct addrinfo **head, int options);

// getaddrinfo; on success the list is ordered by the masks (when given) and
// then by the options. Returns getaddrinfo's code; free with twc_freeaddrinfo.
int twc_getaddrinfoex(const char *host, const char *service, const struct addrinfo *hints,
                      struct addrinfo **res, const char *masks, int options);
int twc_getaddrinfoex2(const char *host, const char *service, const struct addrinfo *hints,
                       struct addrinfo **res, const ipMaskList *list, int options);

// freeaddrinfo (nothing for null).
void twc_freeaddrinfo(struct addrinfo *list);
