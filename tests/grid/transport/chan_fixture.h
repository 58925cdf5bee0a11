// What the channel tests share: loopback addresses and the hex text of a
// grid header as a peer script writes it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace chantest {

inline struct sockaddr_in loopback(int port) {
    struct sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    return a;
}

inline const struct sockaddr *sa(const struct sockaddr_in &a) {
    return reinterpret_cast<const struct sockaddr *>(&a);
}

// A grid header: version 6, opcode, length, then four zero words.
inline std::string hdrHex(int opcode, unsigned length) {
    char buf[128];
    snprintf(buf, sizeof(buf), "00000006 %08x %08x 00000000 00000000 00000000 00000000",
             static_cast<unsigned>(opcode), length);
    return buf;
}

}  // namespace chantest
