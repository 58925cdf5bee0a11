#include "grid/transport/chan_tls.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <strings.h>

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <pthread.h>
#include <openssl/x509.h>

#include "base/runtime/signals.h"
#include "grid/kernel/vem_basics.h"
#include "grid/kernel/vem_errno.h"
#include "grid/kernel/vem_header.h"
#include "grid/transport/block_io.h"
#include "grid/transport/chan_io.h"
#include "grid/transport/chan_table.h"
#include "grid/transport/grid_log.h"
#include "grid/transport/text_scan.h"

namespace {

const int kValueLen = 1024;
const char *const kKeys[] = {"CERTIFICATE", "PRIVATE_KEY", "SERVER_AUTH", "CAFILE",
                             "CAPATH",      "FILETYPE",    "CIPHER"};

bool knownKey(const std::string &k) {
    for (const char *key : kKeys)
        if (k == key) return true;
    return false;
}

int64_t nowMs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void setBlocking(int sock, bool blocking) {
    int fl = fcntl(sock, F_GETFL);
    if (fl < 0) return;
    fcntl(sock, F_SETFL, blocking ? (fl & ~O_NONBLOCK) : (fl | O_NONBLOCK));
}

// Parses a SERVER_AUTH rule for the daemon peerName: *noCheck for an empty
// rule or "NONE"; else the common name to expect in out ("HOST" for the
// host-name rule; empty when the rule names none for this daemon). false when
// the rule is malformed.
bool parseRule(const char *rule, const char *peerName, std::string &out, bool *noCheck) {
    out.clear();
    *noCheck = false;
    std::string r(rule);
    size_t b = r.find_first_not_of(' ');
    if (b == std::string::npos || strcasecmp(r.c_str() + b, "NONE") == 0) {
        *noCheck = true;
        return true;
    }
    if (strcasecmp(r.c_str() + b, "HOST") == 0) {
        out = "HOST";
        return true;
    }
    std::string def;
    size_t p = b;
    if (r[p] == '{') {
        size_t e = r.find('}', p);
        if (e == std::string::npos) return false;
        def = r.substr(p + 1, e - p - 1);
        p = e + 1;
    }
    bool found = false;
    while (p < r.size()) {
        while (p < r.size() && r[p] == ' ') p++;
        if (p >= r.size()) break;
        size_t o = r.find('{', p);
        size_t e = o == std::string::npos ? o : r.find('}', o);
        if (e == std::string::npos) return false;
        std::string daemon = r.substr(p, o - p);
        while (!daemon.empty() && daemon.back() == ' ') daemon.pop_back();
        if (daemon.empty()) return false;
        if (!found && peerName != nullptr && daemon == peerName) {
            out = r.substr(o + 1, e - o - 1);
            found = true;
        }
        p = e + 1;
    }
    if (!found) out = def;
    return true;
}

SSL_CTX *failCtx(SSL_CTX *ctx, int err) {
    // What the library queued about the failure is not left to the thread's
    // next TLS call.
    ERR_clear_error();
    SSL_CTX_free(ctx);
    vemerrno = err;
    return nullptr;
}

}  // namespace

int chanSSLParam(const char *params, const char *key, char value[kValueLen]) {
    value[0] = '\0';
    if (params == nullptr) return 0;
    std::string s(params);
    if (s.size() < 5 || strncasecmp(s.c_str(), "SSL[", 4) != 0 || s.back() != ']') return -1;
    std::string body = s.substr(4, s.size() - 5);
    size_t p = 0;
    while (p <= body.size() && !body.empty()) {
        size_t comma = body.find(',', p);
        std::string item = body.substr(p, comma == std::string::npos ? std::string::npos : comma - p);
        size_t eq = item.find('=');
        if (eq == std::string::npos || !knownKey(item.substr(0, eq))) return -1;
        std::string v = item.substr(eq + 1);
        if (v.size() >= kValueLen) return -1;
        if (item.compare(0, eq, key) == 0) memcpy(value, v.c_str(), v.size() + 1);
        if (comma == std::string::npos) break;
        p = comma + 1;
    }
    return 0;
}

namespace {

// The suite peers of old speak when the parameters name none. A library
// built without it (3DES is gone from current builds) falls back on its own
// default list at its own security level, which needs a server certificate.
const char kDefaultCipher[] = "ADH-DES-CBC3-SHA:@SECLEVEL=0";

pthread_mutex_t sslMutex = PTHREAD_MUTEX_INITIALIZER;
bool sslInit = false;
pthread_mutex_t *lockCs = nullptr;
int lockCount = 0;

void libraryInit() {
    pthread_mutex_lock(&sslMutex);
    if (!sslInit) {
        OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
        ssl_thread_setup();
        sslInit = true;
    }
    pthread_mutex_unlock(&sslMutex);
}

// Anonymous suites are refused above security level 0.
bool anonymous(const char *list) {
    return strstr(list, "ADH") != nullptr || strstr(list, "AECDH") != nullptr || strstr(list, "aNULL") != nullptr;
}

}  // namespace

void pthreads_locking_callback(int mode, int n, const char *, int) {
    if (lockCs == nullptr || n < 0 || n >= lockCount) return;
    if ((mode & CRYPTO_LOCK) != 0)
        pthread_mutex_lock(&lockCs[n]);
    else
        pthread_mutex_unlock(&lockCs[n]);
}

void ssl_thread_setup(void) {
    if (lockCs != nullptr) return;
    int n = CRYPTO_num_locks();
    if (n <= 0) return;
    lockCs = static_cast<pthread_mutex_t *>(OPENSSL_malloc(static_cast<size_t>(n) * sizeof(pthread_mutex_t)));
    if (lockCs == nullptr) return;
    for (int i = 0; i < n; i++) pthread_mutex_init(&lockCs[i], nullptr);
    lockCount = n;
    // The library of this system does its own locking; the callback stays
    // for libraries that still ask for one.
    CRYPTO_set_locking_callback(pthreads_locking_callback);
}

void thread_cleanup(void) {
    CRYPTO_set_locking_callback(nullptr);
    for (int i = 0; i < lockCount; i++) pthread_mutex_destroy(&lockCs[i]);
    OPENSSL_free(lockCs);
    lockCs = nullptr;
    lockCount = 0;
}

SSL_CTX *chanSSLinit(const char *params, int server) {
    libraryInit();
    SSL_CTX *ctx = SSL_CTX_new(server ? TLS_server_method() : TLS_client_method());
    if (ctx == nullptr) {
        vemerrno = VEME_NO_MEM;
        return nullptr;
    }
    // Nothing older than TLS 1.2 is negotiated.
    if (SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) != 1) return failCtx(ctx, VEME_SSL_API);
    const int libraryLevel = SSL_CTX_get_security_level(ctx);
    char v[kValueLen];
    if (chanSSLParam(params, "CIPHER", v) != 0) return failCtx(ctx, VEME_SSL_CONF);
    if (v[0] != '\0') {
        std::string list = v;
        if (anonymous(v) && list.find("@SECLEVEL") == std::string::npos) list += ":@SECLEVEL=0";
        if (SSL_CTX_set_cipher_list(ctx, list.c_str()) != 1) return failCtx(ctx, VEME_SSL_CONF);
    } else if (SSL_CTX_set_cipher_list(ctx, kDefaultCipher) != 1) {
        // The refused list's level may have taken effect all the same: the
        // library's list runs at the library's level, never below it.
        ERR_clear_error();
        if (SSL_CTX_set_cipher_list(ctx, SSL_DEFAULT_CIPHER_LIST) != 1) return failCtx(ctx, VEME_SSL_API);
        SSL_CTX_set_security_level(ctx, libraryLevel);
    }
    chanSSLParam(params, "FILETYPE", v);
    int type = SSL_FILETYPE_PEM;
    if (strcmp(v, "ASN1") == 0)
        type = SSL_FILETYPE_ASN1;
    else if (v[0] != '\0' && strcmp(v, "PEM") != 0)
        return failCtx(ctx, VEME_SSL_CONF);
    chanSSLParam(params, "CERTIFICATE", v);
    if (v[0] != '\0' && SSL_CTX_use_certificate_file(ctx, v, type) != 1) return failCtx(ctx, VEME_SSL_CONF);
    chanSSLParam(params, "PRIVATE_KEY", v);
    if (v[0] != '\0' && SSL_CTX_use_PrivateKey_file(ctx, v, type) != 1) return failCtx(ctx, VEME_SSL_CONF);
    char caFile[kValueLen], caPath[kValueLen];
    chanSSLParam(params, "CAFILE", caFile);
    chanSSLParam(params, "CAPATH", caPath);
    if ((caFile[0] != '\0' || caPath[0] != '\0') &&
        SSL_CTX_load_verify_locations(ctx, caFile[0] ? caFile : nullptr, caPath[0] ? caPath : nullptr) != 1)
        return failCtx(ctx, VEME_SSL_CONF);
    int mode = SSL_VERIFY_NONE;
    if (server) {
        // Key exchange groups of the library's own choice replace parameters
        // generated per context.
        if (SSL_CTX_set_dh_auto(ctx, 1) != 1) return failCtx(ctx, VEME_NO_MEM);
    } else {
        chanSSLParam(params, "SERVER_AUTH", v);
        std::string cn;
        bool noCheck = true;
        if (!parseRule(v, nullptr, cn, &noCheck)) return failCtx(ctx, VEME_SSL_CONF);
        if (!noCheck) mode = SSL_VERIFY_PEER;
        if (noCheck || (caFile[0] == '\0' && caPath[0] == '\0'))
            vem_syslog(4, "%s: the server's certificate is not verified (no SERVER_AUTH and CAFILE or CAPATH)",
                       "chanSSLinit()");
    }
    SSL_CTX_set_verify(ctx, mode, nullptr);
    ERR_clear_error();
    return ctx;
}

int sslServerAuth(SSL *conn, const char *params, const char *peerName, const char *hostNames) {
    if ((SSL_get_verify_mode(conn) & SSL_VERIFY_PEER) == 0) return 0;
    char rule[kValueLen];
    std::string cn;
    bool noCheck = false;
    if (chanSSLParam(params, "SERVER_AUTH", rule) != 0 || !parseRule(rule, peerName, cn, &noCheck)) return -1;
    if (noCheck) return 0;
    if (cn.empty()) return -1;  // the rule names no common name for this daemon
    if (SSL_get_verify_result(conn) != X509_V_OK) return -1;
    X509 *cert = SSL_get1_peer_certificate(conn);
    if (cert == nullptr) return -1;
    char name[256] = "";
    int got = X509_NAME_get_text_by_NID(X509_get_subject_name(cert), NID_commonName, name, sizeof(name));
    X509_free(cert);
    // A name the buffer cut, or one with a NUL inside, is no host's name.
    if (got < 0 || static_cast<size_t>(got) != strlen(name) || got >= static_cast<int>(sizeof(name)) - 1) return -1;
    if (cn != "HOST") return cn == name ? 0 : -1;
    std::string hosts = hostNames != nullptr ? hostNames : "";
    std::string word(hosts.size() + 1, '\0');
    char *cursor = hosts.data();
    while (_getNextWord_r(&cursor, word.data(), word.size()) != nullptr)
        if (equalhost(word.c_str(), name)) return 0;
    return -1;
}

int chanSSLConnect(SSL_CTX *ctx, SSL **conn, const char *params, const char *peerName, const char *hostNames,
                   int sock, int timeoutMs) {
    setBlocking(sock, timeoutMs <= 0);
    SSL *ssl = SSL_new(ctx);
    if (ssl == nullptr) {
        vemerrno = VEME_NO_MEM;
        return -1;
    }
    int err = 0;
    if (SSL_set_fd(ssl, sock) != 1) err = VEME_SSL_API;
    int64_t last = nowMs();
    int left = timeoutMs;
    while (err == 0) {
        ERR_clear_error();
        int rc = SSL_connect(ssl);
        if (rc == 1) {
            if (sslServerAuth(ssl, params, peerName, hostNames) != 0) {
                err = VEME_SSL_CERT;
                break;
            }
            *conn = ssl;
            return 0;
        }
        int code = SSL_get_error(ssl, rc);
        if (code != SSL_ERROR_WANT_READ && code != SSL_ERROR_WANT_WRITE) {
            err = VEME_SSL_API;
            break;
        }
        struct pollfd pfd = {sock,
                             static_cast<short>(code == SSL_ERROR_WANT_WRITE ? POLLIN | POLLOUT : POLLIN), 0};
        int pr = poll(&pfd, 1, timeoutMs > 0 ? left : -1);
        if ((pr < 0 && errno != EINTR) || (pr > 0 && (pfd.revents & (POLLHUP | POLLERR)) != 0)) {
            err = VEME_SOCKET;
            break;
        }
        if (timeoutMs > 0) {
            int64_t now = nowMs();
            left -= static_cast<int>(now - last);
            last = now;
            if (left <= 0) err = VEME_TIMEOUT;
        }
    }
    SSL_free(ssl);
    ERR_clear_error();
    vemerrno = err;
    return -1;
}

int sslchanblock(SSL *conn) {
    int sock = SSL_get_fd(conn);
    setBlocking(sock, true);
    SSL_clear_mode(conn, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_set_mode(conn, SSL_MODE_AUTO_RETRY);
    return sock;
}

namespace {

// The poll events a TLS step that could not go on waits for; 0 when it
// failed instead.
short tlsWait(SSL *conn, int rc) {
    int code = SSL_get_error(conn, rc);
    ERR_clear_error();
    if (code == SSL_ERROR_WANT_READ) return POLLIN;
    if (code == SSL_ERROR_WANT_WRITE) return POLLOUT;
    return 0;
}

// Moves a whole block of n bytes with step(done), the TLS read or write of
// the bytes from position done; n, or -1. When the socket has a time-out for
// the direction, it bounds the block as a whole: the socket is non-blocking
// while the block moves, every wait the library asks for gets what is left
// of one deadline, and once that passed the block fails with errno EAGAIN,
// however the peer trickles its records, as soon as the library has read
// what the socket held then (records it holds already are taken without a
// wait). Without one, the block takes as long as the peer does.
template <class Step>
int tlsBlock(SSL *conn, int n, bool forWrite, Step step) {
    int sock = sslchanblock(conn);
    int64_t deadline = sockBlockDeadline_(sock, forWrite);
    if (deadline != 0) setBlocking(sock, false);
    DeadlineWait wait = deadlineWaitFor_(deadline);
    BIO *rbio = SSL_get_rbio(conn);
    uint64_t readSoFar = rbio != nullptr ? BIO_number_read(rbio) : 0;
    int done = 0;
    bool ok = true;
    while (ok && done < n) {
        ERR_clear_error();
        int r = step(done);
        if (r > 0) {
            done += r;
            continue;
        }
        short events = tlsWait(conn, r);
        // The library reads the socket itself: what it took since the last
        // wait counts against what is left to take past the deadline.
        uint64_t nowRead = rbio != nullptr ? BIO_number_read(rbio) : 0;
        deadlineTaken_(&wait, static_cast<size_t>(nowRead - readSoFar));
        readSoFar = nowRead;
        ok = events != 0 && deadline != 0 && sockReadyBy_(sock, events, &wait);
    }
    if (deadline != 0) {
        int e = errno;
        setBlocking(sock, true);
        errno = e;
    }
    return ok ? n : -1;
}

}  // namespace

int sslwriteblock(SSL *conn, const char *buf, int n) {
    SigpipeHold guard;
    const int r = tlsBlock(conn, n, true, [&](int done) { return SSL_write(conn, buf + done, n - done); });
    return static_cast<int>(guard.wrote(SSL_get_fd(conn), r, static_cast<size_t>(n)));
}

int sslreadblock(SSL *conn, char *buf, int n) {
    return tlsBlock(conn, n, false, [&](int done) { return SSL_read(conn, buf + done, n - done); });
}

void chan_SSL_free(SSL *conn) { SSL_free(conn); }

void chan_SSL_CTX_free(SSL_CTX *ctx) { SSL_CTX_free(ctx); }

int sslchanunblock(SSL *conn) {
    int sock = SSL_get_fd(conn);
    setBlocking(sock, false);
    SSL_set_mode(conn, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_clear_mode(conn, SSL_MODE_AUTO_RETRY);
    return sock;
}

int chanSSLServerSocket(int port, const char *params) {
    char *copy = nullptr;
    if (params != nullptr) {
        copy = strdup(params);
        if (copy == nullptr) {
            vemerrno = VEME_NO_MEM;
            return -1;
        }
    }
    SSL_CTX *ctx = chanSSLinit(params, 1);
    if (ctx == nullptr) {
        free(copy);
        return -1;
    }
    chan_entry *c = nullptr;
    int sock = _chanServerSocket2(port, 0, &c);
    if (sock < 0) {
        SSL_CTX_free(ctx);
        free(copy);
        return sock;
    }
    c->secType = 1;
    c->sslState = 0;
    c->sslParam = copy;
    c->ssl = ctx;
    return sock;
}

int chanSSLAccept(chan_entry *chan) {
    SSL *ssl = static_cast<SSL *>(chan->ssl);
    if (ssl == nullptr) return -1;
    ERR_clear_error();
    int rc = SSL_accept(ssl);
    if (rc == 1) {
        chan->sslState = 0;
        return 0;
    }
    switch (SSL_get_error(ssl, rc)) {
        case SSL_ERROR_WANT_READ:
            chan->sslState = 1 | 2;
            return 0;
        case SSL_ERROR_WANT_WRITE:
            chan->sslState = 1 | 4;
            return 0;
        default:
            ERR_clear_error();
            return -1;
    }
}

int sslchanasyncread(chan_entry *chan) {
    static const char me[] = "sslchanasyncread()";
    SSL *ssl = static_cast<SSL *>(chan->ssl);
    list_t *q = chan->recv;
    chan_buf *b = q->forw != q ? reinterpret_cast<chan_buf *>(q->forw) : nullptr;
    if (b == nullptr) {
        b = static_cast<chan_buf *>(calloc(1, sizeof(chan_buf)));
        if (b == nullptr) {
            chan->ready = CHAN_ERROR;
            return -1;
        }
        listpush(q, reinterpret_cast<list_t *>(b));
    }
    if (b->data == nullptr) {
        b->data = static_cast<char *>(malloc(VEM_HEADER_LEN));
        if (b->data == nullptr) {
            chan->ready = CHAN_ERROR;
            return -1;
        }
        b->pos = 0;
        b->len = VEM_HEADER_LEN;
    }
    if (b->pos == b->len) {
        // A complete message still waits for the caller: it is kept whole.
        chan->ready = CHAN_READY;
        return 0;
    }
    ERR_clear_error();
    int r = SSL_read(ssl, b->data + b->pos, b->len - b->pos);
    chan->sslState &= ~(8 | 2);
    if (r > 0) {
        b->pos += r;
        if (b->len == VEM_HEADER_LEN && b->pos == VEM_HEADER_LEN) {
            vemHeader hdr;
            XDR xdrs;
            xdrmem_create(&xdrs, b->data, VEM_HEADER_LEN, XDR_DECODE);
            bool ok = xdr_header(&xdrs, &hdr);
            xdr_destroy(&xdrs);
            if (!ok) {
                vem_syslog(3, "%s: failed decode header from %s %m", me, chan->who);
                chan->ready = CHAN_ERROR;
                return -1;
            }
            if (hdr.length < 0 || hdr.length > chanMaxBody_) {
                vem_syslog(3, "%s: invalid message length %d from %s", me, hdr.length, chan->who);
                chan->ready = CHAN_ERROR;
                return -1;
            }
            if (hdr.length > 0) {
                char *n = static_cast<char *>(realloc(b->data, static_cast<size_t>(VEM_HEADER_LEN) + hdr.length));
                if (n == nullptr) {
                    chan->ready = CHAN_ERROR;
                    return -1;
                }
                b->data = n;
                b->len = VEM_HEADER_LEN + hdr.length;
            }
        }
        if (b->pos == b->len) chan->ready = CHAN_READY;
        return 0;
    }
    switch (SSL_get_error(ssl, r)) {
        case SSL_ERROR_WANT_READ:
            chan->sslState |= 2;
            return -1;
        case SSL_ERROR_WANT_WRITE:
            chan->sslState |= 8;
            return -1;
        default:
            ERR_clear_error();
            chan->ready = CHAN_ERROR;
            return -1;
    }
}

int sslchanasyncwrite(chan_entry *chan, int all) {
    SSL *ssl = static_cast<SSL *>(chan->ssl);
    list_t *q = chan->send;
    while (q->back != q) {
        auto *b = reinterpret_cast<chan_buf *>(q->back);
        int w = 0;
        if (b->len > b->pos) {
            SigpipeHold guard;
            ERR_clear_error();
            w = SSL_write(ssl, b->data + b->pos, b->len - b->pos);
            guard.wrote(SSL_get_fd(ssl), w, static_cast<size_t>(b->len - b->pos));
        }
        chan->sslState &= ~16;
        if (b->len > b->pos && w <= 0) {
            switch (SSL_get_error(ssl, w)) {
                case SSL_ERROR_WANT_READ:
                    chan->sslState |= 16;
                    return 0;
                case SSL_ERROR_WANT_WRITE:
                    return 0;
                default:
                    ERR_clear_error();
                    chan->ready = CHAN_ERROR;
                    return -1;
            }
        }
        b->pos += w;
        if (b->pos >= b->len) {
            list_t *e = listpop(q);
            auto *done = reinterpret_cast<chan_buf *>(e);
            free(done->data);
            free(done);
        }
        if (!all) return 0;
    }
    return 0;
}
