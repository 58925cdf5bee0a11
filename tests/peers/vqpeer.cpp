// vqpeer: the loopback daemon that the tests of every daemon client talk to.
//
// It listens on a loopback TCP and/or UDP port, reads framed requests,
// records each request's bytes in a log file and answers from a script that
// the test wrote.  It is deliberately built from libc and the C++ standard
// library only: it shares no code with the client it answers, so the bytes it
// records and sends are exactly what the test wrote by hand.
//
// Command line
//   vqpeer [--tcp] [--udp] [--addr A] [--port N] [--header 16|24|28]
//          [--script FILE] [--log FILE] [--time-limit S] [--exit-when-done]
//
//   --tcp, --udp      protocols to serve (both when neither is given); with
//                     both, TCP and UDP share one port number
//   --addr A          local address to bind (default 127.0.0.1)
//   --port N          port to bind; 0 (default) lets the system choose
//   --header N        header length of a framed request: 16 (normal), 24
//                     (strict checking) or 28 (grid messages); the 32-bit
//                     big-endian word at bytes 8-11 of the header says how
//                     many bytes follow it
//   --script FILE     the answers (below); none: every request is read and
//                     left unanswered
//   --log FILE        where the requests are recorded (below)
//   --time-limit S    the peer exits by itself after S seconds (default 30)
//   --exit-when-done  exit once every script block was used and answered
//
// Once listening the peer prints one line on standard output,
//   PORT tcp=N udp=M
// (0 for a protocol it does not serve) and nothing else there afterwards.
// It exits on SIGTERM or SIGINT (status 0), when done (status 0), at the time
// limit (status 3), or on a bad command line or script (status 2, reason on
// standard error, before the PORT line).
//
// Log file, one line per event, written as it happens:
//   conn C tcp ADDR:PORT                 connection C accepted (C from 1)
//   req S PROTO C ADDR:PORT STATE HEX at=MS
//                                        request S (from 1); PROTO tcp or udp;
//                                        C is 0 for datagrams; STATE is
//                                        "full", or "partial" for the bytes
//                                        of an unfinished request that were
//                                        left when the client closed or the
//                                        peer stopped; HEX has no blanks (and
//                                        is absent for an empty datagram); MS
//                                        is the system's monotonic clock in
//                                        milliseconds when the request was
//                                        taken, comparable between peers
//   close C                              connection C is gone
//   end REASON                           the peer stops (signal, done, time-limit)
//   error TEXT                           an action could not be carried out
//
// Requests: on TCP a request is a header of the configured length followed by
// as many bytes as its length word says; requests may arrive in any pieces and
// several in one piece; a length word above 64 MiB is taken as garbage (the
// bytes are recorded as partial and the connection is reset).  On UDP one
// datagram is one request, whatever it holds.
//
// Script file: one item per line; blank lines and text from '#' on are
// ignored.  Settings (before the first block):
//   header 16|24|28       as --header
//   exit-when-done        as --exit-when-done
//   refuse [tcp|udp]      stop serving the protocol (both when none is named)
//                         before the PORT line: a TCP connect is refused
//   no-accept             listen on TCP with the smallest backlog and never
//                         accept: once one connection waits in the queue,
//                         further connects get no answer at all
//   read-limit N          read at most N bytes of each TCP connection, then
//                         stop reading it (a client writing more fills the
//                         socket buffers and blocks)
//   close-reading N       close each TCP connection as soon as N bytes of it
//                         were read (the client is still writing its request;
//                         the bytes read are recorded as partial)
// Blocks: "request [tcp|udp] [op N] [repeat]" starts a block; each request
// that arrives takes the first unused block that names its protocol or none
// and, with "op N", whose request code is N (the signed 16-bit big-endian
// word at bytes 0-1 of the request; with 28-byte grid headers the signed
// 32-bit word at bytes 4-7), and runs its actions in order on its
// connection (or towards the datagram's sender). A "repeat" block is never
// used up: it answers every request it matches (and counts as done for
// exit-when-done). A request that finds no block is recorded and not
// answered.
//   reply HEX             write HEX in one write (UDP: one datagram)
//   reply-from ADDR HEX   UDP: send HEX as one datagram from a socket bound
//                         to the local address ADDR (any port), so that the
//                         answer comes from another source than the peer's
//                         own; TCP: as reply
//   delay MS              wait MS milliseconds before the next action (other
//                         connections are served meanwhile)
//   silence               nothing (a block may also be empty)
//   close                 close the connection (TCP)
//   close-after N HEX     write the first N bytes of HEX, then close (a reply
//                         cut in mid-body; UDP: a truncated datagram)
//   stall-after N HEX     write the first N bytes of HEX, then nothing more
//                         on this connection, which stays open (the block's
//                         later actions are dropped)
//   drip MS HEX           write HEX one byte at a time, MS milliseconds apart
//   pieces N US HEX       write HEX in pieces of N bytes, pausing US
//                         microseconds after each (a client waiting in its
//                         read takes each piece in a read of its own); other
//                         connections wait until the last piece is out
//   reset                 close the connection with a reset (TCP)
//   stop-reading          TCP: read nothing more of this connection, which
//                         stays open (a client writing more fills the socket
//                         buffers and blocks; what it sent already and the
//                         peer had read stays unframed)
//   refuse [tcp|udp]      stop serving the protocol from now on
//   raw N                 TCP: the next N bytes of the connection after this
//                         request are unframed data (a file the client sends
//                         behind its request); they are recorded as one
//                         request of their own and answer no block
// Several "reply" lines with "delay" between them send a stream in pieces.
// HEX is a list of blank-separated tokens: hex digits in pairs ("00 01",
// "0001ff"), or "req:OFF:LEN", which copies LEN bytes of the request from
// byte OFF (for instance an echoed reference number: "req:2:2").
//
// New kinds of action go into Act, parseAction() and runSteps(); one that
// sends bytes also into wordsBeforeHex().

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <list>
#include <string>
#include <string_view>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<uint8_t>;
// The words of a script line, as views into the script's text.
using Toks = std::vector<std::string_view>;

constexpr int kProtoAny = 0, kProtoTcp = 1, kProtoUdp = 2;
constexpr uint32_t kMaxBody = 64u << 20;  // a longer request is taken as garbage
constexpr size_t kMaxConns = 200;

// A piece of HEX text: literal bytes, or a copy of part of the request.
struct Piece {
    Bytes lit;
    bool fromReq = false;
    size_t off = 0, len = 0;
};

enum class Act {
    Reply,
    ReplyFrom,
    Delay,
    Silence,
    Close,
    CloseAfter,
    Reset,
    Refuse,
    StallAfter,
    Drip,
    Raw,
    Pieces,
    StopReading
};

struct Step {
    Act act = Act::Silence;
    std::vector<Piece> data;  // Reply, CloseAfter, StallAfter, Drip, Pieces
    long n = 0;               // Delay, Drip: ms; CloseAfter, StallAfter, Raw, Pieces: bytes
    long us = 0;              // Pieces: the pause after each piece
    int protos = 0;           // Refuse: kProtoTcp | kProtoUdp bits
    std::string addr;         // ReplyFrom: local source address
};

struct Block {
    int proto = kProtoAny;
    bool hasOp = false;
    long op = 0;          // with hasOp: the request code the block answers
    bool repeat = false;  // never used up
    std::vector<Step> steps;
    bool used = false;
};

struct Config {
    bool tcp = false, udp = false;
    std::string addr = "127.0.0.1";
    long port = 0;
    long headerLen = 16;
    std::string script, log;
    long timeLimit = 30;
    bool exitWhenDone = false;
    int refuseAtStart = 0;
    bool noAccept = false;
    long readLimit = -1;     // read-limit N; -1: none
    long closeReading = -1;  // close-reading N; -1: none
};

// An action of a block, ready to run: HEX already resolved against the request.
struct Pending {
    Act act;
    Bytes bytes;
    long n;
    int protos;  // Refuse: as in Step; Pieces: the pause in microseconds
    std::string addr;
};

// A TCP connection, or the answer to one datagram.
struct Session {
    bool udp = false;
    int fd = -1;  // TCP: own socket; UDP: unused
    int conn = 0;
    sockaddr_storage from{};
    socklen_t fromLen = 0;
    Bytes in;
    size_t readTotal = 0;  // bytes read from the connection so far
    std::deque<Pending> pending;
    int64_t wakeAt = 0;
    size_t rawLeft = 0;  // bytes still due as unframed data ("raw N")
    bool eof = false;   // the client closed its side
    bool deaf = false;  // "stop-reading": nothing more is read
    bool gone = false;  // nothing more can be sent
};

struct Peer {
    Config cfg;
    std::vector<Block> blocks;
    int logFd = -1, listenFd = -1, udpFd = -1;
    std::list<Session> sessions;
    int seq = 0, nextConn = 1;
};

volatile sig_atomic_t gStop = 0;

void onSignal(int) { gStop = 1; }

// The signal mask in force while the peer waits for its sockets.
sigset_t gWaitMask;

int64_t nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool parseLong(std::string_view text, long lo, long hi, long &out) {
    if (text.empty())
        return false;
    std::string s(text);
    errno = 0;
    char *end = nullptr;
    long v = strtol(s.c_str(), &end, 10);
    if (errno || *end || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

int hexVal(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// HEX, the rest of an action's line after its arguments, in one pass over
// the text: the bytes of the literal tokens in a row are decoded straight
// into one buffer, so a reply of megabytes written byte by byte ("00 01
// ...") becomes one piece, without a word or a piece per byte.
bool parseHex(std::string_view text, std::vector<Piece> &out, std::string &err) {
    Bytes lit(text.size() / 2);  // room for every byte the text can spell
    uint8_t *o = lit.data();
    uint8_t *run = o;  // where the literal run being read began
    auto endRun = [&] {
        if (o > run) {
            Piece p;
            p.lit.assign(run, o);
            out.push_back(std::move(p));
        }
        run = o;
    };
    const char *p = text.data(), *end = p + text.size();
    for (;;) {
        while (p < end && isBlank(*p))
            ++p;
        if (p == end)
            break;
        const char *word = p;
        while (p < end && !isBlank(*p))
            ++p;
        if (p - word >= 4 && memcmp(word, "req:", 4) == 0) {
            std::string_view t(word, size_t(p - word));
            size_t colon = t.find(':', 4);
            long off = 0, len = 0;
            if (colon == std::string_view::npos || !parseLong(t.substr(4, colon - 4), 0, kMaxBody, off) ||
                !parseLong(t.substr(colon + 1), 0, kMaxBody, len)) {
                err = "bad request copy '" + std::string(t) + "'";
                return false;
            }
            endRun();
            Piece c;
            c.fromReq = true;
            c.off = size_t(off);
            c.len = size_t(len);
            out.push_back(c);
            continue;
        }
        if ((p - word) % 2) {
            err = "odd number of hex digits in '" + std::string(word, p) + "'";
            return false;
        }
        for (const char *d = word; d < p; d += 2) {
            int hi = hexVal(d[0]), lo = hexVal(d[1]);
            if (hi < 0 || lo < 0) {
                err = "bad hex '" + std::string(word, p) + "'";
                return false;
            }
            *o++ = uint8_t(hi << 4 | lo);
        }
    }
    endRun();
    return true;
}

bool parseProtos(const Toks &toks, int &protos, std::string &err) {
    if (toks.size() == 1) {
        protos = kProtoTcp | kProtoUdp;
        return true;
    }
    if (toks.size() == 2 && (toks[1] == "tcp" || toks[1] == "udp")) {
        protos = toks[1] == "tcp" ? kProtoTcp : kProtoUdp;
        return true;
    }
    err = "expected 'refuse [tcp|udp]'";
    return false;
}

// toks: the keyword and its arguments; hex: the rest of the line, for the
// actions that send bytes.
bool parseAction(const Toks &toks, std::string_view hex, Step &st, std::string &err) {
    std::string_view kw = toks[0];
    if (kw == "reply") {
        st.act = Act::Reply;
        return parseHex(hex, st.data, err);
    }
    if (kw == "reply-from") {
        st.act = Act::ReplyFrom;
        in_addr a4{};
        in6_addr a6{};
        if (toks.size() >= 2)
            st.addr = toks[1];
        if (toks.size() < 2 ||
            (inet_pton(AF_INET, st.addr.c_str(), &a4) != 1 && inet_pton(AF_INET6, st.addr.c_str(), &a6) != 1)) {
            err = "expected 'reply-from ADDR HEX'";
            return false;
        }
        return parseHex(hex, st.data, err);
    }
    if (kw == "delay") {
        st.act = Act::Delay;
        if (toks.size() != 2 || !parseLong(toks[1], 0, 3600 * 1000L, st.n)) {
            err = "expected 'delay MS'";
            return false;
        }
        return true;
    }
    if (kw == "close-after" || kw == "stall-after") {
        st.act = kw == "close-after" ? Act::CloseAfter : Act::StallAfter;
        if (toks.size() < 2 || !parseLong(toks[1], 0, kMaxBody, st.n)) {
            err = "expected '" + std::string(kw) + " N HEX'";
            return false;
        }
        return parseHex(hex, st.data, err);
    }
    if (kw == "drip") {
        st.act = Act::Drip;
        if (toks.size() < 2 || !parseLong(toks[1], 0, 3600 * 1000L, st.n)) {
            err = "expected 'drip MS HEX'";
            return false;
        }
        return parseHex(hex, st.data, err);
    }
    if (kw == "pieces") {
        st.act = Act::Pieces;
        if (toks.size() < 3 || !parseLong(toks[1], 1, kMaxBody, st.n) || !parseLong(toks[2], 0, 999999L, st.us)) {
            err = "expected 'pieces N US HEX'";
            return false;
        }
        return parseHex(hex, st.data, err);
    }
    if (kw == "refuse") {
        st.act = Act::Refuse;
        return parseProtos(toks, st.protos, err);
    }
    if (kw == "raw") {
        st.act = Act::Raw;
        if (toks.size() != 2 || !parseLong(toks[1], 0, kMaxBody, st.n)) {
            err = "expected 'raw N'";
            return false;
        }
        return true;
    }
    struct Plain {
        const char *name;
        Act act;
    };
    static const Plain plain[] = {{"silence", Act::Silence},
                                  {"close", Act::Close},
                                  {"reset", Act::Reset},
                                  {"stop-reading", Act::StopReading}};
    for (const Plain &p : plain) {
        if (kw == p.name) {
            if (toks.size() != 1) {
                err = std::string("'") + p.name + "' takes no argument";
                return false;
            }
            st.act = p.act;
            return true;
        }
    }
    err = "unknown keyword '" + std::string(kw) + "'";
    return false;
}

// The whole file in one buffer; false on an open or read error.
bool readWhole(const std::string &path, std::string &text) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (fstat(fd, &st) == 0 && st.st_size > 0)
        text.reserve(size_t(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            close(fd);
            return n == 0;
        }
        text.append(buf, size_t(n));
    }
}

// The actions that send bytes, with the number of words before their HEX;
// 0 for any other line.
size_t wordsBeforeHex(std::string_view kw) {
    struct Entry {
        const char *name;
        size_t words;
    };
    static const Entry table[] = {{"reply", 1},       {"reply-from", 2}, {"close-after", 2},
                                  {"stall-after", 2}, {"drip", 2},       {"pieces", 3}};
    for (const Entry &e : table)
        if (kw == e.name)
            return e.words;
    return 0;
}

// The words of one line (without its comment) as views into it; with a
// limit, only that many words, and rest is the text after them.
void splitWords(std::string_view line, size_t limit, Toks &toks, std::string_view &rest) {
    toks.clear();
    const char *p = line.data(), *end = p + line.size();
    while (p < end && (limit == 0 || toks.size() < limit)) {
        while (p < end && isBlank(*p))
            ++p;
        const char *word = p;
        while (p < end && !isBlank(*p))
            ++p;
        if (p > word)
            toks.emplace_back(word, size_t(p - word));
    }
    rest = std::string_view(p, size_t(end - p));
}

// Reads the script in one pass over its text: the words of each line are
// views into it, and the bytes of HEX are decoded straight into their
// buffer, so a script of megabytes is read at once.
bool parseScript(Peer &pr, std::string &err) {
    std::string text;
    if (!readWhole(pr.cfg.script, text)) {
        err = "cannot read script " + pr.cfg.script;
        return false;
    }
    Toks toks;
    int lineNo = 0;
    for (size_t at = 0; at < text.size();) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos)
            nl = text.size();
        std::string_view line(text.data() + at, nl - at);
        at = nl + 1;
        ++lineNo;
        size_t hash = line.find('#');
        if (hash != std::string_view::npos)
            line = line.substr(0, hash);
        std::string_view hex;
        splitWords(line, 1, toks, hex);
        if (toks.empty())
            continue;
        splitWords(line, wordsBeforeHex(toks[0]), toks, hex);
        std::string why;
        bool ok = true;
        std::string_view kw = toks[0];
        if (kw == "request") {
            Block b;
            size_t i = 1;
            if (i < toks.size() && (toks[i] == "tcp" || toks[i] == "udp"))
                b.proto = toks[i++] == "tcp" ? kProtoTcp : kProtoUdp;
            if (i + 1 < toks.size() && toks[i] == "op") {
                b.hasOp = true;
                ok = parseLong(toks[i + 1], INT32_MIN, INT32_MAX, b.op);
                i += 2;
            }
            if (i < toks.size() && toks[i] == "repeat") {
                b.repeat = true;
                ++i;
            }
            if (!ok || i != toks.size())
                ok = false, why = "expected 'request [tcp|udp] [op N] [repeat]'";
            pr.blocks.push_back(std::move(b));
        } else if (pr.blocks.empty() && kw == "header") {
            ok = toks.size() == 2 && parseLong(toks[1], 16, 28, pr.cfg.headerLen) &&
                 (pr.cfg.headerLen == 16 || pr.cfg.headerLen == 24 || pr.cfg.headerLen == 28);
            if (!ok)
                why = "expected 'header 16|24' or 'header 28'";
        } else if (pr.blocks.empty() && kw == "exit-when-done") {
            pr.cfg.exitWhenDone = true;
        } else if (pr.blocks.empty() && kw == "no-accept") {
            pr.cfg.noAccept = true;
        } else if (pr.blocks.empty() && (kw == "read-limit" || kw == "close-reading")) {
            long &n = kw == "read-limit" ? pr.cfg.readLimit : pr.cfg.closeReading;
            ok = toks.size() == 2 && parseLong(toks[1], 0, 1L << 40, n);
            if (!ok)
                why = "expected '" + std::string(kw) + " N'";
        } else if (pr.blocks.empty() && kw == "refuse") {
            int protos = 0;
            ok = parseProtos(toks, protos, why);
            pr.cfg.refuseAtStart |= protos;
        } else if (pr.blocks.empty()) {
            ok = false, why = "'" + std::string(kw) + "' outside a request block";
        } else {
            Step st;
            ok = parseAction(toks, hex, st, why);
            pr.blocks.back().steps.push_back(std::move(st));
        }
        if (!ok) {
            err = "script line " + std::to_string(lineNo) + ": " + why;
            return false;
        }
    }
    return true;
}

bool parseArgs(int argc, char **argv, Config &cfg, std::string &err) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string &out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        bool ok = true;
        if (a == "--tcp")
            cfg.tcp = true;
        else if (a == "--udp")
            cfg.udp = true;
        else if (a == "--exit-when-done")
            cfg.exitWhenDone = true;
        else if (a == "--addr")
            ok = value(cfg.addr);
        else if (a == "--script")
            ok = value(cfg.script);
        else if (a == "--log")
            ok = value(cfg.log);
        else if (a == "--port")
            ok = value(v) && parseLong(v, 0, 65535, cfg.port);
        else if (a == "--header")
            ok = value(v) && parseLong(v, 16, 28, cfg.headerLen) &&
                 (cfg.headerLen == 16 || cfg.headerLen == 24 || cfg.headerLen == 28);
        else if (a == "--time-limit")
            ok = value(v) && parseLong(v, 1, 3600, cfg.timeLimit);
        else
            ok = false;
        if (!ok) {
            err = "bad argument '" + a + "'";
            return false;
        }
    }
    if (!cfg.tcp && !cfg.udp)
        cfg.tcp = cfg.udp = true;
    return true;
}

// ---- log ----

std::string hexOf(const Bytes &b) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    s.reserve(b.size() * 2);
    for (uint8_t c : b) {
        s += digits[c >> 4];
        s += digits[c & 15];
    }
    return s;
}

std::string addrOf(const sockaddr_storage &ss) {
    char buf[INET6_ADDRSTRLEN] = "?";
    int port = 0;
    if (ss.ss_family == AF_INET) {
        auto *a = reinterpret_cast<const sockaddr_in *>(&ss);
        inet_ntop(AF_INET, &a->sin_addr, buf, sizeof buf);
        port = ntohs(a->sin_port);
        return std::string(buf) + ":" + std::to_string(port);
    }
    if (ss.ss_family == AF_INET6) {
        auto *a = reinterpret_cast<const sockaddr_in6 *>(&ss);
        inet_ntop(AF_INET6, &a->sin6_addr, buf, sizeof buf);
        port = ntohs(a->sin6_port);
    }
    return "[" + std::string(buf) + "]:" + std::to_string(port);
}

void logLine(const Peer &pr, const std::string &text) {
    if (pr.logFd < 0)
        return;
    std::string line = text + "\n";
    const char *p = line.data();
    size_t left = line.size();
    while (left > 0) {
        ssize_t n = write(pr.logFd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        left -= size_t(n);
    }
}

void logRequest(Peer &pr, const Session &s, const Bytes &req, bool full) {
    logLine(pr, "req " + std::to_string(++pr.seq) + (s.udp ? " udp " : " tcp ") + std::to_string(s.conn) + " " +
                    addrOf(s.from) + (full ? " full " : " partial ") + hexOf(req) + (req.empty() ? "" : " ") +
                    "at=" + std::to_string(nowMs()));
}

// ---- sockets ----

bool makeAddr(const std::string &host, int port, sockaddr_storage &ss, socklen_t &len) {
    ss = {};
    auto *a4 = reinterpret_cast<sockaddr_in *>(&ss);
    if (inet_pton(AF_INET, host.c_str(), &a4->sin_addr) == 1) {
        a4->sin_family = AF_INET;
        a4->sin_port = htons(uint16_t(port));
        len = sizeof(sockaddr_in);
        return true;
    }
    ss = {};
    auto *a6 = reinterpret_cast<sockaddr_in6 *>(&ss);
    if (inet_pton(AF_INET6, host.c_str(), &a6->sin6_addr) == 1) {
        a6->sin6_family = AF_INET6;
        a6->sin6_port = htons(uint16_t(port));
        len = sizeof(sockaddr_in6);
        return true;
    }
    return false;
}

int boundPort(int fd) {
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    if (getsockname(fd, reinterpret_cast<sockaddr *>(&ss), &len) < 0)
        return -1;
    if (ss.ss_family == AF_INET)
        return ntohs(reinterpret_cast<sockaddr_in *>(&ss)->sin_port);
    return ntohs(reinterpret_cast<sockaddr_in6 *>(&ss)->sin6_port);
}

// Binds one socket of the given type; -1 with errno set on failure.
int bindSocket(const Config &cfg, int type, int port) {
    sockaddr_storage ss{};
    socklen_t len = 0;
    if (!makeAddr(cfg.addr, port, ss, len)) {
        errno = EINVAL;
        return -1;
    }
    int fd = socket(ss.ss_family, type | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int one = 1;
    if (type == SOCK_STREAM)
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(fd, reinterpret_cast<sockaddr *>(&ss), len) < 0 ||
        (type == SOCK_STREAM && (listen(fd, cfg.noAccept ? 0 : 64) < 0 || fcntl(fd, F_SETFL, O_NONBLOCK) < 0))) {
        int e = errno;
        close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

// Opens the listening sockets; with both protocols they share one port, so a
// system-chosen TCP port is retried until the same UDP port is free too.
bool openSockets(Peer &pr, std::string &err) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        int port = int(pr.cfg.port);
        if (pr.cfg.tcp) {
            pr.listenFd = bindSocket(pr.cfg, SOCK_STREAM, port);
            if (pr.listenFd < 0) {
                err = std::string("tcp bind: ") + strerror(errno);
                return false;
            }
            port = boundPort(pr.listenFd);
        }
        if (pr.cfg.udp) {
            pr.udpFd = bindSocket(pr.cfg, SOCK_DGRAM, port);
            if (pr.udpFd < 0) {
                err = std::string("udp bind: ") + strerror(errno);
                if (errno == EADDRINUSE && pr.cfg.tcp && pr.cfg.port == 0) {
                    close(pr.listenFd);
                    pr.listenFd = -1;
                    continue;
                }
                if (pr.listenFd >= 0)
                    close(pr.listenFd);
                pr.listenFd = -1;
                return false;
            }
        }
        return true;
    }
    return false;
}

void refuse(Peer &pr, int protos) {
    if ((protos & kProtoTcp) && pr.listenFd >= 0) {
        close(pr.listenFd);
        pr.listenFd = -1;
    }
    if ((protos & kProtoUdp) && pr.udpFd >= 0) {
        close(pr.udpFd);
        pr.udpFd = -1;
    }
}

// Writes all bytes; false when the connection is unusable.
bool sendAll(int fd, const Bytes &b) {
    size_t done = 0;
    while (done < b.size()) {
        ssize_t n = send(fd, b.data() + done, b.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

void closeSession(Peer &pr, Session &s, bool reset) {
    if (!s.udp && s.fd >= 0) {
        // Logged first: a client that sees the close may read the log at once.
        logLine(pr, "close " + std::to_string(s.conn));
        if (reset) {
            linger lg{1, 0};
            setsockopt(s.fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
        }
        close(s.fd);
        s.fd = -1;
    }
    s.gone = true;
    s.pending.clear();
}

// ---- requests and answers ----

Bytes resolve(const std::vector<Piece> &pieces, const Bytes &req) {
    Bytes out;
    for (const Piece &p : pieces) {
        if (!p.fromReq) {
            out.insert(out.end(), p.lit.begin(), p.lit.end());
            continue;
        }
        size_t off = std::min(p.off, req.size());
        size_t len = std::min(p.len, req.size() - off);
        out.insert(out.end(), req.begin() + long(off), req.begin() + long(off + len));
    }
    return out;
}

void handleRequest(Peer &pr, Session &s, const Bytes &req) {
    logRequest(pr, s, req, true);
    int proto = s.udp ? kProtoUdp : kProtoTcp;
    bool grid = pr.cfg.headerLen == 28;
    bool hasOp = req.size() >= (grid ? 8u : 2u);
    long op = 0;
    if (hasOp && grid)
        op = long(int32_t(uint32_t(req[4]) << 24 | uint32_t(req[5]) << 16 | uint32_t(req[6]) << 8 | req[7]));
    else if (hasOp)
        op = long(int16_t(uint16_t(req[0] << 8 | req[1])));
    for (Block &b : pr.blocks) {
        if (b.used || (b.proto != kProtoAny && b.proto != proto) || (b.hasOp && (!hasOp || b.op != op)))
            continue;
        b.used = !b.repeat;
        for (const Step &st : b.steps) {
            if (st.act == Act::Raw) {
                // Known now: the data may follow the answer at once.
                if (!s.udp)
                    s.rawLeft += size_t(st.n);
                continue;
            }
            if (st.act == Act::Pieces) {
                s.pending.push_back(Pending{st.act, resolve(st.data, req), st.n, int(st.us), ""});
                continue;
            }
            if (st.act != Act::Drip) {
                s.pending.push_back(Pending{st.act, resolve(st.data, req), st.n, st.protos, st.addr});
                continue;
            }
            for (uint8_t byte : resolve(st.data, req)) {
                s.pending.push_back(Pending{Act::Reply, Bytes{byte}, 0, 0, ""});
                s.pending.push_back(Pending{Act::Delay, {}, st.n, 0, ""});
            }
        }
        return;
    }
}

// Sends one datagram to the session's client from a socket bound to addr.
void emitFrom(Peer &pr, Session &s, const std::string &addr, const Bytes &b) {
    Config c = pr.cfg;
    c.addr = addr;
    int fd = bindSocket(c, SOCK_DGRAM, 0);
    if (fd < 0) {
        logLine(pr, "error reply-from " + addr + ": " + strerror(errno));
        return;
    }
    sendto(fd, b.data(), b.size(), 0, reinterpret_cast<sockaddr *>(&s.from), s.fromLen);
    close(fd);
}

void emit(Peer &pr, Session &s, const Bytes &b) {
    if (s.udp) {
        if (pr.udpFd >= 0)
            sendto(pr.udpFd, b.data(), b.size(), 0, reinterpret_cast<sockaddr *>(&s.from), s.fromLen);
    } else if (!sendAll(s.fd, b)) {
        closeSession(pr, s, false);
    }
}

// Runs the session's actions that are due; stops at a delay.
void runSteps(Peer &pr, Session &s, int64_t now) {
    while (!s.gone && !s.pending.empty() && s.wakeAt <= now) {
        Pending p = std::move(s.pending.front());
        s.pending.pop_front();
        switch (p.act) {
        case Act::Reply:
            emit(pr, s, p.bytes);
            break;
        case Act::ReplyFrom:
            if (s.udp)
                emitFrom(pr, s, p.addr, p.bytes);
            else
                emit(pr, s, p.bytes);
            break;
        case Act::Delay:
            s.wakeAt = now + p.n;
            break;
        case Act::Silence:
            break;
        case Act::Close:
        case Act::Reset:
            if (!s.udp)
                closeSession(pr, s, p.act == Act::Reset);
            break;
        case Act::CloseAfter:
            if (size_t(p.n) < p.bytes.size())
                p.bytes.resize(size_t(p.n));
            emit(pr, s, p.bytes);
            if (!s.udp)
                closeSession(pr, s, false);
            break;
        case Act::StallAfter:
            if (size_t(p.n) < p.bytes.size())
                p.bytes.resize(size_t(p.n));
            emit(pr, s, p.bytes);
            s.pending.clear();
            break;
        case Act::Pieces:
            for (size_t at = 0; at < p.bytes.size() && !s.gone; at += size_t(p.n)) {
                size_t len = std::min(size_t(p.n), p.bytes.size() - at);
                emit(pr, s, Bytes(p.bytes.begin() + long(at), p.bytes.begin() + long(at + len)));
                if (p.protos > 0) {
                    timespec pause{0, long(p.protos) * 1000L};
                    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
                    }
                }
            }
            break;
        case Act::Drip:  // expanded into replies and delays when queued
        case Act::Raw:   // taken when the request was matched
            break;
        case Act::Refuse:
            refuse(pr, p.protos);
            break;
        case Act::StopReading:
            s.deaf = true;
            break;
        }
    }
}

// Takes every complete request out of a connection's input, and the
// unframed data that a "raw N" block announced behind its request.
void frameRequests(Peer &pr, Session &s) {
    size_t h = size_t(pr.cfg.headerLen);
    while (!s.gone) {
        if (s.rawLeft > 0) {
            if (s.in.size() < s.rawLeft)
                return;
            Bytes data(s.in.begin(), s.in.begin() + long(s.rawLeft));
            s.in.erase(s.in.begin(), s.in.begin() + long(s.rawLeft));
            s.rawLeft = 0;
            logRequest(pr, s, data, true);
            continue;
        }
        if (s.in.size() < h)
            return;
        uint32_t len = uint32_t(s.in[8]) << 24 | uint32_t(s.in[9]) << 16 | uint32_t(s.in[10]) << 8 | s.in[11];
        if (len > kMaxBody) {
            logRequest(pr, s, s.in, false);
            s.in.clear();
            closeSession(pr, s, true);
            return;
        }
        if (s.in.size() < h + len)
            return;
        Bytes req(s.in.begin(), s.in.begin() + long(h + len));
        s.in.erase(s.in.begin(), s.in.begin() + long(h + len));
        handleRequest(pr, s, req);
    }
}

// True once read-limit or stop-reading stopped the reading of a connection.
bool readingStopped(const Peer &pr, const Session &s) {
    return s.deaf || (pr.cfg.readLimit >= 0 && s.readTotal >= size_t(pr.cfg.readLimit));
}

void readTcp(Peer &pr, Session &s) {
    uint8_t buf[65536];
    size_t room = sizeof buf;
    if (pr.cfg.readLimit >= 0)
        room = std::min(room, size_t(pr.cfg.readLimit) - std::min(s.readTotal, size_t(pr.cfg.readLimit)));
    if (pr.cfg.closeReading >= 0)
        room = std::min(room, size_t(pr.cfg.closeReading) - std::min(s.readTotal, size_t(pr.cfg.closeReading)));
    if (room == 0)
        return;
    ssize_t n = read(s.fd, buf, room);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (n > 0) {
        s.readTotal += size_t(n);
        s.in.insert(s.in.end(), buf, buf + n);
        frameRequests(pr, s);
        if (!s.gone && pr.cfg.closeReading >= 0 && s.readTotal >= size_t(pr.cfg.closeReading)) {
            if (!s.in.empty())
                logRequest(pr, s, s.in, false);
            s.in.clear();
            closeSession(pr, s, false);
        }
        return;
    }
    s.eof = true;
    if (!s.in.empty()) {
        logRequest(pr, s, s.in, false);
        s.in.clear();
    }
    if (n < 0)
        closeSession(pr, s, false);
}

void acceptTcp(Peer &pr) {
    Session s;
    s.fromLen = sizeof s.from;
    int fd = accept4(pr.listenFd, reinterpret_cast<sockaddr *>(&s.from), &s.fromLen, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    if (pr.sessions.size() >= kMaxConns) {
        close(fd);
        return;
    }
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    s.fd = fd;
    s.conn = pr.nextConn++;
    logLine(pr, "conn " + std::to_string(s.conn) + " tcp " + addrOf(s.from));
    pr.sessions.push_back(std::move(s));
}

void readUdp(Peer &pr) {
    static uint8_t buf[65536];
    Session s;
    s.udp = true;
    s.fromLen = sizeof s.from;
    ssize_t n = recvfrom(pr.udpFd, buf, sizeof buf, MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&s.from), &s.fromLen);
    if (n < 0)
        return;
    handleRequest(pr, s, Bytes(buf, buf + n));
    if (!s.pending.empty())
        pr.sessions.push_back(std::move(s));
}

bool allDone(const Peer &pr) {
    for (const Block &b : pr.blocks)
        if (!b.used && !b.repeat)
            return false;
    for (const Session &s : pr.sessions)
        if (!s.gone && !s.pending.empty())
            return false;
    return true;
}

int serve(Peer &pr) {
    int64_t deadline = nowMs() + pr.cfg.timeLimit * 1000;
    const char *reason = "signal";
    int status = 0;
    while (!gStop) {
        int64_t now = nowMs();
        if (now >= deadline) {
            reason = "time-limit";
            status = 3;
            break;
        }
        for (Session &s : pr.sessions)
            runSteps(pr, s, now);
        for (auto it = pr.sessions.begin(); it != pr.sessions.end();) {
            if (!it->gone && !it->udp && it->eof && it->pending.empty())
                closeSession(pr, *it, false);
            bool finished = it->gone || (it->udp && it->pending.empty());
            it = finished ? pr.sessions.erase(it) : std::next(it);
        }
        if (pr.cfg.exitWhenDone && allDone(pr)) {
            reason = "done";
            break;
        }

        std::vector<pollfd> fds;
        std::vector<Session *> owners;
        int64_t wake = deadline;
        if (pr.listenFd >= 0 && !pr.cfg.noAccept) {
            fds.push_back({pr.listenFd, POLLIN, 0});
            owners.push_back(nullptr);
        }
        if (pr.udpFd >= 0) {
            fds.push_back({pr.udpFd, POLLIN, 0});
            owners.push_back(nullptr);
        }
        for (Session &s : pr.sessions) {
            if (!s.pending.empty())
                wake = std::min(wake, s.wakeAt);
            if (!s.udp && !s.eof && !readingStopped(pr, s)) {
                fds.push_back({s.fd, POLLIN, 0});
                owners.push_back(&s);
            }
        }
        int64_t timeout = std::clamp<int64_t>(wake - now, 0, 1000);
        timespec ts = {time_t(timeout / 1000), long(timeout % 1000) * 1000000L};
        // SIGTERM and SIGINT are blocked everywhere but here, so a stop that
        // arrives between the loop's check and the wait ends the wait at once.
        int rc = ppoll(fds.data(), fds.size(), &ts, &gWaitMask);
        if (rc <= 0)
            continue;
        for (size_t i = 0; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            if (owners[i])
                readTcp(pr, *owners[i]);
            else if (fds[i].fd == pr.listenFd)
                acceptTcp(pr);
            else if (fds[i].fd == pr.udpFd)
                readUdp(pr);
        }
    }
    for (Session &s : pr.sessions) {
        if (!s.udp && !s.in.empty())
            logRequest(pr, s, s.in, false);
        closeSession(pr, s, false);
    }
    logLine(pr, std::string("end ") + reason);
    return status;
}

}  // namespace

int main(int argc, char **argv) {
    Peer pr;
    std::string err;
    if (!parseArgs(argc, argv, pr.cfg, err) || (!pr.cfg.script.empty() && !parseScript(pr, err))) {
        fprintf(stderr, "vqpeer: %s\n", err.c_str());
        return 2;
    }
    if (!pr.cfg.log.empty()) {
        pr.logFd = open(pr.cfg.log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (pr.logFd < 0) {
            fprintf(stderr, "vqpeer: cannot open log %s: %s\n", pr.cfg.log.c_str(), strerror(errno));
            return 2;
        }
    }
    signal(SIGPIPE, SIG_IGN);
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    sigprocmask(SIG_BLOCK, &stops, &gWaitMask);
    sigdelset(&gWaitMask, SIGTERM);
    sigdelset(&gWaitMask, SIGINT);
    // Backstop: should a write block on a client that stopped reading, the
    // default action of SIGALRM still ends the process.
    alarm(unsigned(pr.cfg.timeLimit) + 5);

    if (!openSockets(pr, err)) {
        fprintf(stderr, "vqpeer: %s\n", err.c_str());
        return 2;
    }
    int tcpPort = pr.listenFd >= 0 ? boundPort(pr.listenFd) : 0;
    int udpPort = pr.udpFd >= 0 ? boundPort(pr.udpFd) : 0;
    refuse(pr, pr.cfg.refuseAtStart);  // before the test learns the port
    printf("PORT tcp=%d udp=%d\n", tcpPort, udpPort);
    fflush(stdout);

    int status = serve(pr);
    refuse(pr, kProtoTcp | kProtoUdp);
    if (pr.logFd >= 0)
        close(pr.logFd);
    return status;
}
