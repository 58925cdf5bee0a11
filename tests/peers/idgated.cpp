// Stand-in for the server mode of the external authentication program
// ("idgate -s"): reads requests from standard input and answers each with one
// byte on standard output, as a site's server would.
//
// A request is one line of ten blank-separated words, taken word by word
// (uid, gid, user, address, port, credential length, client, server, aux
// data, aux status), then exactly as many credential bytes as the sixth word
// says. A line that does not hold ten words, or whose length word is not a
// number, is answered '0' and the next line is read as the next request: the
// server cannot know where the credential of such a line ends. A request is
// answered '1' unless its user or its credential is "bad".
//
// Environment:
//   IDGATED_LOG   file that gets each line read, as read
//   IDGATED_MUTE  when set: read requests but never answer; exit when the
//                 input ends
//   IDGATED_ONCE  when set: close standard input after the first request,
//                 answer it, and live on until the reader of standard output
//                 goes away (60 seconds at most)
//
// Links nothing of the project.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One byte from standard input; false at its end.
bool readByte(char *c) {
    for (;;) {
        ssize_t n = read(0, c, 1);
        if (n == 1) return true;
        if (n == 0) return false;
    }
}

bool readLine(std::string *line) {
    line->clear();
    char c;
    while (readByte(&c)) {
        if (c == '\n') return true;
        line->push_back(c);
    }
    return false;
}

std::vector<std::string> words(const std::string &line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ') ++j;
        if (j > i) out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

void logLine(const std::string &line) {
    const char *path = getenv("IDGATED_LOG");
    if (path == nullptr) return;
    FILE *f = fopen(path, "a");
    if (f == nullptr) return;
    fprintf(f, "%s\n", line.c_str());
    fclose(f);
}

void answer(char c) {
    if (getenv("IDGATED_MUTE") != nullptr) return;
    while (write(1, &c, 1) != 1) {}
}

bool isNumber(const std::string &s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

int main() {
    std::string line;
    while (readLine(&line)) {
        logLine(line);
        std::vector<std::string> w = words(line);
        if (w.size() != 10 || !isNumber(w[5]) || w[5].size() > 6) {
            answer('0');
            continue;
        }
        std::string cred;
        const long len = strtol(w[5].c_str(), nullptr, 10);
        char c;
        while (static_cast<long>(cred.size()) < len && readByte(&c)) cred.push_back(c);
        if (static_cast<long>(cred.size()) < len) break;
        const bool once = getenv("IDGATED_ONCE") != nullptr;
        // Closed before the answer: the next request meets a pipe nobody reads.
        if (once) close(0);
        answer(w[2] == "bad" || cred == "bad" ? '0' : '1');
        if (once) {
            struct pollfd out = {1, 0, 0};
            poll(&out, 1, 60000);
            break;
        }
    }
    return 0;
}
