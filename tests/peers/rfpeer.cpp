// rfpeer: the stand-in of the execution server's file server ("_rf_Server_")
// that the remote file service talks to on a remote task's port. It works on
// the local file system, so tests see real files. Built from libc and the C++
// standard library only, like vqpeer: it shares no code with the client.
//
//   rfpeer [--log FILE] [--mnthost NAME] [--read-extra N] [--stall-after N]
//          [--stat-length N] [--late-code C --late-ms MS [--late-body 1]]
//          [--close-errno E] [--time-limit S]
//
// Listens on 127.0.0.1 (a system-chosen port), prints "PORT tcp=N" and serves
// any number of connections. Requests are a 16-byte header (code: signed
// 16-bit word at bytes 0-1, body length: bytes 8-11, big-endian) and a body:
//   0 open   path (string; empty with a set entry of type 21 for long
//            paths), portable flags, mode   -> code = descriptor
//   1 read   fd, count                      -> length = n, then n raw bytes
//   2 write  fd, count, then count raw bytes -> length = bytes written
//   3 close  fd                              -> code 0
//   4 stat   path (string [+ set])           -> body of 11 ints
//   5 mount host of path                     -> body: name (--mnthost, default
//                                               "rfhost") and an empty set
//   6 seek   fd, origin (2 cur, 4 end), offset -> length = new offset
//   7 fstat  fd                              -> body of 11 ints
//   8 unlink path                            -> code 0
//   9 end    (no answer; the connection is closed)
// A failed system call answers code -errno (the portable numbers agree with
// this system's up to 34; others are sent as 5). --read-extra N makes read
// replies announce and send N bytes more than were asked for. --stall-after N
// writes only the first N bytes of the first reply and then nothing more
// on any connection until the time limit or a signal (logged "stall CONN").
// --stat-length N makes stat and fstat replies announce and send only the
// first N bytes of their body. --late-code C answers the first request of
// code C MS milliseconds late (with --late-body 1 only what follows the
// reply's header is late; logged "late CONN"). --close-errno E answers every
// close with -E after closing the descriptor.
// The log gets one line per request: "req CONN CODE [detail]", e.g.
// "req 1 0 /tmp/x flags=0x61 mode=0644", and "end CONN" when one closes.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

FILE *gLog = nullptr;
std::string gMntHost = "rfhost";
int gReadExtra = 0;
int gStallAfter = -1;
int gStatLength = -1;
int gLateCode = -100;
int gLateMs = 0;
bool gLateBody = false;
bool gLateDone = false;
int gCloseErrno = 0;

void logLine(const std::string &line) {
    if (gLog == nullptr) return;
    fprintf(gLog, "%s\n", line.c_str());
    fflush(gLog);
}

bool readAll(int fd, void *buf, size_t n) {
    char *p = static_cast<char *>(buf);
    while (n > 0) {
        ssize_t r = read(fd, p, n);
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

bool writeAll(int fd, const void *buf, size_t n) {
    const char *p = static_cast<const char *>(buf);
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

void put32(Bytes &b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}

uint32_t get32(const Bytes &b, size_t off) {
    if (off + 4 > b.size()) return 0;
    return (uint32_t(b[off]) << 24) | (uint32_t(b[off + 1]) << 16) | (uint32_t(b[off + 2]) << 8) | b[off + 3];
}

void putString(Bytes &b, const std::string &s) {
    put32(b, static_cast<uint32_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    while (b.size() % 4) b.push_back(0);
}

std::string getString(const Bytes &b, size_t &off) {
    uint32_t len = get32(b, off);
    off += 4;
    if (off + len > b.size()) len = static_cast<uint32_t>(b.size() - off);
    std::string s(b.begin() + static_cast<long>(off), b.begin() + static_cast<long>(off + len));
    off += (len + 3) & ~3u;
    return s;
}

// A path followed by a set of (type, string) entries: the first entry
// replaces an empty inline path.
std::string getPath(const Bytes &b, size_t &off) {
    std::string path = getString(b, off);
    if (off + 4 <= b.size()) {
        uint32_t n = get32(b, off);
        off += 4;
        if (n > 0 && n <= 30) {
            off += 4;  // type
            std::string longPath = getString(b, off);
            if (path.empty()) path = longPath;
        }
    }
    return path;
}

// The answer of the request being served; written after its log line, so
// that a client that has its answer finds the request logged.
Bytes gOut;

bool sendReply(int, int code, uint32_t length, const Bytes &body = {}) {
    Bytes &h = gOut;
    put32(h, (uint32_t(uint16_t(code)) << 16));
    put32(h, 27u << 24);
    put32(h, length);
    put32(h, 0);
    h.insert(h.end(), body.begin(), body.end());
    return true;
}

int fail() { return -(errno > 0 && errno <= 34 ? errno : 5); }

Bytes statBody(const struct stat &st) {
    Bytes b;
    for (long v : {long(st.st_dev), long(st.st_ino), long(st.st_mode), long(st.st_nlink), long(st.st_uid),
                   long(st.st_gid), long(st.st_rdev), long(st.st_size), long(st.st_atime), long(st.st_mtime),
                   long(st.st_ctime)})
        put32(b, static_cast<uint32_t>(v));
    return b;
}

int localFlags(uint32_t bits) {
    int f = 0;
    if (bits & 0x1) f |= O_WRONLY;
    if (bits & 0x2) f |= O_RDWR;
    if (bits & 0xc) f |= O_NONBLOCK;
    if (bits & 0x10) f |= O_APPEND;
    if (bits & 0x20) f |= O_CREAT;
    if (bits & 0x40) f |= O_TRUNC;
    if (bits & 0x80) f |= O_EXCL;
    if (bits & 0x900) f |= O_NOCTTY;
    return f;
}

volatile sig_atomic_t gStop = 0;
void onSignal(int) { gStop = 1; }
time_t gEnd = 0;

// Writes nothing more until the time limit or a signal.
void stall() {
    while (!gStop && time(nullptr) < gEnd) usleep(100000);
}

// Serves one request; false ends the connection.
bool serve(int conn, int id) {
    uint8_t hdr[16];
    if (!readAll(conn, hdr, 16)) return false;
    int code = int16_t((hdr[0] << 8) | hdr[1]);
    uint32_t len = (uint32_t(hdr[8]) << 24) | (uint32_t(hdr[9]) << 16) | (uint32_t(hdr[10]) << 8) | hdr[11];
    if (code == 9) {
        logLine("req " + std::to_string(id) + " 9");
        return false;
    }
    if (len > (1u << 20)) return false;
    Bytes body(len);
    if (len > 0 && !readAll(conn, body.data(), len)) return false;
    gOut.clear();
    size_t off = 0;
    char detail[512] = "";
    bool ok = true;
    switch (code) {
        case 0: {
            std::string path = getString(body, off);
            uint32_t bits = get32(body, off);
            uint32_t mode = get32(body, off + 4);
            off += 8;
            if (path.empty() && off + 4 <= body.size() && get32(body, off) > 0) {
                off += 8;
                path = getString(body, off);
            }
            snprintf(detail, sizeof(detail), " %s flags=0x%x mode=0%o", path.c_str(), bits, mode);
            int fd = open(path.c_str(), localFlags(bits), mode);
            ok = sendReply(conn, fd < 0 ? fail() : fd, 0);
            break;
        }
        case 1: {
            int fd = int(get32(body, 0));
            uint32_t count = get32(body, 4);
            Bytes data(count + static_cast<uint32_t>(gReadExtra));
            ssize_t n = read(fd, data.data(), count);
            if (n < 0) {
                ok = sendReply(conn, fail(), 0);
            } else {
                data.resize(static_cast<size_t>(n) + (n > 0 ? static_cast<size_t>(gReadExtra) : 0));
                ok = sendReply(conn, 0, static_cast<uint32_t>(data.size()), data);
            }
            snprintf(detail, sizeof(detail), " fd=%d count=%u", fd, count);
            break;
        }
        case 2: {
            int fd = int(get32(body, 0));
            uint32_t count = get32(body, 4);
            Bytes data(count);
            if (count > (1u << 24) || (count > 0 && !readAll(conn, data.data(), count))) return false;
            ssize_t n = write(fd, data.data(), count);
            ok = sendReply(conn, n < 0 ? fail() : 0, n < 0 ? 0 : static_cast<uint32_t>(n));
            snprintf(detail, sizeof(detail), " fd=%d count=%u", fd, count);
            break;
        }
        case 3: {
            int fd = int(get32(body, 0));
            int rc = close(fd) < 0 ? fail() : 0;
            ok = sendReply(conn, gCloseErrno != 0 ? -gCloseErrno : rc, 0);
            snprintf(detail, sizeof(detail), " fd=%d", fd);
            break;
        }
        case 4:
        case 7: {
            struct stat st;
            int rc;
            if (code == 4) {
                std::string path = getPath(body, off);
                rc = stat(path.c_str(), &st);
                snprintf(detail, sizeof(detail), " %s", path.c_str());
            } else {
                rc = fstat(int(get32(body, 0)), &st);
            }
            if (rc < 0) {
                ok = sendReply(conn, fail(), 0);
            } else {
                Bytes b = statBody(st);
                if (gStatLength >= 0 && static_cast<size_t>(gStatLength) < b.size())
                    b.resize(static_cast<size_t>(gStatLength));
                ok = sendReply(conn, 0, static_cast<uint32_t>(b.size()), b);
            }
            break;
        }
        case 5: {
            std::string path = getPath(body, off);
            Bytes b;
            putString(b, gMntHost);
            put32(b, 0);
            ok = sendReply(conn, 0, static_cast<uint32_t>(b.size()), b);
            snprintf(detail, sizeof(detail), " %s", path.c_str());
            break;
        }
        case 6: {
            int fd = int(get32(body, 0));
            uint32_t origin = get32(body, 4);
            int whence = (origin & 4) ? SEEK_END : (origin & 2) ? SEEK_CUR : SEEK_SET;
            off_t pos = lseek(fd, int32_t(get32(body, 8)), whence);
            ok = sendReply(conn, pos < 0 ? fail() : 0, pos < 0 ? 0 : static_cast<uint32_t>(pos));
            snprintf(detail, sizeof(detail), " fd=%d origin=%u", fd, origin);
            break;
        }
        case 8: {
            std::string path = getPath(body, off);
            ok = sendReply(conn, unlink(path.c_str()) < 0 ? fail() : 0, 0);
            snprintf(detail, sizeof(detail), " %s", path.c_str());
            break;
        }
        default:
            ok = sendReply(conn, -22, 0);
            break;
    }
    logLine("req " + std::to_string(id) + " " + std::to_string(code) + detail);
    if (gStallAfter >= 0) {
        writeAll(conn, gOut.data(), std::min(gOut.size(), static_cast<size_t>(gStallAfter)));
        logLine("stall " + std::to_string(id));
        stall();
        return false;
    }
    size_t onTime = gOut.size();
    if (!gLateDone && code == gLateCode) {
        gLateDone = true;
        onTime = gLateBody ? std::min<size_t>(gOut.size(), 16) : 0;
    }
    ok = ok && writeAll(conn, gOut.data(), onTime);
    if (ok && onTime < gOut.size()) {
        logLine("late " + std::to_string(id));
        for (int waited = 0; waited < gLateMs && !gStop; waited += 10) usleep(10000);
        ok = writeAll(conn, gOut.data() + onTime, gOut.size() - onTime);
    }
    gOut.clear();
    return ok;
}

}  // namespace

int main(int argc, char **argv) {
    int timeLimit = 30;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string opt = argv[i];
        if (opt == "--log")
            gLog = fopen(argv[i + 1], "a");
        else if (opt == "--mnthost")
            gMntHost = argv[i + 1];
        else if (opt == "--read-extra")
            gReadExtra = atoi(argv[i + 1]);
        else if (opt == "--stall-after")
            gStallAfter = atoi(argv[i + 1]);
        else if (opt == "--stat-length")
            gStatLength = atoi(argv[i + 1]);
        else if (opt == "--late-code")
            gLateCode = atoi(argv[i + 1]);
        else if (opt == "--late-ms")
            gLateMs = atoi(argv[i + 1]);
        else if (opt == "--late-body")
            gLateBody = atoi(argv[i + 1]) != 0;
        else if (opt == "--close-errno")
            gCloseErrno = atoi(argv[i + 1]);
        else if (opt == "--time-limit")
            timeLimit = atoi(argv[i + 1]);
        else
            return 2;
    }
    signal(SIGTERM, onSignal);
    signal(SIGINT, onSignal);
    signal(SIGPIPE, SIG_IGN);
    int ls = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in sin = {};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t slen = sizeof(sin);
    if (ls < 0 || bind(ls, reinterpret_cast<sockaddr *>(&sin), sizeof(sin)) < 0 || listen(ls, 16) < 0 ||
        getsockname(ls, reinterpret_cast<sockaddr *>(&sin), &slen) < 0)
        return 2;
    printf("PORT tcp=%d udp=0\n", ntohs(sin.sin_port));
    fflush(stdout);
    std::vector<pollfd> fds = {{ls, POLLIN, 0}};
    std::vector<int> ids = {0};
    int nextId = 1;
    gEnd = time(nullptr) + timeLimit;
    while (!gStop && time(nullptr) < gEnd) {
        if (poll(fds.data(), fds.size(), 200) <= 0) continue;
        for (size_t i = fds.size(); i-- > 0;) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            if (i == 0) {
                int c = accept(ls, nullptr, nullptr);
                if (c >= 0) {
                    fds.push_back({c, POLLIN, 0});
                    ids.push_back(nextId++);
                }
                continue;
            }
            if (!serve(fds[i].fd, ids[i])) {
                logLine("end " + std::to_string(ids[i]));
                close(fds[i].fd);
                fds.erase(fds.begin() + static_cast<long>(i));
                ids.erase(ids.begin() + static_cast<long>(i));
            }
        }
    }
    return 0;
}
