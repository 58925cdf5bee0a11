// TLS on grid connections: the parameter text's refusals, the client
// handshake against the library's own TLS listening channel (run by a child
// process on loopback, with certificates this test makes) and against
// openssl s_server, the peer-name rules, weak keys and digests on both
// sides, a silent peer, whole-buffer reads across several records, the
// socket's time-outs bounding whole blocks against a daemon that trickles its
// records or reads slowly, and a record that arrives in two pieces after an
// unrelated TLS failure.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <fcntl.h>
#include <poll.h>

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
#include "tests/grid/openssl_peer.h"
#include "tests/grid/tls_cert.h"
#include "tests/grid/tls_corekd.h"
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

// The parameters of a listening side with a self-signed certificate for
// node1, made in dir.
std::string certParams(const vqtest::TempDir &dir) {
    vqtest::makeTlsCert(dir, "node1");
    return "SSL[CERTIFICATE=" + dir.file("cert.pem") + ",PRIVATE_KEY=" + dir.file("key.pem") + "]";
}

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

// A grid message: the header for opcode 9 and the body's length, then body
// bytes made by byte(i).
template <class Byte>
std::vector<char> gridMessage(int body, Byte byte) {
    std::vector<char> msg(VEM_HEADER_LEN + body);
    vemHeader hdr;
    initheader(&hdr);
    hdr.opcode = 9;
    hdr.length = body;
    XDR xdrs;
    xdrmem_create(&xdrs, msg.data(), VEM_HEADER_LEN, XDR_ENCODE);
    bool ok = xdr_header(&xdrs, &hdr);
    xdr_destroy(&xdrs);
    if (!ok) ADD_FAILURE() << "header not encoded";
    for (int i = 0; i < body; i++) msg[static_cast<size_t>(VEM_HEADER_LEN + i)] = byte(i);
    return msg;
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
    TlsEchoServer server;
    ASSERT_TRUE(server.start(certParams(dir)));
    SSL_CTX *ctx = chanSSLinit(nullptr, 0);
    ASSERT_NE(ctx, nullptr);
    int s = connectTo(server.port);
    ASSERT_GE(s, 0);
    SSL *conn = nullptr;
    ASSERT_EQ(chanSSLConnect(ctx, &conn, nullptr, "corekd", "node1", s, 5000), 0);
    sockSetIoTimeout_(s, 5000);
    const int body = 20000;
    std::vector<char> msg = gridMessage(body, [](int i) { return static_cast<char>(i * 7); });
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
    TlsEchoServer server;
    ASSERT_TRUE(server.start(certParams(dir)));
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

namespace {

// A TLS connection to the loopback daemon on port, with the socket's
// time-outs set to timeoutMs (0: none); the socket, or -1.
int tlsTo(int port, SSL_CTX *ctx, SSL **conn, int timeoutMs) {
    int s = connectTo(port);
    if (s < 0) return -1;
    if (chanSSLConnect(ctx, conn, nullptr, "corekd", "node1", s, 5000) != 0 ||
        sockSetIoTimeout_(s, timeoutMs) != 0) {
        close(s);
        return -1;
    }
    return s;
}

}  // namespace

// The receive time-out bounds the whole block: a reply sent one byte per
// record, every record well within the time-out, fails the read once the
// time-out ran out (the reply would take 8.4 s), with the time-out's errno;
// a reply that trickles fast enough, or any reply on a socket without a
// time-out, is read whole.
TEST(ChanTls, ReceiveTimeOutBoundsATrickledBlock) {
    vqtest::TempDir dir;
    vqtest::makeTlsCert(dir, "node1");
    struct {
        const char *trickleMs;
        int timeoutMs;
        bool whole;
    } cases[] = {
        {"300", 1000, false},
        {"10", 10000, true},
        {"20", 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("trickle ") + c.trickleMs + ", time-out " + std::to_string(c.timeoutMs));
        vqtest::TlsCorekd peer;
        ASSERT_TRUE(peer.start(dir, {"--trickle", c.trickleMs}));
        SSL_CTX *ctx = chanSSLinit(nullptr, 0);
        ASSERT_NE(ctx, nullptr);
        SSL *conn = nullptr;
        int s = tlsTo(peer.port, ctx, &conn, c.timeoutMs);
        ASSERT_GE(s, 0);
        std::vector<char> req = gridMessage(0, [](int) { return 0; });
        ASSERT_EQ(sslwriteblock(conn, req.data(), VEM_HEADER_LEN), VEM_HEADER_LEN);
        char reply[VEM_HEADER_LEN];
        errno = 0;
        int got = sslreadblock(conn, reply, VEM_HEADER_LEN);
        if (c.whole) {
            ASSERT_EQ(got, VEM_HEADER_LEN);
            EXPECT_EQ(reply[7], 10);  // the opcode after the request's
        } else {
            EXPECT_EQ(got, -1);
            EXPECT_EQ(errno, EAGAIN);
        }
        EXPECT_EQ(fcntl(s, F_GETFL) & O_NONBLOCK, 0);  // blocking again
        chan_SSL_free(conn);
        close(s);
        chan_SSL_CTX_free(ctx);
    }
}

// The send time-out bounds the whole block too: a daemon that takes 16 KiB
// every 20 ms, so that no single wait runs out, fails a 64 MiB write once
// the time-out ran out; a block it takes in time is written whole.
TEST(ChanTls, SendTimeOutBoundsAWriteToASlowReader) {
    vqtest::TempDir dir;
    vqtest::makeTlsCert(dir, "node1");
    struct {
        int bytes;
        int timeoutMs;
        bool whole;
    } cases[] = {
        {64 << 20, 1000, false},
        {256 << 10, 10000, true},
        {256 << 10, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.bytes) + " bytes, time-out " + std::to_string(c.timeoutMs));
        vqtest::TlsCorekd peer;
        ASSERT_TRUE(peer.start(dir, {"--slow-read", "20", "--time-limit", "15"}));
        SSL_CTX *ctx = chanSSLinit(nullptr, 0);
        ASSERT_NE(ctx, nullptr);
        SSL *conn = nullptr;
        int s = tlsTo(peer.port, ctx, &conn, c.timeoutMs);
        ASSERT_GE(s, 0);
        std::vector<char> block(static_cast<size_t>(c.bytes), 'w');
        errno = 0;
        int put = sslwriteblock(conn, block.data(), c.bytes);
        if (c.whole) {
            EXPECT_EQ(put, c.bytes);
        } else {
            EXPECT_EQ(put, -1);
            EXPECT_EQ(errno, EAGAIN);  // the daemon is still there, reading
        }
        EXPECT_EQ(fcntl(s, F_GETFL) & O_NONBLOCK, 0);
        chan_SSL_free(conn);
        close(s);
        chan_SSL_CTX_free(ctx);
    }
}

namespace {

// Connects a client context made from params to the server on port,
// expecting the daemon corekd on the hosts; the grid error (0 when the
// handshake and the peer check passed).
int handshakeWith(int port, const std::string &params, const char *hosts) {
    SSL_CTX *ctx = chanSSLinit(params.c_str(), 0);
    if (ctx == nullptr) return vemerrno;
    int s = connectTo(port);
    if (s < 0) {
        chan_SSL_CTX_free(ctx);
        return -1;
    }
    SSL *conn = nullptr;
    vemerrno = 0;
    int rc = chanSSLConnect(ctx, &conn, params.c_str(), "corekd", hosts, s, 5000);
    int err = rc == 0 ? 0 : vemerrno;
    if (conn != nullptr) chan_SSL_free(conn);
    close(s);
    chan_SSL_CTX_free(ctx);
    return err;
}

}  // namespace

// The name rules against s_server with CA-issued certificates: "HOST" in
// any case, and a common name is taken exactly as long as the certificate
// says, so that one with a NUL inside is no host's name.
TEST(ChanTls, CommonNamesAreComparedWhole) {
    vqtest::TempDir dir;
    vqtest::TlsCa ca(dir);
    const std::string caFile = ca.caFile();
    struct {
        const char *what;
        std::string cn;
        const char *rule;
        const char *hosts;
        int err;
    } cases[] = {
        {"HOST", "node1", "HOST", "node1", 0},
        {"Host", "node1", "Host", "node1", 0},
        {"host", "node1", "host", "node1.example.com", 0},
        {"host for another host", "node1", "host", "node2", VEME_SSL_CERT},
        {"exact name", "node1", "corekd{node1}", "x", 0},
        {"NUL inside, HOST", std::string("node1\0.evil.test", 16), "HOST", "node1", VEME_SSL_CERT},
        {"NUL inside, exact name", std::string("node1\0.evil.test", 16), "corekd{node1}", "x", VEME_SSL_CERT},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string cert = ca.issue("leaf", c.cn);
        vqtest::OpensslServer server;
        ASSERT_TRUE(server.start(cert, ca.keyOf("leaf"))) << server.output();
        EXPECT_EQ(handshakeWith(server.port(), "SSL[SERVER_AUTH=" + std::string(c.rule) + ",CAFILE=" + caFile + "]",
                                c.hosts),
                  c.err);
    }
}

// Without a CIPHER the library's own security level holds: a CA-issued
// certificate with a 512-bit key or an MD5 signature is refused as the
// openssl client refuses it.
TEST(ChanTls, WeakServerCertificatesAreRefused) {
    vqtest::TempDir dir;
    vqtest::TlsCa ca(dir);
    const std::string params = "SSL[SERVER_AUTH=HOST,CAFILE=" + ca.caFile() + "]";
    struct {
        const char *what;
        int bits;
        const EVP_MD *md;
        bool accepted;
    } cases[] = {
        {"2048-bit key, SHA-256", 2048, EVP_sha256(), true},
        {"512-bit key", 512, EVP_sha256(), false},
        {"MD5 signature", 2048, EVP_md5(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string cert = ca.issue("leaf", "node1", c.bits, c.md);
        vqtest::OpensslServer server;
        // The server itself is let to use what it is given.
        ASSERT_TRUE(server.start(cert, ca.keyOf("leaf"), {"-cipher", "DEFAULT:@SECLEVEL=0"})) << server.output();
        std::string out;
        int opensslRc = vqtest::runOpensslClient(
            server.port(), {"-CAfile", ca.caFile(), "-verify_return_error", "-verify_hostname", "node1"}, &out);
        EXPECT_EQ(opensslRc == 0, c.accepted) << out;
        int err = handshakeWith(server.port(), params, "node1");
        if (c.accepted)
            EXPECT_EQ(err, 0);
        else
            EXPECT_NE(err, 0);
    }
}

// The library's listening channel, made without a CIPHER, does not sign a
// TLS 1.2 handshake with SHA-1 when an openssl client asks for nothing else.
TEST(ChanTls, ListeningChannelRefusesSha1Signatures) {
    vqtest::TempDir dir;
    TlsEchoServer server;
    ASSERT_TRUE(server.start(certParams(dir)));
    std::string out;
    EXPECT_EQ(vqtest::runOpensslClient(server.port, {"-tls1_2"}, &out), 0) << out;
    EXPECT_NE(out.find("Peer signature type"), std::string::npos) << out;
    EXPECT_NE(vqtest::runOpensslClient(server.port,
                                       {"-tls1_2", "-sigalgs", "RSA+SHA1", "-cipher", "DEFAULT:@SECLEVEL=0"}, &out),
              0)
        << out;
}

namespace {

// A TLS client in a child process that sends one grid message whose record
// it hands to the socket in two pieces, each when the parent says so.
struct SplitRecordClient {
    pid_t pid = -1;
    int go[2] = {-1, -1};    // parent -> child: one byte per step
    int done[2] = {-1, -1};  // child -> parent: one byte per step done

    bool start(int port, const std::vector<char> &msg) {
        if (pipe(go) != 0 || pipe(done) != 0) return false;
        pid = fork();
        if (pid == 0) {
            alarm(20);
            char b = 0;
            SSL_CTX *ctx = SSL_CTX_new(TLS_client_method());
            int s = connectTo(port);
            SSL *ssl = ctx != nullptr && s >= 0 ? SSL_new(ctx) : nullptr;
            if (ssl == nullptr || SSL_set_fd(ssl, s) != 1 || SSL_connect(ssl) != 1) _exit(2);
            if (write(done[1], "c", 1) != 1 || read(go[0], &b, 1) != 1) _exit(3);
            // The record goes to memory first, then to the socket in two pieces.
            BIO *mem = BIO_new(BIO_s_mem());
            SSL_set0_wbio(ssl, mem);
            if (SSL_write(ssl, msg.data(), static_cast<int>(msg.size())) != static_cast<int>(msg.size())) _exit(4);
            char *rec = nullptr;
            long len = BIO_get_mem_data(mem, &rec);
            if (len <= 10 || write(s, rec, 10) != 10 || write(done[1], "h", 1) != 1) _exit(5);
            if (read(go[0], &b, 1) != 1 || write(s, rec + 10, static_cast<size_t>(len - 10)) != len - 10) _exit(6);
            if (write(done[1], "r", 1) != 1) _exit(7);
            read(go[0], &b, 1);  // until the parent is done
            _exit(0);
        }
        return pid > 0;
    }
    bool step(char *what) { return read(done[0], what, 1) == 1; }
    void next() {
        if (write(go[1], "g", 1) != 1) ADD_FAILURE() << "child gone";
    }
    ~SplitRecordClient() {
        for (int fd : {go[0], go[1], done[0], done[1]})
            if (fd >= 0) close(fd);
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

}  // namespace

// A TLS failure elsewhere on the poll thread (a context that could not be
// made, another library's error) leaves the thread's error queue filled; a
// healthy channel whose record then arrives in two pieces still waits for
// the rest instead of failing.
TEST(ChanTls, SplitRecordAfterAnUnrelatedFailureWaitsForTheRest) {
    vqtest::TempDir dir;
    chan_prm prm = {};
    ASSERT_EQ(_chanInit_(&prm), 0);
    int ls = chanSSLServerSocket(0, certParams(dir).c_str());
    ASSERT_GE(ls, 0);
    std::vector<char> msg = gridMessage(100, [](int) { return 'm'; });
    SplitRecordClient client;
    ASSERT_TRUE(client.start(sockfd_getport(ls), msg));

    // Accept and finish the server's handshake through the poll loop.
    chan_entry *conn = nullptr;
    bool connected = false;
    for (int round = 0; round < 200 && !(connected && conn != nullptr && conn->sslState == 0); round++) {
        list_t *active = nullptr;
        _chanPoll_(nullptr, 0, &active, 50);
        for (list_t *e = active->forw; e != active; e = e->forw) {
            auto *c = reinterpret_cast<chan_entry *>(e);
            if (c->ready == CHAN_READY && !c->isConn) conn = _chanAccept_(c);
        }
        struct pollfd p = {client.done[0], POLLIN, 0};
        char what = 0;
        if (!connected && poll(&p, 1, 0) == 1) connected = client.step(&what) && what == 'c';
    }
    ASSERT_TRUE(connected);
    ASSERT_NE(conn, nullptr);
    ASSERT_EQ(conn->sslState, 0);
    ASSERT_NE(conn->ready, CHAN_ERROR);

    client.next();
    char what = 0;
    ASSERT_TRUE(client.step(&what));
    ASSERT_EQ(what, 'h');
    // Failures on this thread that have nothing to do with the channel.
    EXPECT_EQ(chanSSLinit("SSL[CERTIFICATE=/nonexistent.pem]", 1), nullptr);
    ERR_raise(ERR_LIB_PEM, PEM_R_NO_START_LINE);
    EXPECT_EQ(sslchanasyncread(conn), -1);
    EXPECT_NE(conn->ready, CHAN_ERROR);
    EXPECT_NE(conn->sslState & 2, 0);  // waits for more input

    client.next();
    ASSERT_TRUE(client.step(&what));
    ASSERT_EQ(what, 'r');
    for (int round = 0; round < 100 && conn->ready != CHAN_READY && conn->ready != CHAN_ERROR; round++) {
        struct pollfd p = {conn->sock, POLLIN, 0};
        poll(&p, 1, 100);
        sslchanasyncread(conn);
    }
    ASSERT_EQ(conn->ready, CHAN_READY);
    chan_buf *b = _chanDequeue_(conn);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(std::vector<char>(b->data, b->data + b->len), msg);
    _chanFreeBuf_(b);
    client.next();
}
