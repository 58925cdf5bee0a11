#include "base/sockaddr_util.h"

#include <cstdio>
#include <cstring>
#include <sys/socket.h>

namespace {

struct SockaddrState {
    int enableSupportIPv6 = 0;
};

SockaddrState sa;

}  // namespace

int controlSupport4IPv6(int on) {
    sa.enableSupportIPv6 = on;
    return on;
}

int my_getaddrinfo_(const char *host, int port, int flags, int family, int socktype,
                    struct addrinfo **res) {
    struct addrinfo hints;
    memset(&hints, 0, sizeof(hints));
    hints.ai_flags = flags;
    hints.ai_socktype = socktype;
    hints.ai_family = sa.enableSupportIPv6 ? family : AF_INET;
    char service[16];
    const char *serv = nullptr;
    if (port >= 0) {
        snprintf(service, sizeof(service), "%d", port);
        serv = service;
    }
    return getaddrinfo(host, serv, &hints, res);
}
