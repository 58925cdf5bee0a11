// tlscorekd: a loopback grid daemon behind TLS, for the tests of the grid
// clients' TLS connections. It links OpenSSL only, nothing of the project.
//
//   tlscorekd --cert FILE --key FILE [--time-limit S] [--trickle MS]
//             [--slow-read MS]
//
// Listens on 127.0.0.1 (a port the system chooses) and prints one line,
//   PORT tcp=N udp=0
// Each accepted connection runs the TLS server handshake with the given
// certificate and key, then answers every grid message (a 28-byte header of
// seven big-endian words, the third the body length, then the body) with a
// header-only reply whose opcode is the request's + 1, until the client
// closes. With --trickle each reply goes out one byte per TLS record, MS
// milliseconds apart. With --slow-read the connection answers nothing and
// takes what the client sends 16 KiB per MS milliseconds. Exits at the time
// limit (default 20 seconds), whatever a connection is doing, or on SIGTERM.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <signal.h>
#include <string>
#include <vector>

#include <openssl/err.h>
#include <openssl/ssl.h>

namespace {

bool readAll(SSL *ssl, unsigned char *buf, int n) {
    int done = 0;
    while (done < n) {
        int r = SSL_read(ssl, buf + done, n - done);
        if (r <= 0) return false;
        done += r;
    }
    return true;
}

uint32_t word(const unsigned char *p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void putWord(unsigned char *p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

void sleepMs(long ms) {
    struct timespec ts = {ms / 1000, (ms % 1000) * 1000000};
    while (nanosleep(&ts, &ts) != 0) {}
}

// The reply whole, or one byte per record with a pause before each.
bool writeReply(SSL *ssl, const unsigned char *reply, int n, long trickleMs) {
    if (trickleMs <= 0) return SSL_write(ssl, reply, n) == n;
    for (int i = 0; i < n; i++) {
        sleepMs(trickleMs);
        if (SSL_write(ssl, reply + i, 1) != 1) return false;
    }
    return true;
}

void serve(SSL_CTX *ctx, int fd, long trickleMs, long slowReadMs) {
    SSL *ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    bool up = SSL_accept(ssl) == 1;
    if (up && slowReadMs > 0) {
        static unsigned char sink[16384];
        while (SSL_read(ssl, sink, sizeof(sink)) > 0) sleepMs(slowReadMs);
    } else if (up) {
        unsigned char hdr[28];
        while (readAll(ssl, hdr, 28)) {
            uint32_t len = word(hdr + 8);
            if (len > (1u << 20)) break;
            std::vector<unsigned char> body(len);
            if (len > 0 && !readAll(ssl, body.data(), static_cast<int>(len))) break;
            unsigned char reply[28] = {};
            putWord(reply, 6);
            putWord(reply + 4, word(hdr + 4) + 1);
            if (!writeReply(ssl, reply, 28, trickleMs)) break;
        }
    }
    SSL_free(ssl);
    close(fd);
}

}  // namespace

int main(int argc, char **argv) {
    std::string cert, key;
    long limit = 20, trickleMs = 0, slowReadMs = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--cert")
            cert = argv[i + 1];
        else if (a == "--key")
            key = argv[i + 1];
        else if (a == "--time-limit")
            limit = atol(argv[i + 1]);
        else if (a == "--trickle")
            trickleMs = atol(argv[i + 1]);
        else if (a == "--slow-read")
            slowReadMs = atol(argv[i + 1]);
    }
    SSL_CTX *ctx = SSL_CTX_new(TLS_server_method());
    if (ctx == nullptr || SSL_CTX_use_certificate_file(ctx, cert.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, key.c_str(), SSL_FILETYPE_PEM) != 1) {
        fprintf(stderr, "tlscorekd: cannot load certificate or key\n");
        return 2;
    }
    int ls = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in sin = {};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t sl = sizeof(sin);
    if (ls < 0 || bind(ls, reinterpret_cast<sockaddr *>(&sin), sizeof(sin)) != 0 || listen(ls, 8) != 0 ||
        getsockname(ls, reinterpret_cast<sockaddr *>(&sin), &sl) != 0) {
        fprintf(stderr, "tlscorekd: cannot listen\n");
        return 2;
    }
    printf("PORT tcp=%d udp=0\n", ntohs(sin.sin_port));
    fflush(stdout);
    // A client that never closes holds a connection no longer than the limit.
    signal(SIGALRM, SIG_DFL);
    signal(SIGPIPE, SIG_IGN);  // a client gone in mid-reply ends that connection only
    alarm(static_cast<unsigned>(limit > 0 ? limit : 1));
    time_t end = time(nullptr) + limit;
    while (time(nullptr) < end) {
        struct pollfd pfd = {ls, POLLIN, 0};
        if (poll(&pfd, 1, 200) <= 0) continue;
        int fd = accept(ls, nullptr, nullptr);
        if (fd >= 0) serve(ctx, fd, trickleMs, slowReadMs);
    }
    SSL_CTX_free(ctx);
    return 3;
}
