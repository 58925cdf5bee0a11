/*
 * Resolves, compares, edits and prints IPv4 and IPv6 socket addresses, and finds out whether the
 * host can use each family. The functions share one unlocked record holding the IPv6 switch, the
 * remembered probe results and the static areas that some of them return pointers into. The switch
 * starts off and should be set through controlSupport4IPv6 before resolving, parsing or probing,
 * since it limits those to IPv4. Ports inside address structures are passed in and out in network
 * byte order, without conversion. A returned static area is overwritten by the next call that uses
 * it, so callers copy what they need to keep.
 */
#include "base/wire/sockaddr_util.h"

#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "base/runtime/i18n.h"
#include "base/runtime/log.h"

namespace {

struct SockaddrState {
    // While this is zero, my_getaddrinfo_ asks for IPv4 only, sockaddr_pton refuses IPv6 text and
    // ipv6enabled answers 0. The address comparisons and conversions don't look at it.
    int enableSupportIPv6 = 0;
    // -1 means not yet decided; 0 or 1 is a remembered answer that lasts until sockaddr_reset_.
    int isIPv4Enabled = -1;
    int isIPv6Enabled = -1;
    struct sockaddr_in6 mapped;   // result area of convertToIPv4MappedIPv6
    struct sockaddr_in v4form;    // result area of convertFromIPv4MappedIPv6
    char addrText[24];            // result area of sockAdd2Str_
};

SockaddrState sa;

const unsigned char kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

// Guards the casts made by the callers: past this test the structure is either a sockaddr_in or a
// sockaddr_in6. Null and other families, such as AF_UNIX, are refused.
bool handled(const struct sockaddr *s) {
    return s != nullptr && (s->sa_family == AF_INET || s->sa_family == AF_INET6);
}

// Doesn't check the family; the caller must already know that s is an AF_INET6 address. The
// pointer leads into s and lives no longer than it does.
const unsigned char *v6bytes(const struct sockaddr *s) {
    return reinterpret_cast<const struct sockaddr_in6 *>(s)->sin6_addr.s6_addr;
}

// The family is tested first so that the bytes of a shorter sockaddr_in are never read as an IPv6
// address. s must not be null.
bool isMapped(const struct sockaddr *s) {
    return s->sa_family == AF_INET6 && memcmp(v6bytes(s), kMappedPrefix, 12) == 0;
}

}  // namespace

// Also turns the IPv6 switch off and clears the static areas, so texts and addresses returned
// earlier lose their contents.
void sockaddr_reset_(void) { sa = SockaddrState(); }

int controlSupport4IPv6(int on) {
    sa.enableSupportIPv6 = on;
    return on;
}

// Returns getaddrinfo's own code; on 0 the caller releases *res with freeaddrinfo. With the IPv6
// switch off, family is ignored and AF_INET is used, even if the caller asked for AF_INET6.
int my_getaddrinfo_(const char *host, int port, int flags, int family, int socktype,
                    struct addrinfo **res) {
    struct addrinfo hints;
    memset(&hints, 0, sizeof(hints));
    hints.ai_flags = flags;
    hints.ai_socktype = socktype;
    hints.ai_family = sa.enableSupportIPv6 ? family : AF_INET;
    char service[16];
    const char *serv = nullptr;
    // A negative port means no service, so serv stays null; port 0 is still passed on, as "0".
    if (port >= 0) {
        snprintf(service, sizeof(service), "%d", port);
        serv = service;
    }
    return getaddrinfo(host, serv, &hints, res);
}

int sockaddr_isaddrspecial(const struct sockaddr *s, int kind) {
    if (!handled(s) || (kind != SOCKADDR_LOOPBACK && kind != SOCKADDR_WILDCARD)) return 0;
    if (s->sa_family == AF_INET) {
        // The INADDR_ constants are in host byte order, so the stored address is converted before
        // the comparison.
        in_addr_t a = ntohl(reinterpret_cast<const struct sockaddr_in *>(s)->sin_addr.s_addr);
        return kind == SOCKADDR_LOOPBACK ? a == INADDR_LOOPBACK : a == INADDR_ANY;
    }
    const unsigned char *b = v6bytes(s);
    if (kind == SOCKADDR_WILDCARD) return memcmp(b, &in6addr_any, 16) == 0;
    if (memcmp(b, &in6addr_loopback, 16) == 0) return 1;
    static const unsigned char lo4[4] = {127, 0, 0, 1};
    return isMapped(s) && memcmp(b + 12, lo4, 4) == 0;
}

// The family must be set beforehand, because it decides which structure is written. Only the
// address changes; the port and other fields stay as they were.
int sockaddr_setaddrspecial(struct sockaddr *s, int kind) {
    if (!handled(s) || (kind != SOCKADDR_LOOPBACK && kind != SOCKADDR_WILDCARD)) return -1;
    if (s->sa_family == AF_INET) {
        reinterpret_cast<struct sockaddr_in *>(s)->sin_addr.s_addr =
            htonl(kind == SOCKADDR_LOOPBACK ? INADDR_LOOPBACK : INADDR_ANY);
    } else {
        reinterpret_cast<struct sockaddr_in6 *>(s)->sin6_addr =
            kind == SOCKADDR_LOOPBACK ? in6addr_loopback : in6addr_any;
    }
    return 0;
}

// Only 0 has a firm meaning, namely equal addresses. A negative result can come from memcmp or
// from unusable or differing families. Ports aren't compared.
int sockaddr_cmpaddr(const struct sockaddr *a, const struct sockaddr *b) {
    if (!handled(a) || !handled(b) || a->sa_family != b->sa_family) return -1;
    if (a->sa_family == AF_INET) {
        return memcmp(&reinterpret_cast<const struct sockaddr_in *>(a)->sin_addr,
                      &reinterpret_cast<const struct sockaddr_in *>(b)->sin_addr, 4);
    }
    return memcmp(v6bytes(a), v6bytes(b), 16);
}

int sockaddr_cmpaddr2(const struct sockaddr *a, const struct sockaddr *b) {
    if (a == nullptr || b == nullptr) return -1;
    struct sockaddr_in tmp;
    if (a->sa_family == AF_INET && isMapped(b)) {
        // The converted address lies in the shared static area, so it is copied to tmp, which is
        // declared outside the branches to stay alive until the comparison.
        memcpy(&tmp, convertFromIPv4MappedIPv6(b), sizeof(tmp));
        b = reinterpret_cast<const struct sockaddr *>(&tmp);
    } else if (b->sa_family == AF_INET && isMapped(a)) {
        memcpy(&tmp, convertFromIPv4MappedIPv6(a), sizeof(tmp));
        a = reinterpret_cast<const struct sockaddr *>(&tmp);
    }
    return sockaddr_cmpaddr(a, b);
}

// 0 for equal ports, 1 for different ones, -1 when an address is unusable or the families differ,
// whatever the ports are.
int sockaddr_cmpport(const struct sockaddr *a, const struct sockaddr *b) {
    if (!handled(a) || !handled(b) || a->sa_family != b->sa_family) return -1;
    return sockaddr_getport(a) == sockaddr_getport(b) ? 0 : 1;
}

int sockaddr_setport(struct sockaddr *s, int port) {
    if (!handled(s) || port < 0) return -1;
    // Stored as given, so the caller applies htons first. Only the low 16 bits are kept.
    auto p = static_cast<in_port_t>(port & 0xffff);
    if (s->sa_family == AF_INET)
        reinterpret_cast<struct sockaddr_in *>(s)->sin_port = p;
    else
        reinterpret_cast<struct sockaddr_in6 *>(s)->sin6_port = p;
    return 0;
}

// Gives the port as stored, in network byte order: on a little-endian host port 80 comes back as
// 20480 until ntohs is applied.
int sockaddr_getport(const struct sockaddr *s) {
    if (!handled(s)) return -1;
    if (s->sa_family == AF_INET) return reinterpret_cast<const struct sockaddr_in *>(s)->sin_port;
    return reinterpret_cast<const struct sockaddr_in6 *>(s)->sin6_port;
}

char *sockaddr_ntop_address(const struct sockaddr *s, char *buf, int size, int withPort) {
    if (!handled(s) || buf == nullptr || size <= 0) return nullptr;
    const void *addr = s->sa_family == AF_INET
                           ? static_cast<const void *>(&reinterpret_cast<const struct sockaddr_in *>(s)->sin_addr)
                           : static_cast<const void *>(v6bytes(s));
    if (inet_ntop(s->sa_family, addr, buf, static_cast<socklen_t>(size)) == nullptr) return nullptr;
    int port = sockaddr_getport(s);
    // The port is added only when withPort is exactly 1 and the port isn't zero.
    if (withPort == 1 && port != 0) {
        char suffix[16];
        int n = snprintf(suffix, sizeof(suffix), ":%d", ntohs(static_cast<uint16_t>(port)));
        size_t len = strlen(buf);
        if (len + static_cast<size_t>(n) < static_cast<size_t>(size)) memcpy(buf + len, suffix, static_cast<size_t>(n) + 1);
    }
    return buf;
}

// Sets only the family and the address, so the port and other fields keep their old values, and a
// failure leaves s untouched. With the IPv6 switch on, s must have room for a sockaddr_in6.
int sockaddr_pton(struct sockaddr *s, const char *text) {
    if (s == nullptr || text == nullptr) return -1;
    struct in_addr a4;
    if (inet_pton(AF_INET, text, &a4) == 1) {
        auto *sin = reinterpret_cast<struct sockaddr_in *>(s);
        sin->sin_family = AF_INET;
        sin->sin_addr = a4;
        return 0;
    }
    struct in6_addr a6;
    if (sa.enableSupportIPv6 && inet_pton(AF_INET6, text, &a6) == 1) {
        auto *sin6 = reinterpret_cast<struct sockaddr_in6 *>(s);
        sin6->sin6_family = AF_INET6;
        sin6->sin6_addr = a6;
        return 0;
    }
    return -1;
}

int sockaddr_size(const struct sockaddr *s) {
    if (!handled(s)) return -1;
    return s->sa_family == AF_INET ? static_cast<int>(sizeof(struct sockaddr_in))
                                   : static_cast<int>(sizeof(struct sockaddr_in6));
}

int straddr_isIPv4(const char *text) {
    struct in_addr a;
    return text != nullptr && inet_pton(AF_INET, text, &a) == 1 ? 1 : 0;
}

// Judges the text alone and ignores the IPv6 switch, so it can accept a text that sockaddr_pton
// refuses.
int straddr_isIPv6(const char *text) {
    struct in6_addr a;
    return text != nullptr && inet_pton(AF_INET6, text, &a) == 1 ? 1 : 0;
}

int ipv4enabled(void) {
    if (sa.isIPv4Enabled != -1) return sa.isIPv4Enabled;
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0) {
        close(fd);
        sa.isIPv4Enabled = 1;
    } else if (errno == EAFNOSUPPORT) {
        sa.isIPv4Enabled = 0;
    }
    return sa.isIPv4Enabled;
}

int ipv6enabled(void) {
    // Tested before the remembered answer, so switching IPv6 off takes effect at once and
    // switching it on again brings back an earlier result.
    if (!sa.enableSupportIPv6) return 0;
    if (sa.isIPv6Enabled != -1) return sa.isIPv6Enabled;
    char host[1025];
    if (gethostname(host, sizeof(host)) != 0) {
        sa.isIPv6Enabled = 0;
        return 0;
    }
    // gethostname may leave out the terminator when it truncates a long name.
    host[sizeof(host) - 1] = '\0';
    struct addrinfo hints;
    memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_INET6;
    struct addrinfo *list = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &list) != 0) {
        sa.isIPv6Enabled = 0;
        return 0;
    }
    for (struct addrinfo *ai = list; ai != nullptr; ai = ai->ai_next) {
        if (ai->ai_family != AF_INET6 ||
            !isGlobalIPv6Address(reinterpret_cast<const struct sockaddr_in6 *>(ai->ai_addr)))
            continue;
        int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) continue;
        // No service was given to getaddrinfo, so the port is 0 and the system picks a free one.
        // The bind therefore tests whether the address belongs to this host, not whether some port
        // is free.
        int rc = bind(fd, ai->ai_addr, ai->ai_addrlen);
        close(fd);
        if (rc == 0) {
            sa.isIPv6Enabled = 1;
            break;
        }
    }
    freeaddrinfo(list);
    return sa.isIPv6Enabled;
}

// Rules out the special ranges one by one; whatever is left counts as global, including the
// unique-local range fc00::/7. Masking the second byte with 0xc0 compares just its top two bits,
// so fe80 to febf are all link-local.
int isGlobalIPv6Address(const struct sockaddr_in6 *sa6) {
    if (sa6 == nullptr) return 0;
    const unsigned char *b = sa6->sin6_addr.s6_addr;
    static const unsigned char zero12[12] = {0};
    if (memcmp(b, &in6addr_any, 16) == 0 || memcmp(b, &in6addr_loopback, 16) == 0) return 0;
    if (b[0] == 0xff) return 0;                          // group address
    if (b[0] == 0xfe && (b[1] & 0xc0) == 0x80) return 0;  // link-local fe80::/10
    if (b[0] == 0xfe && (b[1] & 0xc0) == 0xc0) return 0;  // site-local fec0::/10
    if (memcmp(b, kMappedPrefix, 12) == 0) return 0;      // IPv4-mapped
    if (memcmp(b, zero12, 12) == 0) return 0;             // IPv4-compatible
    return 1;
}

struct sockaddr *convertToIPv4MappedIPv6(const struct sockaddr *s) {
    if (s == nullptr || s->sa_family != AF_INET) return nullptr;
    const auto *sin = reinterpret_cast<const struct sockaddr_in *>(s);
    memset(&sa.mapped, 0, sizeof(sa.mapped));
    sa.mapped.sin6_family = AF_INET6;
    sa.mapped.sin6_port = sin->sin_port;
    memcpy(sa.mapped.sin6_addr.s6_addr, kMappedPrefix, 12);
    memcpy(sa.mapped.sin6_addr.s6_addr + 12, &sin->sin_addr, 4);
    return reinterpret_cast<struct sockaddr *>(&sa.mapped);
}

// Takes the last four bytes of any IPv6 address without checking the mapped prefix, so the caller
// tests for that first, as sockaddr_cmpaddr2 does with isMapped.
struct sockaddr *convertFromIPv4MappedIPv6(const struct sockaddr *s) {
    if (s == nullptr || s->sa_family != AF_INET6) return nullptr;
    const auto *sin6 = reinterpret_cast<const struct sockaddr_in6 *>(s);
    memset(&sa.v4form, 0, sizeof(sa.v4form));
    sa.v4form.sin_family = AF_INET;
    sa.v4form.sin_port = sin6->sin6_port;
    memcpy(&sa.v4form.sin_addr, sin6->sin6_addr.s6_addr + 12, 4);
    return reinterpret_cast<struct sockaddr *>(&sa.v4form);
}

char *sockAdd2Str_(const struct sockaddr_in *sin) {
    sa.addrText[0] = '\0';
    if (sin == nullptr) return sa.addrText;
    char dotted[INET_ADDRSTRLEN];
    if (inet_ntop(AF_INET, &sin->sin_addr, dotted, sizeof(dotted)) == nullptr) dotted[0] = '\0';
    snprintf(sa.addrText, sizeof(sa.addrText), "%s:%d", dotted, ntohs(sin->sin_port));
    return sa.addrText;
}

int Getportbyhost_(const char *text, int serviceId) {
    if (text == nullptr) return -1;
    const char *colon = strchr(text, ':');
    if (colon == nullptr) return -1;
    char digits[512];
    size_t n = strnlen(colon + 1, sizeof(digits) - 1);
    memcpy(digits, colon + 1, n);
    digits[n] = '\0';
    // strtol sets errno on overflow but doesn't clear it on success, so an old ERANGE would
    // otherwise be taken for a failure.
    errno = 0;
    long v = strtol(digits, nullptr, 10);
    // The margin of 3 keeps port + serviceId from overflowing an int for the highest service ID.
    if (errno == ERANGE || v > INT_MAX - 3 || v < INT_MIN) return -1;
    int port = static_cast<int>(v);
    // The services use consecutive ports from the base in the text: "host:5000" with service 2
    // gives 5002. Any other ID is logged and gets the base port unchanged.
    if (serviceId >= 0 && serviceId <= 3) return port + serviceId;
    vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 23, 6154, "%s: Invalid service ID %d"), "Getportbyhost_()",
              serviceId);
    return port;
}
