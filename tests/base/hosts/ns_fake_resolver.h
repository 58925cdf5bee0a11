// Test doubles for the name-service tests: a resolver that answers from a
// table and counts its calls (installed through the resolver seam), a fixed
// clock, and a recorder for the service's log hook.
#pragma once

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/runtime/clock.h"
#include "base/hosts/resolver_child.h"

namespace nsfake {

struct Resolver {
    // name -> (canonical name, numeric addresses)
    std::map<std::string, std::pair<std::string, std::vector<std::string>>> byName;
    // numeric address -> name
    std::map<std::string, std::string> byAddr;
    std::map<std::string, int> nameCalls;  // look-ups by name, per name asked
    std::map<std::string, int> addrCalls;  // look-ups by address, per address text
    int totalNameCalls = 0;
    int totalAddrCalls = 0;
};

inline Resolver &resolver() {
    static Resolver r;
    return r;
}

// Answers are real getaddrinfo lists of numeric hosts (so freeaddrinfo can
// release them) with the canonical name of the table put on the head.
inline int fakeGetaddrinfo(const char *host, int, int, int, int, struct addrinfo **res) {
    Resolver &r = resolver();
    r.nameCalls[host != nullptr ? host : ""]++;
    r.totalNameCalls++;
    *res = nullptr;
    if (host == nullptr) return EAI_NONAME;
    auto it = r.byName.find(host);
    if (it == r.byName.end()) return EAI_NONAME;
    struct addrinfo **tail = res;
    for (const std::string &addr : it->second.second) {
        struct addrinfo hints;
        memset(&hints, 0, sizeof(hints));
        hints.ai_flags = AI_NUMERICHOST;
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        struct addrinfo *one = nullptr;
        if (getaddrinfo(addr.c_str(), nullptr, &hints, &one) != 0) return EAI_FAIL;
        *tail = one;
        while (*tail != nullptr) {
            (*tail)->ai_flags = 0;
            tail = &(*tail)->ai_next;
        }
    }
    if (*res != nullptr) (*res)->ai_canonname = strdup(it->second.first.c_str());
    return 0;
}

inline int fakeGetnameinfo(const struct sockaddr *sa, socklen_t, char *host, socklen_t hostlen,
                           char *, socklen_t, int) {
    Resolver &r = resolver();
    char text[INET6_ADDRSTRLEN] = "";
    if (sa->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const struct sockaddr_in *>(sa)->sin_addr, text, sizeof(text));
    else if (sa->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const struct sockaddr_in6 *>(sa)->sin6_addr, text,
                  sizeof(text));
    r.addrCalls[text]++;
    r.totalAddrCalls++;
    auto it = r.byAddr.find(text);
    if (it == r.byAddr.end()) return EAI_NONAME;
    snprintf(host, hostlen, "%s", it->second.c_str());
    return 0;
}

inline void install() {
    static const nsResolverSeam seam = {fakeGetaddrinfo, fakeGetnameinfo};
    nb_setResolverSeam_(&seam);
}

// Fixed clock.
inline time_t &now() {
    static time_t t = 1000000;
    return t;
}
inline time_t fixedClock() { return now(); }
inline void fixClock(time_t at) {
    now() = at;
    vq_setTimeSource_(fixedClock);
}

// Log-hook recorder.
struct Line {
    int level;
    std::string text;
};
inline std::vector<Line> &lines() {
    static std::vector<Line> l;
    return l;
}
inline void recordLine(int level, const char *text) { lines().push_back({level, text}); }
inline bool logged(const std::string &text) {
    for (const Line &l : lines())
        if (l.text == text) return true;
    return false;
}

// An IPv4 socket address.
inline struct sockaddr_in v4(const char *text, int port = 0) {
    struct sockaddr_in a;
    memset(&a, 0, sizeof(a));
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, text, &a.sin_addr);
    return a;
}
inline struct sockaddr_in6 v6(const char *text) {
    struct sockaddr_in6 a;
    memset(&a, 0, sizeof(a));
    a.sin6_family = AF_INET6;
    inet_pton(AF_INET6, text, &a.sin6_addr);
    return a;
}
inline const struct sockaddr *sa(const void *p) { return static_cast<const struct sockaddr *>(p); }

}  // namespace nsfake
