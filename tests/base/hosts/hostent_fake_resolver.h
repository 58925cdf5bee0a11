// A stand-in for the system's hostent look-ups (installed through
// nb_setHostentSeam_): answers from a table, hangs for names beginning with
// "slow", and writes the process id of every call to a file, so that tests
// see the look-ups of the resolver child (a forked copy of the test process)
// as well as their own.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/hosts/resolver_child.h"

namespace hefake {

struct Host {
    std::string name;
    std::vector<std::string> aliases;
    std::vector<std::string> addrs;
};

struct Resolver {
    std::map<std::string, Host> byName;
    std::map<std::string, Host> byAddr;  // dotted address -> host
    std::string callLog;                 // file receiving "<pid> <what>" lines; none when empty
    // Storage of the last answer, as the system keeps it.
    std::string name;
    std::vector<std::string> aliasText;
    std::vector<char *> aliases;
    std::vector<in_addr> addrValues;
    std::vector<char *> addrs;
    struct hostent he {};
};

inline Resolver &resolver() {
    static Resolver r;
    return r;
}

inline void note(const std::string &what) {
    Resolver &r = resolver();
    if (r.callLog.empty()) return;
    int fd = open(r.callLog.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (fd < 0) return;
    std::string line = std::to_string(getpid()) + " " + what + "\n";
    ssize_t cc = write(fd, line.data(), line.size());
    (void)cc;
    close(fd);
}

inline struct hostent *answer(const Host &h) {
    Resolver &r = resolver();
    r.name = h.name;
    r.aliasText = h.aliases;
    r.aliases.clear();
    for (std::string &a : r.aliasText) r.aliases.push_back(a.data());
    r.aliases.push_back(nullptr);
    r.addrValues.clear();
    for (const std::string &a : h.addrs) {
        in_addr v{};
        inet_pton(AF_INET, a.c_str(), &v);
        r.addrValues.push_back(v);
    }
    r.addrs.clear();
    for (in_addr &v : r.addrValues) r.addrs.push_back(reinterpret_cast<char *>(&v));
    r.addrs.push_back(nullptr);
    r.he.h_name = r.name.data();
    r.he.h_aliases = r.aliases.data();
    r.he.h_addrtype = AF_INET;
    r.he.h_length = 4;
    r.he.h_addr_list = r.addrs.data();
    return &r.he;
}

inline struct hostent *fakeByName(const char *name) {
    note(std::string("name ") + name);
    if (strncmp(name, "slow", 4) == 0)
        for (;;) pause();
    auto it = resolver().byName.find(name);
    return it == resolver().byName.end() ? nullptr : answer(it->second);
}

inline struct hostent *fakeByAddr(const void *addr, socklen_t, int) {
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, addr, text, sizeof(text));
    note(std::string("addr ") + text);
    auto it = resolver().byAddr.find(text);
    return it == resolver().byAddr.end() ? nullptr : answer(it->second);
}

inline void install() {
    static const nsHostentSeam seam = {fakeByName, fakeByAddr};
    nb_setHostentSeam_(&seam);
}

// The "<pid> <what>" lines written so far.
inline std::vector<std::pair<int, std::string>> calls() {
    std::vector<std::pair<int, std::string>> out;
    std::ifstream in(resolver().callLog);
    int pid = 0;
    std::string what;
    while (in >> pid && std::getline(in, what)) out.emplace_back(pid, what.substr(1));
    return out;
}

// Addresses of a hostent as dotted texts.
inline std::vector<std::string> addrsOf(const struct hostent *he) {
    std::vector<std::string> out;
    for (char **p = he->h_addr_list; p != nullptr && *p != nullptr; ++p) {
        char text[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, *p, text, sizeof(text));
        out.push_back(text);
    }
    return out;
}

inline std::vector<std::string> aliasesOf(const struct hostent *he) {
    std::vector<std::string> out;
    for (char **p = he->h_aliases; p != nullptr && *p != nullptr; ++p) out.push_back(*p);
    return out;
}

inline in_addr_t ip(const char *text) { return inet_addr(text); }

}  // namespace hefake
