// Kernel client handles over TLS against a loopback TLS corekd
// (tests/peers/tlscorekd) whose certificate the test makes: the server's
// name is checked only when SERVER_AUTH asks for it, and the read time-out
// bounds a reply the daemon trickles one byte per record.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "grid/kernel/vem_call.h"
#include "grid/kernel/vem_errno.h"
#include "tests/grid/kernel/corekd_fixture.h"
#include "tests/grid/tls_cert.h"
#include "tests/grid/tls_corekd.h"

namespace {

// Opens a TLS handle to corehost with the client parameter text and the
// read time-out in seconds.
vem_handle *openTls(int port, const std::string &params, int readTimeout = 10) {
    std::string conf = corekdtest::confDir().write(
        "tls.conf", "RUK_MASTER_LIST=corehost\nRUK_KD_PORT=1\nRUK_TRANSPORT_SECURITY=SSL\nRUK_KD_TS_PORT=" +
                        std::to_string(port) + "\nRUK_READ_TIMEOUT=" + std::to_string(readTimeout) + "\n" +
                        (params.empty() ? "" : "RUK_CLIENT_TS_PARAMS=\"" + params + "\"\n"));
    return corekdtest::openWith(conf);
}

// A header-only request for the opcode.
std::vector<char> headerRequest(int opcode) {
    std::vector<char> req(VEM_HEADER_LEN);
    vemHeader hdr;
    initheader(&hdr);
    hdr.opcode = opcode;
    XDR xdrs;
    xdrmem_create(&xdrs, req.data(), VEM_HEADER_LEN, XDR_ENCODE);
    if (!xdr_encodemsg(&xdrs, nullptr, &hdr, nullptr)) ADD_FAILURE() << "request not encoded";
    xdr_destroy(&xdrs);
    return req;
}

}  // namespace

TEST(VemTlsTest, ServerNameCheck) {
    struct Case {
        const char *cn;
        const char *rule;  // SERVER_AUTH, or null for a parameter text without it
        bool opens;
    } cases[] = {
        {"corekd", "{corekd}", true},
        {"other", "{corekd}", false},
        {"other", "{fallback} corekd{other}", true},
        {"fallback", "{fallback} ruksc{other}", true},
        {"other", "ruksc{other}", false},  // names nobody for corekd
        {"corehost", "HOST", true},
        {"elsewhere", "HOST", false},
        {"other", nullptr, true},
        {"other", "NONE", true},
    };
    for (const Case &c : cases) {
        vqtest::TempDir dir;
        vqtest::makeTlsCert(dir, c.cn);
        vqtest::TlsCorekd peer;
        ASSERT_TRUE(peer.start(dir)) << c.cn;
        std::string params = c.rule != nullptr ? "SSL[SERVER_AUTH=" + std::string(c.rule) +
                                                     ",CAFILE=" + dir.file("cert.pem") + "]"
                                               : "";
        vemerrno = 0;
        vem_handle *h = openTls(peer.port, params);
        if (!c.opens) {
            EXPECT_EQ(h, nullptr) << c.cn << " " << c.rule;
            EXPECT_EQ(vemerrno, 84) << c.cn;
            continue;
        }
        ASSERT_NE(h, nullptr) << c.cn << " " << vem_strerror(vemerrno);
        // A whole exchange goes through the TLS connection.
        std::vector<char> req = headerRequest(30);
        vemHeader hdr;
        EXPECT_EQ(callcorekd(h, req.data(), VEM_HEADER_LEN, &hdr, nullptr, 31), 0);
        EXPECT_EQ(hdr.opcode, 31);
        vem_close(h);
    }
}

// The read time-out bounds a whole reply over TLS: a daemon that sends its
// reply one byte per record, each well within the time-out, fails the call
// with a socket error once the time-out ran out (the reply would take 11 s);
// one that trickles fast enough is answered.
TEST(VemTlsTest, ReadTimeOutBoundsATrickledReply) {
    struct Case {
        const char *trickleMs;
        int readTimeout;
        int err;  // 0: answered
    } cases[] = {
        {"400", 2, VEME_SOCKET},
        {"20", 10, 0},
    };
    vqtest::TempDir dir;
    vqtest::makeTlsCert(dir, "corekd");
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("trickle ") + c.trickleMs);
        vqtest::TlsCorekd peer;
        ASSERT_TRUE(peer.start(dir, {"--trickle", c.trickleMs}));
        vem_handle *h = openTls(peer.port, "", c.readTimeout);
        ASSERT_NE(h, nullptr) << vem_strerror(vemerrno);
        std::vector<char> req = headerRequest(30);
        vemHeader hdr;
        vemerrno = 0;
        int rc = callcorekd(h, req.data(), VEM_HEADER_LEN, &hdr, nullptr, 31);
        if (c.err == 0) {
            EXPECT_EQ(rc, 0) << vem_strerror(vemerrno);
            EXPECT_EQ(hdr.opcode, 31);
        } else {
            EXPECT_EQ(rc, -1);
            EXPECT_EQ(vemerrno, c.err);
        }
        vem_close(h);
    }
}
