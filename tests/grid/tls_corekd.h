// The loopback TLS grid daemon (tests/peers/tlscorekd) as a child process,
// with the certificate and key the test made in a directory (cert.pem,
// key.pem; tests/grid/tls_cert.h) and its further options (--trickle,
// --slow-read, --time-limit). It ends at its time limit on its own, so that a
// test that goes wrong fails, it never hangs.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace vqtest {

struct TlsCorekd {
    pid_t pid = -1;
    int port = 0;

    bool start(const TempDir &dir, const std::vector<std::string> &more = {}) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        std::vector<std::string> args = {"tlscorekd", "--cert", dir.file("cert.pem"), "--key",
                                         dir.file("key.pem")};
        args.insert(args.end(), more.begin(), more.end());
        std::vector<char *> argv;
        for (std::string &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid = fork();
        if (pid == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            execv(VQ_TEST_PEERS_DIR "/tlscorekd", argv.data());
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

}  // namespace vqtest
