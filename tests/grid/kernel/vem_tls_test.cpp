// Kernel client handles over TLS against a loopback TLS corekd
// (tests/peers/tlscorekd) whose certificate the test makes: the server's
// name is checked only when SERVER_AUTH asks for it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "grid/kernel/vem_call.h"
#include "grid/kernel/vem_errno.h"
#include "tests/grid/kernel/corekd_fixture.h"
#include "tests/grid/tls_cert.h"

namespace {

// The TLS daemon as a child process.
struct TlsCorekd {
    pid_t pid = -1;
    int port = 0;
    bool start(const vqtest::TempDir &dir) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        std::string cert = dir.file("cert.pem"), key = dir.file("key.pem");
        pid = fork();
        if (pid == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            execl(VQ_TEST_PEERS_DIR "/tlscorekd", "tlscorekd", "--cert", cert.c_str(), "--key", key.c_str(),
                  static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        FILE *in = fdopen(fds[0], "r");
        bool ok = in != nullptr && fscanf(in, "PORT tcp=%d", &port) == 1;
        if (in != nullptr) fclose(in);
        return ok;
    }
    ~TlsCorekd() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// Opens a TLS handle to corehost with the client parameter text.
vem_handle *openTls(int port, const std::string &params) {
    std::string conf = corekdtest::confDir().write(
        "tls.conf", "RUK_MASTER_LIST=corehost\nRUK_KD_PORT=1\nRUK_TRANSPORT_SECURITY=SSL\nRUK_KD_TS_PORT=" +
                        std::to_string(port) + "\nRUK_READ_TIMEOUT=10\n" +
                        (params.empty() ? "" : "RUK_CLIENT_TS_PARAMS=\"" + params + "\"\n"));
    return corekdtest::openWith(conf);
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
        TlsCorekd peer;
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
        char req[VEM_HEADER_LEN];
        vemHeader hdr;
        initheader(&hdr);
        hdr.opcode = 30;
        XDR xdrs;
        xdrmem_create(&xdrs, req, sizeof(req), XDR_ENCODE);
        ASSERT_TRUE(xdr_encodemsg(&xdrs, nullptr, &hdr, nullptr));
        xdr_destroy(&xdrs);
        EXPECT_EQ(callcorekd(h, req, VEM_HEADER_LEN, &hdr, nullptr, 31), 0);
        EXPECT_EQ(hdr.opcode, 31);
        vem_close(h);
    }
}
