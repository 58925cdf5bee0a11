/*
 * Resolves host names and IPv4 addresses through the system resolver and, for names, narrows the
 * answer to the one address that ranks best in the host network filter. A filtered look-up passes
 * the time-out guard and the resolver, then ranks the returned addresses by pattern index, and
 * last copies the winner into static storage. The guard only probes whether a resolution finishes
 * in time; the answer itself comes from a second resolution in this process. Guard state and
 * filtered answer share one lazily built static object, so the next filtered answer overwrites the
 * last.
 */
#include "base/hosts/filtered_lookup.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/times.h>

#include <climits>
#include <cstring>

#include "base/conf/env_startup.h"
#include "base/conf/host_net_filter.h"
#include "base/hosts/ip_mask_order.h"
#include "base/hosts/name_service.h"
#include "base/hosts/resolver_child.h"
#include "base/runtime/addr_range.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/os_shim.h"

int libHostLookupTimeout = -1;

namespace {

// Bounds of the filtered answer.
const int kNameArea = 128;  // 127 characters and the terminator
const int kMaxAliases = 35;

// The filtered answer of filteredGetHostByName.
struct FilteredAnswer {
    char name[kNameArea];
    char aliasText[kMaxAliases][kNameArea];
    char *aliases[kMaxAliases + 1];
    struct in_addr addr;
    char *addrs[2];
    struct hostent he;
};

// Lines of the guard's child reach the library's log.
void toLibraryLog(int level, const char *text) { vq_syslog(level, "%s", text); }

struct GuardState {
    nsState ns;
    GuardState() {
        ns.syslogFunctionPointer = toLibraryLog;
        ns.child.hostentRequests = 1;
    }
};

struct FilteredLookup {
    GuardState guard;
    FilteredAnswer answer;
};

// Building the object on the first call means that the guard state is ready even when a look-up
// runs during the static initialization of another source file.
FilteredLookup &fl() {
    static FilteredLookup m;
    return m;
}

// The guard's state, with the library's current log classes.
nsState *guard() {
    nsState *st = &fl().guard.ns;
    // Copied before each request, so that a change of logclass after the first look-up reaches the
    // guard too.
    st->my_logclass = logclass;
    return st;
}

bool classOn(int mask) { return (logclass & mask) != 0; }

// The microsecond difference may be negative and then corrects the seconds: from 1 s 900000 us to
// 2 s 100000 us gives 1000 - 800 = 200 ms.
double msOf(const struct timeval &a, const struct timeval &b) {
    return (b.tv_sec - a.tv_sec) * 1000.0 + (b.tv_usec - a.tv_usec) / 1000.0;
}

// Calls the resolver, timed and logged at LOG_INFO when the timing level asks.
template <typename Call>
struct hostent *timedResolve(const char *what, Call call) {
    // clockticks divides the CPU times below, so a value of zero or less takes the untimed way.
    if (timinglevel <= 0 || clockticks <= 0) return call();
    struct timeval t0;
    struct timeval t1;
    struct tms c0;
    struct tms c1;
    gettimeofday(&t0, nullptr);
    times(&c0);
    struct hostent *hp = call();
    gettimeofday(&t1, nullptr);
    times(&c1);
    vq_syslog(LOG_INFO, "L%d %s rtime %.2f ms, utime %.2f ms, stime %.2f ms", 0, what, msOf(t0, t1),
              static_cast<double>(c1.tms_utime - c0.tms_utime) * 1000.0 / clockticks,
              static_cast<double>(c1.tms_stime - c0.tms_stime) * 1000.0 / clockticks);
    return hp;
}

// A look-up behind the guard: without a time-out the resolver's own answer
// (a child started before is stopped); else null when the guard says the
// resolution failed or timed out, and otherwise the resolver's answer, timed.
template <typename Call>
struct hostent *guardedResolve(const char *text, int byName, const char *what, Call call) {
    if (libHostLookupTimeout < 0) {
        libStopResolverChild();
        return call();
    }
    int r = libResolveHostByDNS(text, byName, libHostLookupTimeout);
    // Results 0 and 3 both fall through, so a guard that fails costs the time-out but not the
    // look-up.
    if (r == 1 || r == 2) return nullptr;
    return timedResolve(what, call);
}

// Copies at most kNameArea - 1 characters.
void copyName(char *dst, const char *src) {
    // A name of 200 characters gives n = 127, and the terminator lands in dst[127], the last byte;
    // dst must therefore have kNameArea bytes.
    size_t n = strnlen(src, kNameArea - 1);
    memcpy(dst, src, n);
    dst[n] = '\0';
}

// The hostent built here points only into the static answer, so a caller must not free anything in
// it. addr must hold at least four bytes.
struct hostent *buildFilteredAnswer(const struct hostent *hp, const char *addr) {
    FilteredAnswer &a = fl().answer;
    copyName(a.name, hp->h_name != nullptr ? hp->h_name : "");
    int n = 0;
    for (; hp->h_aliases != nullptr && hp->h_aliases[n] != nullptr && n < kMaxAliases; ++n) {
        copyName(a.aliasText[n], hp->h_aliases[n]);
        a.aliases[n] = a.aliasText[n];
    }
    a.aliases[n] = nullptr;
    memcpy(&a.addr, addr, sizeof(a.addr));
    a.addrs[0] = reinterpret_cast<char *>(&a.addr);
    a.addrs[1] = nullptr;
    a.he.h_name = a.name;
    a.he.h_aliases = a.aliases;
    a.he.h_addrtype = AF_INET;
    a.he.h_length = 4;
    a.he.h_addr_list = a.addrs;
    return &a.he;
}

}  // namespace

int matchAddrWithVqdHostNetFilter(const char *text) {
    static const char *const me = "matchAddrWithVqdHostNetFilter";
    if (initenv_(nullptr, nullptr) < 0) return -1;
    const vqdHostNetFilter &f = vqdHostNetFilter_;
    if (f.numPatterns <= 0 || f.patterns == nullptr) return 0;
    if (text == nullptr || *text == '\0') return -1;
    for (int i = 0; i < f.numPatterns; ++i) {
        if (f.patterns[i] == nullptr) {
            if (classOn(LC_COMM)) vq_syslog(LOG_DEBUG, "%s: VQD_HOST_NET_FILTER[%d] is NULL", me, i);
            // A null entry keeps its place in the order: with the patterns {null, P} an address
            // inside P gets position 1.
            continue;
        }
        if (withinAddrRange(f.patterns[i], text)) {
            if (classOn(LC_COMM))
                vq_syslog(LOG_DEBUG, "%s: %s matched the filter %s, preferencial order is %d", me, text,
                          f.patterns[i], i);
            return i;
        }
    }
    if (classOn(LC_COMM))
        vq_syslog(LOG_DEBUG, "%s: Cannot find a match of %s in VQD_HOST_NET_FILTER", me, text);
    return -1;
}

struct hostent *filteredGetHostByName(const char *name) {
    static const char *const me = "filteredGetHostByName()";
    if (classOn(LC_EXEC | LC_TRACE)) vq_syslog(LOG_DEBUG, "%s: Entering ... ", me);
    struct hostent *hp = nb_gethostbyname(name);
    if (hp == nullptr) return nullptr;
    const vqdHostNetFilter &f = vqdHostNetFilter_;
    if (f.numPatterns <= 0 || f.patterns == nullptr) {
        twc_reorderaddrlistbymask2(hp, rukPreferredIPMaskList);
        return hp;
    }
    const char *chosen = nullptr;
    int best = INT_MAX;
    // The lowest position wins: positions 2, -1 and 1 for three addresses make the third one the
    // choice. The strict comparison lets the address listed first win a tie, and position 0 ends
    // the scan because nothing can rank better.
    for (int i = 0; hp->h_addr_list != nullptr && hp->h_addr_list[i] != nullptr; ++i) {
        struct in_addr in;
        memcpy(&in, hp->h_addr_list[i], sizeof(in));
        char text[INET_ADDRSTRLEN];
        if (inet_ntop(AF_INET, &in, text, sizeof(text)) == nullptr) {
            vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 1, "%s: %s() failed."), me, "inet_ntoa");
            return nullptr;
        }
        int pos = matchAddrWithVqdHostNetFilter(text);
        if (pos < 0) continue;
        if (pos < best) {
            best = pos;
            chosen = hp->h_addr_list[i];
        }
        if (pos == 0) break;
    }
    if (chosen == nullptr) {
        if (classOn(LC_COMM))
            vq_syslog(LOG_DEBUG, "%s: host %s does not contain an IP to match VQD_HOST_NET_FILTER", me,
                      hp->h_name != nullptr ? hp->h_name : "");
        return nullptr;
    }
    // chosen still points into the resolver's list, so the address is copied before another
    // look-up can overwrite that list.
    struct hostent *out = buildFilteredAnswer(hp, chosen);
    if (classOn(LC_COMM)) {
        char text[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, out->h_addr_list[0], text, sizeof(text));
        vq_syslog(LOG_DEBUG, "%s: set IP address %s for host %s to match VQD_HOST_NET_FILTER", me, text,
                  out->h_name);
    }
    return out;
}

struct hostent *nb_gethostbyname(const char *name) {
    if (classOn(LC_TRACE))
        vq_syslog(LOG_DEBUG, "%s: Entering ... for %s", "nb_gethostbyname()", name != nullptr ? name : "");
    if (name == nullptr) return nullptr;
    // The lambda defers the resolver call, so that the guard can refuse first and the timing
    // covers only the resolution made here.
    return guardedResolve(name, 1, "gethostbyname",
                          [name] { return nb_getHostentSeam_()->gethostbyname(name); });
}

struct hostent *nb_gethostbyaddr(const void *addr) {
    if (addr == nullptr) return nullptr;
    char text[INET_ADDRSTRLEN] = "";
    // The guard's child takes the address as text, while the resolver gets the raw four bytes,
    // which must be in network order.
    inet_ntop(AF_INET, addr, text, sizeof(text));
    if (classOn(LC_TRACE)) vq_syslog(LOG_DEBUG, "%s: Entering ... for %s", "nb_gethostbyaddr()", text);
    return guardedResolve(text, 0, "gethostbyaddr",
                          [addr] { return nb_getHostentSeam_()->gethostbyaddr(addr, 4, AF_INET); });
}

int libResolveHostByDNS(const char *text, int byName, int timeoutMs) {
    return resolveHostByDNS(guard(), text, byName, timeoutMs);
}

void libStopResolverChild(void) { nsStopResolverChild(&fl().guard.ns); }
