// TLS on grid connections: the parameter text's refusals, the client
// handshake against the library's own TLS listening channel (run by a child
// process on loopback, with certificates this test makes), the peer-name
// rules, a silent peer, and whole-buffer reads across several records.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "grid/kernel/vem_errno.h"
#include "grid/kernel/vem_header.h"
#include "grid/transport/block_io.h"
#include "grid/transport/chan_io.h"
#include "grid/transport/chan_socket.h"
#include "grid/transport/chan_table.h"
#include "grid/transport/chan_tls.h"
#include "tests/grid/tls_cert.h"
#include "tests/support/peer_fixture.h"
#include "tests/support/test_support.h"

namespace {

// The library's TLS listening channel in a child process: every message a
// connection sends comes back unchanged. The child stops after 20 seconds.
struct TlsEchoServer {
    pid_t pid = -1;
    int port = 0;

    bool start(const std::string &params) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            signal(SIGPIPE, SIG_IGN);
            alarm(20);
            chan_prm prm = {};
            prm.writeBatch = 100;
            _chanInit_(&prm);
            int s = chanSSLServerSocket(0, params.c_str());
            int p = s >= 0 && vqtest::inheritableFds().count(s) == 0 ? sockfd_getport(s) : -1;
            if (write(fds[1], &p, sizeof(p)) != sizeof(p)) _exit(2);
            close(fds[1]);
            if (s < 0) _exit(2);
            for (;;) {
                list_t *active = nullptr;
                _chanPoll_(nullptr, 0, &active, 1000);
                for (list_t *e = active->forw; e != active; e = e->forw) {
                    auto *c = reinterpret_cast<chan_entry *>(e);
                    if (c->ready == CHAN_READY && !c->isConn) {
                        _chanAccept_(c);
                    } else if (c->ready == CHAN_READY) {
                        chan_buf *b = _chanDequeue_(c);
                        _chanEnque_(c, b->data, b->len);
                        b->data = nullptr;
                        _chanFreeBuf_(b);
                    } else if (c->ready == CHAN_ERROR && c->isConn) {
                        _chanClose_(c);
                    }
                }
            }
        }
        close(fds[1]);
        bool ok = read(fds[0], &port, sizeof(port)) == sizeof(port) && port > 0;
        close(fds[0]);
        return ok;
    }
    ~TlsEchoServer() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

int connectTo(int port) {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    if (connect(s, reinterpret_cast<struct sockaddr *>(&a), sizeof(a)) != 0) {
        close(s);
        return -1;
    }
    return s;
}

}  // namespace

TEST(ChanTls, ParameterTextRefusals) {
    struct {
        const char *params;
        int server;
        int err;  // 0: a context is made
    } cases[] = {
        {nullptr, 0, 0},
        {"ssl[SERVER_AUTH=none]", 0, 0},
        {"SSL[FILETYPE=DER]", 0, VEME_SSL_CONF},
        {"TLS[CIPHER=x]", 0, VEME_SSL_CONF},
        {"SSL[CIPHER=no-such-suite]", 0, VEME_SSL_CONF},
        {"SSL[COLOR=red]", 0, VEME_SSL_CONF},
        {"SSL[CERTIFICATE=/nonexistent.pem]", 1, VEME_SSL_CONF},
        {"SSL[SERVER_AUTH={unclosed]", 0, VEME_SSL_CONF},
    };
    for (const auto &c : cases) {
        vemerrno = 0;
        SSL_CTX *ctx = chanSSLinit(c.params, c.server);
        if (c.err == 0) {
            ASSERT_NE(ctx, nullptr) << (c.params ? c.params : "(null)");
            EXPECT_EQ(SSL_CTX_get_verify_mode(ctx), SSL_VERIFY_NONE);
            EXPECT_EQ(SSL_CTX_get_min_proto_version(ctx), TLS1_2_VERSION);
            chan_SSL_CTX_free(ctx);
        } else {
            EXPECT_EQ(ctx, nullptr) << c.params;
            EXPECT_EQ(vemerrno, c.err) << c.params;
        }
    }
}

TEST(ChanTls, PeerNameRules) {
    vqtest::TempDir dir;
    vqtest::makeTlsCert(dir, "node1");
    std::string cert = dir.file("cert.pem"), key = dir.file("key.pem");
    TlsEchoServer server;
    ASSERT_TRUE(server.start("SSL[CERTIFICATE=" + cert + ",PRIVATE_KEY=" + key + "]"));
    struct {
        const char *rule;
        const char *peerName;
        const char *hosts;
        int err;
    } cases[] = {
        {"HOST", "corekd", "node1", 0},
        {"HOST", "corekd", "other node1.example.com", 0},
        {"HOST", "corekd", "node10", VEME_SSL_CERT},
        {"{node1}", "ruksc", "x", 0},
        {"corekd{node1}", "corekd", "x", 0},
        {"corekd{node1}", "ruksc", "x", VEME_SSL_CERT},
        {"{node1} corekd{other}", "corekd", "x", VEME_SSL_CERT},
        {"NONE", "corekd", "x", 0},
    };
    for (const auto &c : cases) {
        std::string params = "SSL[SERVER_AUTH=" + std::string(c.rule) + ",CAFILE=" + cert + "]";
        SSL_CTX *ctx = chanSSLinit(params.c_str(), 0);
        ASSERT_NE(ctx, nullptr) << c.rule;
        int s = connectTo(server.port);
        ASSERT_GE(s, 0);
        SSL *conn = nullptr;
        vemerrno = 0;
        int rc = chanSSLConnect(ctx, &conn, params.c_str(), c.peerName, c.hosts, s, 5000);
        EXPECT_EQ(rc, c.err == 0 ? 0 : -1) << c.rule << " " << c.peerName << " " << c.hosts;
        EXPECT_EQ(vemerrno, c.err) << c.rule << " " << c.peerName << " " << c.hosts;
        if (conn != nullptr) chan_SSL_free(conn);
        close(s);
        chan_SSL_CTX_free(ctx);
    }
}

TEST(ChanTls, WholeMessagesAcrossRecords) {
    vqtest::TempDir dir;
    vqtest::makeTlsCert(dir, "node1");
    TlsEchoServer server;
    ASSERT_TRUE(server.start("SSL[CERTIFICATE=" + dir.file("cert.pem") + ",PRIVATE_KEY=" + dir.file("key.pem") +
                             "]"));
    SSL_CTX *ctx = chanSSLinit(nullptr, 0);
    ASSERT_NE(ctx, nullptr);
    int s = connectTo(server.port);
    ASSERT_GE(s, 0);
    SSL *conn = nullptr;
    ASSERT_EQ(chanSSLConnect(ctx, &conn, nullptr, "corekd", "node1", s, 5000), 0);
    sockSetIoTimeout_(s, 5000);
    const int body = 20000;
    std::vector<char> msg(VEM_HEADER_LEN + body);
    vemHeader hdr;
    initheader(&hdr);
    hdr.opcode = 9;
    hdr.length = body;
    XDR xdrs;
    xdrmem_create(&xdrs, msg.data(), VEM_HEADER_LEN, XDR_ENCODE);
    ASSERT_TRUE(xdr_header(&xdrs, &hdr));
    xdr_destroy(&xdrs);
    for (int i = 0; i < body; i++) msg[static_cast<size_t>(VEM_HEADER_LEN + i)] = static_cast<char>(i * 7);
    ASSERT_EQ(sslwriteblock(conn, msg.data(), static_cast<int>(msg.size())), static_cast<int>(msg.size()));
    std::vector<char> back(VEM_HEADER_LEN + body + 16, '\x5a');
    ASSERT_EQ(sslreadblock(conn, back.data(), VEM_HEADER_LEN), VEM_HEADER_LEN);
    ASSERT_EQ(sslreadblock(conn, back.data() + VEM_HEADER_LEN, body), body);
    EXPECT_TRUE(std::equal(msg.begin(), msg.end(), back.begin()));
    EXPECT_EQ(back[VEM_HEADER_LEN + body], '\x5a');  // nothing past the count
    chan_SSL_free(conn);
    close(s);
    chan_SSL_CTX_free(ctx);
}

TEST(ChanTls, SilentPeerTimesOut) {
    vqtest::TestPeer peer;
    ASSERT_TRUE(peer.start("read-limit 1\n"));  // takes a byte, then neither reads nor answers
    SSL_CTX *ctx = chanSSLinit(nullptr, 0);
    ASSERT_NE(ctx, nullptr);
    int s = connectTo(peer.port());
    ASSERT_GE(s, 0);
    SSL *conn = nullptr;
    vemerrno = 0;
    EXPECT_EQ(chanSSLConnect(ctx, &conn, nullptr, "corekd", "h", s, 300), -1);
    EXPECT_EQ(vemerrno, VEME_TIMEOUT);
    EXPECT_EQ(conn, nullptr);
    close(s);
    chan_SSL_CTX_free(ctx);
}

TEST(ChanTls, WriteOnAClosedConnectionFailsWithoutEndingTheProcess) {
    vqtest::TempDir dir;
    vqtest::makeTlsCert(dir, "node1");
    TlsEchoServer server;
    ASSERT_TRUE(server.start("SSL[CERTIFICATE=" + dir.file("cert.pem") + ",PRIVATE_KEY=" + dir.file("key.pem") +
                             "]"));
    SSL_CTX *ctx = chanSSLinit(nullptr, 0);
    ASSERT_NE(ctx, nullptr);
    int s = connectTo(server.port);
    ASSERT_GE(s, 0);
    SSL *conn = nullptr;
    ASSERT_EQ(chanSSLConnect(ctx, &conn, nullptr, "corekd", "node1", s, 5000), 0);
    // The sending side is shut: a write raises SIGPIPE, which must not end
    // the caller.
    ASSERT_EQ(shutdown(s, SHUT_WR), 0);
    char msg[64] = {};
    EXPECT_EQ(sslwriteblock(conn, msg, sizeof(msg)), -1);
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);  // taken back, not left pending
    chan_SSL_free(conn);
    close(s);
    chan_SSL_CTX_free(ctx);
}
