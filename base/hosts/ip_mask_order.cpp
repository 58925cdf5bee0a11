#include "base/hosts/ip_mask_order.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>

#include "base/wire/sockaddr_util.h"

namespace {

// An item is read into an area of this size; longer items read as empty.
const size_t kItemArea = 47;
const int kMaxPrefix = 32;

// Reads the item at *cursor into area (empty when a blank follows an item
// that does not fit; the last item is cut to fit) and advances the cursor
// past the blank, or to null when the text has no further blank.
void getNextHostMask(const char **cursor, char *area) {
    const char *text = *cursor;
    const char *blank = strchr(text, ' ');
    // A text that ends in a blank leaves the cursor on the terminator, so one more item is read
    // from there and it is empty; two blanks in a row give an empty item as well.
    if (blank == nullptr) {
        size_t n = strnlen(text, kItemArea - 1);
        memcpy(area, text, n);
        area[n] = '\0';
        *cursor = nullptr;
        return;
    }
    size_t n = static_cast<size_t>(blank - text);
    // An item of 46 characters still fits with its terminator. A longer one becomes empty, which
    // the readers of the list take as its end and twc_validatemask as an error.
    if (n >= kItemArea) n = 0;
    memcpy(area, text, n);
    area[n] = '\0';
    *cursor = blank + 1;
}

bool isDigits(const char *s) {
    for (; *s != '\0'; ++s) {
        if (*s < '0' || *s > '9') return false;
    }
    return true;
}

// The item's prefix length (the digits after '/', empty meaning 0, at most
// 32); the item is cut at the '/'. -1 when the item is refused.
int getmaskbits(char *item) {
    char *slash = strchr(item, '/');
    if (slash == nullptr || !isDigits(slash + 1)) return -1;
    int bits = 0;
    for (const char *d = slash + 1; *d != '\0'; ++d) {
        bits = bits * 10 + (*d - '0');
        // Testing after each digit also keeps bits from overflowing on a long row of digits: it
        // can reach 329 at most (32 * 10 + 9) before the return.
        if (bits > kMaxPrefix) return -1;
    }
    *slash = '\0';
    return bits;
}

// Parses an IPv4 item into its network address and prefix length.
bool dottedQuadWithMaskToIP(char *item, struct in_addr *addr, int *bits) {
    int b = getmaskbits(item);
    // getmaskbits must run first, because it cuts the item at the '/' and inet_aton would refuse
    // the text with the prefix still on it.
    if (b < 0 || inet_aton(item, addr) == 0) return false;
    *bits = b;
    return true;
}

// The address part has at least four parts separated by '.'.
bool twc_simplecheckmask(const char *addr) {
    int dots = 0;
    for (; *addr != '\0'; ++addr) {
        if (*addr == '.') ++dots;
    }
    return dots >= 3;
}

}  // namespace

// Checks every item strictly and returns -1 at the first bad one, where the other readers skip an
// item they cannot parse. An empty text, a doubled blank and a trailing blank fail too, since each
// yields an empty item; a null text is valid.
int twc_validatemask(const char *text) {
    if (text == nullptr) return 0;
    const char *cursor = text;
    char area[kItemArea];
    while (cursor != nullptr) {
        getNextHostMask(&cursor, area);
        struct in_addr addr;
        int bits = 0;
        if (area[0] == '\0' || !dottedQuadWithMaskToIP(area, &addr, &bits) || !twc_simplecheckmask(area))
            return -1;
    }
    return 0;
}

// Parses the text into a newly allocated list that the caller releases with twc_free_ip_mask_list.
// Items that do not parse are skipped, and an empty item ends the reading, so a text without
// usable items still gives a list, with count 0. A null text returns 0 without writing *list, so
// the caller should set the pointer beforehand.
int twc_init_ip_mask_list(const char *text, ipMaskList **list) {
    if (text == nullptr) return 0;
    if (list == nullptr) return -1;
    *list = nullptr;

    // One item per blank-separated word at most.
    size_t room = 1;
    // Each pass of the loop below uses up one blank or ends the text, so blanks plus one bounds
    // the number of items: "a b c" has two blanks and gets three slots.
    for (const char *c = text; *c != '\0'; ++c) room += *c == ' ';
    auto *out = static_cast<ipMaskList *>(calloc(1, sizeof(ipMaskList)));
    auto *items = static_cast<ipMaskItem *>(calloc(room, sizeof(ipMaskItem)));
    if (out == nullptr || items == nullptr) {
        free(out);
        free(items);
        return -1;
    }
    out->items = items;

    const char *cursor = text;
    char area[kItemArea];
    while (cursor != nullptr) {
        getNextHostMask(&cursor, area);
        if (area[0] == '\0') break;
        struct in_addr addr;
        int bits = 0;
        if (!dottedQuadWithMaskToIP(area, &addr, &bits)) continue;
        // The count grows only after an item has parsed, so skipped items leave no gaps in the
        // array.
        ipMaskItem &item = items[out->count++];
        auto *sin = reinterpret_cast<struct sockaddr_in *>(&item.addr);
        sin->sin_family = AF_INET;
        sin->sin_addr = addr;
        item.maskBits = static_cast<unsigned char>(bits);
    }
    *list = out;
    return 0;
}

int twc_free_ip_mask_list(ipMaskList *list) {
    if (list == nullptr) return -1;
    free(list->items);
    free(list);
    return 0;
}

namespace {

// Network membership of an IPv4 address (network byte order words).
bool ismaskedv4ip(const struct in_addr *addr, const struct in_addr *net, int bits) {
    if (bits <= 0) return true;
    if (bits > 32) bits = 32;
    // The full prefix is set apart because the inverted shift is meant for 1 to 31 bits. For 20
    // bits, 0xffffffff >> 20 is 0x00000fff, and its complement 0xfffff000 keeps the first 20 bits.
    uint32_t mask = bits == 32 ? 0xffffffffu : ~(0xffffffffu >> bits);
    return ((ntohl(addr->s_addr) ^ ntohl(net->s_addr)) & mask) == 0;
}

// Network membership of an IPv6 address, byte by byte from the first.
bool ismaskedv6ip(const struct in6_addr *addr, const struct in6_addr *net, int bits) {
    if (bits > 128) bits = 128;
    int i = 0;
    for (; bits >= 8; bits -= 8, ++i) {
        if (addr->s6_addr[i] != net->s6_addr[i]) return false;
    }
    // Compares the bits left over after the whole bytes: a prefix of 20 leaves 4 after two bytes,
    // giving the mask 0xf0. With 128 bits nothing is left, and the test keeps i = 16 from indexing
    // past the address.
    if (bits > 0) {
        auto mask = static_cast<unsigned char>(0xff << (8 - bits));
        if (((addr->s6_addr[i] ^ net->s6_addr[i]) & mask) != 0) return false;
    }
    return true;
}

// The record's address lies in the item's network (same family required).
bool is_applicable_mask(const struct sockaddr *rec, const struct sockaddr *net, int bits) {
    if (rec == nullptr || net == nullptr || rec->sa_family != net->sa_family) return false;
    if (rec->sa_family == AF_INET) {
        return ismaskedv4ip(&reinterpret_cast<const struct sockaddr_in *>(rec)->sin_addr,
                            &reinterpret_cast<const struct sockaddr_in *>(net)->sin_addr, bits);
    }
    if (rec->sa_family == AF_INET6) {
        return ismaskedv6ip(&reinterpret_cast<const struct sockaddr_in6 *>(rec)->sin6_addr,
                            &reinterpret_cast<const struct sockaddr_in6 *>(net)->sin6_addr, bits);
    }
    return false;
}

// Moves rec (a record of the chain) to the head, the others keeping order.
void push_to_top(struct addrinfo **head, struct addrinfo *rec) {
    if (*head == rec) return;
    for (struct addrinfo *p = *head; p != nullptr; p = p->ai_next) {
        // The chain is singly linked, so the predecessor has to be found to unlink rec. Moving C
        // in A, B, C gives C, A, B; a record that is not in the chain changes nothing.
        if (p->ai_next == rec) {
            p->ai_next = rec->ai_next;
            rec->ai_next = *head;
            *head = rec;
            return;
        }
    }
}

int countAddrs(const struct hostent *he) {
    int n = 0;
    while (he->h_addr_list[n] != nullptr) ++n;
    return n;
}

// Swaps address i of the hostent with the first one.
void swapToFront(struct hostent *he, int i) {
    if (i == 0) return;
    // Only the pointers trade places, not the address bytes. The former first address goes to
    // position i, so A, B, C with i = 2 becomes C, B, A.
    char *t = he->h_addr_list[0];
    he->h_addr_list[0] = he->h_addr_list[i];
    he->h_addr_list[i] = t;
}

bool usableHostent(const struct hostent *he) {
    // The reordering loops copy four bytes from each address, so shorter ones are turned away
    // here.
    return he != nullptr && he->h_addr_list != nullptr && he->h_length >= 4;
}

// Whether the IPv4 address lies in the network of any item of the text.
bool matchesMaskText(const struct in_addr *addr, const char *masks) {
    const char *cursor = masks;
    char area[kItemArea];
    while (cursor != nullptr) {
        getNextHostMask(&cursor, area);
        if (area[0] == '\0') return false;
        struct in_addr net;
        int bits = 0;
        // The parse cuts only the copy in area, so the caller's mask text stays whole and can be
        // read again for the next address.
        if (!dottedQuadWithMaskToIP(area, &net, &bits)) continue;
        if (ismaskedv4ip(addr, &net, bits)) return true;
    }
    return false;
}

// Whether the record lies in the network of the item text (either family;
// the address part is converted numerically).
bool recordInItem(const struct addrinfo *rec, char *item) {
    int bits = getmaskbits(item);
    if (bits < 0) return false;
    struct addrinfo hints;
    memset(&hints, 0, sizeof(hints));
    // AI_NUMERICHOST keeps getaddrinfo from asking a name service: an item that is not a literal
    // address simply fails to match.
    hints.ai_flags = AI_NUMERICHOST;
    struct addrinfo *nets = nullptr;
    if (getaddrinfo(item, nullptr, &hints, &nets) != 0) return false;
    bool hit = false;
    for (struct addrinfo *n = nets; n != nullptr && !hit; n = n->ai_next)
        hit = is_applicable_mask(rec->ai_addr, n->ai_addr, bits);
    freeaddrinfo(nets);
    return hit;
}

}  // namespace

int twc_reorderaddrlistbymask(struct hostent *he, const char *masks) {
    if (masks == nullptr) return IPMASK_NOMASKS;
    if (!usableHostent(he)) return IPMASK_NOMATCH;
    for (int i = 0; he->h_addr_list[i] != nullptr; ++i) {
        struct in_addr a;
        memcpy(&a, he->h_addr_list[i], 4);
        if (matchesMaskText(&a, masks)) {
            swapToFront(he, i);
            return IPMASK_MOVED;
        }
    }
    return countAddrs(he) == 1 ? IPMASK_SINGLE : IPMASK_NOMATCH;
}

// Does the work of twc_reorderaddrlistbymask with networks parsed beforehand, which spares reading
// the mask text again for each address.
int twc_reorderaddrlistbymask2(struct hostent *he, const ipMaskList *list) {
    if (list == nullptr) return IPMASK_NOMASKS;
    if (!usableHostent(he)) return IPMASK_NOMATCH;
    for (int i = 0; he->h_addr_list[i] != nullptr; ++i) {
        struct in_addr a;
        memcpy(&a, he->h_addr_list[i], 4);
        for (int k = 0; k < list->count; ++k) {
            const auto *net = reinterpret_cast<const struct sockaddr_in *>(&list->items[k].addr);
            if (net->sin_family != AF_INET) continue;
            if (ismaskedv4ip(&a, &net->sin_addr, list->items[k].maskBits)) {
                swapToFront(he, i);
                return IPMASK_MOVED;
            }
        }
    }
    return countAddrs(he) == 1 ? IPMASK_SINGLE : IPMASK_NOMATCH;
}

// The answer is the static storage of gethostbyname, reordered in place, so a later look-up may
// overwrite it. The reordering's result code is dropped: a host without a match is still returned.
struct hostent *twc_gethostbynameex(const char *name, const char *masks) {
    struct hostent *he = gethostbyname(name);
    if (he != nullptr) twc_reorderaddrlistbymask(he, masks);
    return he;
}

struct hostent *twc_gethostbynameex2(const char *name, const ipMaskList *list) {
    struct hostent *he = gethostbyname(name);
    if (he != nullptr) twc_reorderaddrlistbymask2(he, list);
    return he;
}

struct hostent *twc_gethostbyaddrex(const void *addr, socklen_t len, int type, const char *masks) {
    struct hostent *he = gethostbyaddr(addr, len, type);
    if (he != nullptr) twc_reorderaddrlistbymask(he, masks);
    return he;
}

struct hostent *twc_gethostbyaddrex2(const void *addr, socklen_t len, int type, const ipMaskList *list) {
    struct hostent *he = gethostbyaddr(addr, len, type);
    if (he != nullptr) twc_reorderaddrlistbymask2(he, list);
    return he;
}

namespace {

template <typename Order>
int hostbynameR(const char *name, struct hostent *ret, char *buf, size_t buflen, struct hostent **result,
                int *h_errnop, Order order) {
    struct hostent *found = nullptr;
    int herr = 0;
    int rc = gethostbyname_r(name, ret, buf, buflen, &found, &herr);
    if (h_errnop != nullptr) *h_errnop = herr;
    // ERANGE is the one failure passed on as a return value, so that the caller can retry with a
    // larger buffer. Any other failure returns 0 with *result not written and is told by
    // *h_errnop.
    if (rc == ERANGE) return ERANGE;
    if (found != nullptr) {
        if (result != nullptr) *result = found;
        order(found);
    }
    return 0;
}

}  // namespace

int twc_gethostbyname_r(const char *name, struct hostent *ret, char *buf, size_t buflen,
                        struct hostent **result, int *h_errnop, const char *masks) {
    return hostbynameR(name, ret, buf, buflen, result, h_errnop,
                       [masks](struct hostent *he) { twc_reorderaddrlistbymask(he, masks); });
}

int twc_gethostbyname_r2(const char *name, struct hostent *ret, char *buf, size_t buflen,
                         struct hostent **result, int *h_errnop, const ipMaskList *list) {
    return hostbynameR(name, ret, buf, buflen, result, h_errnop,
                       [list](struct hostent *he) { twc_reorderaddrlistbymask2(he, list); });
}

int twc_reorderaddrinfobymask(struct addrinfo **head, const char *masks) {
    if (head == nullptr || masks == nullptr) return IPMASK_NOMATCH;
    char area[kItemArea];
    for (struct addrinfo *rec = *head; rec != nullptr; rec = rec->ai_next) {
        // Reading the items leaves the cursor null, so it starts over for each record.
        const char *cursor = masks;
        while (cursor != nullptr) {
            getNextHostMask(&cursor, area);
            if (area[0] == '\0') break;
            if (recordInItem(rec, area)) {
                push_to_top(head, rec);
                // Returning at once matters, since the move has changed the links that this loop
                // follows.
                return IPMASK_MOVED;
            }
        }
    }
    return IPMASK_NOMATCH;
}

int twc_reorderaddrinfobymask2(struct addrinfo **head, const ipMaskList *list) {
    if (list == nullptr) return IPMASK_NOMASKS;
    if (head == nullptr) return IPMASK_NOMATCH;
    int n = 0;
    for (struct addrinfo *rec = *head; rec != nullptr; rec = rec->ai_next, ++n) {
        for (int k = 0; k < list->count; ++k) {
            if (is_applicable_mask(rec->ai_addr, reinterpret_cast<const struct sockaddr *>(&list->items[k].addr),
                                   list->items[k].maskBits)) {
                push_to_top(head, rec);
                return IPMASK_MOVED;
            }
        }
    }
    // Without a match the loop has walked the whole chain, so n is its full length here.
    return n == 1 ? IPMASK_SINGLE : IPMASK_NOMATCH;
}

// Groups the records by family, keeping their order within each group: with IPv4 first, v6a, v4a,
// v6b, v4b becomes v4a, v4b, v6a, v6b. When just one family is enabled it goes first whatever the
// options say; otherwise IPMASK_OPT_PREFER_IPV6 decides. Other families go last.
void twc_reorderByOptions(struct addrinfo **head, int options) {
    if (head == nullptr || *head == nullptr) return;
    bool v4 = ipv4enabled() == 1;
    bool v6 = ipv6enabled() == 1;
    int first;
    if (v4 && !v6)
        first = AF_INET;
    else if (!v4 && v6)
        first = AF_INET6;
    else
        first = (options & IPMASK_OPT_PREFER_IPV6) ? AF_INET6 : AF_INET;
    int second = first == AF_INET ? AF_INET6 : AF_INET;

    struct addrinfo *canonHolder = nullptr;
    struct addrinfo *groups[3] = {nullptr, nullptr, nullptr};
    // Each tail points to the link where the group's next record goes, at first the group's own
    // head, so appending needs no walk and no special case for an empty group.
    struct addrinfo **tails[3] = {&groups[0], &groups[1], &groups[2]};
    for (struct addrinfo *rec = *head, *next; rec != nullptr; rec = next) {
        next = rec->ai_next;
        if (canonHolder == nullptr && rec->ai_canonname != nullptr) canonHolder = rec;
        int g = rec->ai_family == first ? 0 : rec->ai_family == second ? 1 : 2;
        rec->ai_next = nullptr;
        *tails[g] = rec;
        tails[g] = &rec->ai_next;
    }
    // Join the three groups.
    *tails[0] = groups[1] != nullptr ? groups[1] : groups[2];
    // If the first group is empty, tails[0] still points to groups[0], so the assignment above has
    // made that the head of the next group.
    if (groups[1] != nullptr) *tails[1] = groups[2];
    *head = groups[0] != nullptr ? groups[0] : groups[1] != nullptr ? groups[1] : groups[2];

    struct addrinfo *h = *head;
    // getaddrinfo puts the canonical name on the first record, where callers look for it, and the
    // grouping may have moved that record back. The new head gets a copy instead of the same
    // pointer because each record's name is freed with it. If the copy fails, the head stays as it
    // was.
    if (canonHolder != nullptr && canonHolder != h) {
        char *copy = strdup(canonHolder->ai_canonname);
        if (copy != nullptr) {
            free(h->ai_canonname);
            h->ai_canonname = copy;
        }
    }
}

// The mask match is moved first and the grouping by family comes after it, so a matching record
// leads its own family's group but not necessarily the whole chain. On failure the getaddrinfo
// code is returned and nothing is reordered.
int twc_getaddrinfoex(const char *host, const char *service, const struct addrinfo *hints,
                      struct addrinfo **res, const char *masks, int options) {
    int rc = getaddrinfo(host, service, hints, res);
    if (rc == 0) {
        if (masks != nullptr) twc_reorderaddrinfobymask(res, masks);
        twc_reorderByOptions(res, options);
    }
    return rc;
}

int twc_getaddrinfoex2(const char *host, const char *service, const struct addrinfo *hints,
                       struct addrinfo **res, const ipMaskList *list, int options) {
    int rc = getaddrinfo(host, service, hints, res);
    if (rc == 0) {
        if (list != nullptr) twc_reorderaddrinfobymask2(res, list);
        twc_reorderByOptions(res, options);
    }
    return rc;
}

// Reordering only relinks records and drops none, so one call on the current head releases the
// whole chain. Null is accepted.
void twc_freeaddrinfo(struct addrinfo *list) {
    if (list != nullptr) freeaddrinfo(list);
}
