// tiospeer: the stand-in of the I/O server `tios` that the remote execution
// client starts for its first remote task. Built from libc and the C++
// standard library only, like vqpeer: it shares no code with the client.
//
//   tiospeer FD MODE
//
// FD is the peer's end of the client's socket pair, MODE the mode digit.
// Start-up: reads the client's process id (4 native bytes) and writes its
// port (2 bytes, 0x30 0x39 unless TIOSPEER_PORT gives a decimal port, which
// is written in network byte order).  Then it answers control records of
// native 32-bit words until the client closes its end:
//   0 L tid addr        new task (no answer)
//   2|3 0               -> 3 0           4 L flag n ids  -> 5 0 (the ids kept)
//   5 4 flag            -> 5 L ids       6|7 0           -> 6 0
//   8 L flag T text     -> 8 0           9 tid           -> 10 0
// TIOSPEER_MODE changes the answers: "refuse" gives the refusal codes (4 for
// code 4, 7 for code 8, 9 for code 9), "bogus" answers 99, "silent" nothing;
// "stall-port" writes the first byte of the port and then nothing more,
// "stall-reply" the first 4 bytes of its first answer (each stall lasts until
// the client closes its end or the 60 seconds are up).
// It ends by itself after 60 seconds (a client that stops without closing
// its end does not keep it alive).
// Every event is appended to the file TIOSPEER_LOG (when set), one line each:
//   start fd=F mode=M pid=P     task TID ADDR(hex)     req CODE W2 [words...] [text]

#include <arpa/inet.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int gFd = -1;
FILE *gLog = nullptr;

bool readAll(void *buf, size_t n) {
    char *p = static_cast<char *>(buf);
    while (n > 0) {
        ssize_t r = read(gFd, p, n);
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

bool writeAll(const void *buf, size_t n) {
    const char *p = static_cast<const char *>(buf);
    while (n > 0) {
        ssize_t w = write(gFd, p, n);
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

void logLine(const std::string &line) {
    if (gLog == nullptr) return;
    fprintf(gLog, "%s\n", line.c_str());
    fflush(gLog);
}

// Sends nothing more and waits until the client closes its end (a read of
// 0) or the time is up.
void stall() {
    logLine("stall");
    char c;
    while (read(gFd, &c, 1) > 0) {
    }
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3) return 2;
    alarm(60);
    gFd = atoi(argv[1]);
    const char *logPath = getenv("TIOSPEER_LOG");
    if (logPath != nullptr) gLog = fopen(logPath, "a");
    std::string mode = getenv("TIOSPEER_MODE") != nullptr ? getenv("TIOSPEER_MODE") : "";
    int32_t pid = 0;
    if (!readAll(&pid, 4)) return 1;
    logLine("start fd=" + std::string(argv[1]) + " mode=" + argv[2] + " pid=" + std::to_string(pid));
    uint8_t port[2] = {0x30, 0x39};
    if (getenv("TIOSPEER_PORT") != nullptr) {
        uint16_t p = htons(static_cast<uint16_t>(atoi(getenv("TIOSPEER_PORT"))));
        memcpy(port, &p, 2);
    }
    if (mode == "stall-port") {
        writeAll(port, 1);
        stall();
        return 0;
    }
    if (!writeAll(port, 2)) return 1;
    std::vector<int32_t> stdinList;
    for (;;) {
        int32_t w[2];
        if (!readAll(w, 8)) break;
        std::vector<char> rest;
        if (w[0] == 0 || w[0] == 4 || w[0] == 5 || w[0] == 8) {
            if (w[1] < 0 || w[1] > (1 << 20)) break;
            rest.resize(static_cast<size_t>(w[1]));
            if (!rest.empty() && !readAll(rest.data(), rest.size())) break;
        }
        std::vector<int32_t> words(rest.size() / 4);
        if (!words.empty()) memcpy(words.data(), rest.data(), words.size() * 4);
        if (w[0] == 0) {
            char addr[16];
            snprintf(addr, sizeof(addr), "%08x",
                     words.size() > 1 ? static_cast<uint32_t>(ntohl(static_cast<uint32_t>(words[1]))) : 0u);
            logLine("task " + std::to_string(words.empty() ? 0 : words[0]) + " " + addr);
            continue;
        }
        std::string line = "req " + std::to_string(w[0]) + " " + std::to_string(w[1]);
        size_t nwords = w[0] == 8 ? 2 : words.size();
        for (size_t i = 0; i < nwords && i < words.size(); i++) line += " " + std::to_string(words[i]);
        if (w[0] == 8 && rest.size() > 8)
            line += " " + std::string(rest.data() + 8, strnlen(rest.data() + 8, rest.size() - 8));
        logLine(line);
        if (mode == "silent") continue;
        int32_t reply[2] = {0, 0};
        std::vector<int32_t> list;
        switch (w[0]) {
            case 2:
            case 3:
                reply[0] = 3;
                break;
            case 4:
                reply[0] = mode == "refuse" ? 4 : 5;
                if (words.size() >= 2) stdinList.assign(words.begin() + 2, words.end());
                break;
            case 5:
                reply[0] = 5;
                list = stdinList;
                reply[1] = static_cast<int32_t>(list.size() * 4);
                break;
            case 6:
            case 7:
                reply[0] = 6;
                break;
            case 8:
                reply[0] = mode == "refuse" ? 7 : 8;
                break;
            case 9:
                reply[0] = mode == "refuse" ? 9 : 10;
                break;
            default:
                reply[0] = 99;
                break;
        }
        if (mode == "bogus") {
            reply[0] = 99;
            list.clear();
            reply[1] = 0;
        }
        if (mode == "stall-reply") {
            writeAll(reply, 4);
            stall();
            break;
        }
        if (!writeAll(reply, 8)) break;
        if (!list.empty() && !writeAll(list.data(), list.size() * 4)) break;
    }
    logLine("end");
    return 0;
}
