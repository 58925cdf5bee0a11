#include "grid/transport/proxy_table.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "base/runtime/os_shim.h"
#include "grid/kernel/vem_basics.h"
#include "grid/transport/grid_conf.h"
#include "grid/transport/text_scan.h"

namespace {

const size_t kMaxField = 255;

struct proxyinfo {
    std::string destHost;
    int destLow, destHigh;
    std::string proxyHost;
    int proxyLow, proxyHigh;
};

enum class TableState { NotRead, Read, Failed };

struct ProxyTable {
    std::mutex lock;
    TableState state = TableState::NotRead;
    bool haveFile = false;
    std::vector<proxyinfo *> entries;  // never freed: handed-out texts stay valid
    std::string lastError;
};

ProxyTable &table() {
    static ProxyTable *t = new ProxyTable;
    return *t;
}

// A port number: plain decimal digits, no sign or leading zero, at most
// 65535 (the clients connect to it as a 16-bit port).
bool number(const std::string &s, int &out) {
    if (s.empty() || s.size() > 5) return false;
    out = atoi(s.c_str());
    return out <= 65535 && std::to_string(out) == s;
}

// "<host>:<a>[-<b>]" where the ports part runs to `end`; ranged tells whether
// a '-' must (or must not) appear.
bool parsePorts(const std::string &s, int &low, int &high, bool &ranged) {
    size_t dash = s.find('-');
    ranged = dash != std::string::npos;
    if (!ranged) return number(s, low) && number(s, high);
    return number(s.substr(0, dash), low) && number(s.substr(dash + 1), high);
}

bool parseProxyValue(const std::string &line, proxyinfo &e) {
    size_t p = line.find_first_not_of(' ');
    if (p == std::string::npos) return false;
    size_t colon = line.find(':', p);
    if (colon == std::string::npos || colon - p > kMaxField) return false;
    e.proxyHost = line.substr(p, colon - p);
    size_t blank = line.find(' ', colon + 1);
    if (blank == std::string::npos) return false;
    bool proxyRange = false, destRange = false;
    if (!parsePorts(line.substr(colon + 1, blank - colon - 1), e.proxyLow, e.proxyHigh, proxyRange))
        return false;
    p = line.find_first_not_of(' ', blank);
    if (p == std::string::npos) return false;
    colon = line.find(':', p);
    if (colon == std::string::npos || colon - p > kMaxField) return false;
    e.destHost = line.substr(p, colon - p);
    std::string rest = line.substr(colon + 1);
    if (rest.find(' ') != std::string::npos) return false;
    if (!parsePorts(rest, e.destLow, e.destHigh, destRange) || proxyRange != destRange) return false;
    return e.proxyLow >= 1 && e.proxyLow <= e.proxyHigh && e.destLow >= 1 && e.destLow <= e.destHigh &&
           e.proxyHigh - e.proxyLow == e.destHigh - e.destLow;
}

void readproxyconf(ProxyTable &t) {
    t.state = TableState::Read;
    // A process with raised rights takes the directory only from itself.
    const char *dir = rukconf_getenv("RUK_CONFDIR");
    if (dir == nullptr) return;
    std::string path = std::string(dir) + "/proxy.conf";
    if (path.size() >= 1024) return;
    FILE *fp = osFopenRegular_(path.c_str());
    if (fp == nullptr) return;
    t.haveFile = true;
    std::string line;
    std::vector<proxyinfo *> read;
    while (readLogicalLine(fp, line)) {
        auto *e = new proxyinfo;
        if (!parseProxyValue(line, *e)) {
            delete e;
            for (proxyinfo *x : read) delete x;
            read.clear();
            t.state = TableState::Failed;
            t.lastError = "Bad syntax for line <" + line + "> in proxy.conf, correct it and try again";
            break;
        }
        read.push_back(e);
    }
    if (t.state != TableState::Failed && ferror(fp)) {
        for (proxyinfo *x : read) delete x;
        read.clear();
        t.state = TableState::Failed;
        t.lastError = "Cannot read proxy.conf";
    }
    fclose(fp);
    t.entries = std::move(read);
}

}  // namespace

int rukns_getProxy_(const char *host, int port, char **proxyHost, int *proxyPort, char **errText) {
    ProxyTable &t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    if (t.state == TableState::NotRead) readproxyconf(t);
    static char none[] = "";
    if (proxyHost != nullptr) *proxyHost = none;
    if (proxyPort != nullptr) *proxyPort = 0;
    if (errText != nullptr) *errText = nullptr;
    if (t.state == TableState::Failed) {
        if (errText != nullptr) *errText = strdup(t.lastError.c_str());
        return -1;
    }
    if (!t.haveFile) return 0;
    for (const proxyinfo *e : t.entries) {
        if (host != nullptr && equalhost(e->destHost.c_str(), host) && port >= e->destLow &&
            port <= e->destHigh) {
            if (proxyHost != nullptr) *proxyHost = const_cast<char *>(e->proxyHost.c_str());
            if (proxyPort != nullptr) *proxyPort = e->proxyLow + (port - e->destLow);
            return 0;
        }
    }
    t.lastError = "Cannot find proxy information for <" + std::string(host != nullptr ? host : "") + ":" +
                  std::to_string(port) + ">, check proxy.conf and try again";
    if (errText != nullptr) *errText = strdup(t.lastError.c_str());
    return -1;
}

void rukns_getProxyLastError_(char **errText) {
    if (errText == nullptr) return;
    ProxyTable &t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    *errText = t.lastError.empty() ? nullptr : strdup(t.lastError.c_str());
}
