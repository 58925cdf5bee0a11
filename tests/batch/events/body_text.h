// What the body writer tests share: a body written into a text, the
// writer's result when every write fails, and refusals whose texts are
// computed from the line.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/batch/events/parsed_line.h"

namespace evtest {

// The text a body writer writes; *rc (when given) takes its result.
template <typename Body, typename Writer>
std::string writtenBy(Writer writer, const Body &body, int *rc = nullptr) {
    char *text = nullptr;
    size_t size = 0;
    FILE *fp = open_memstream(&text, &size);
    int r = writer(fp, &body);
    fclose(fp);
    if (rc != nullptr) *rc = r;
    std::string out(text, size);
    free(text);
    return out;
}

// The result of a body writer on a stream whose every write fails (a full
// device, unbuffered).
template <typename Body, typename Writer>
int writtenToFullDevice(Writer writer, const Body &body) {
    FILE *fp = fopen("/dev/full", "w");
    if (fp == nullptr) return -1;
    setvbuf(fp, nullptr, _IONBF, 0);
    int r = writer(fp, &body);
    fclose(fp);
    return r;
}

struct ComputedRefusal {
    std::string line;
    int rc;
    std::string text;  // the whole parse-error text
};

inline void expectRefusalTexts(const std::vector<ComputedRefusal> &cases) {
    for (const ComputedRefusal &c : cases) {
        Parsed p(c.line);
        EXPECT_EQ(p.rc, c.rc) << c.line;
        EXPECT_EQ(p.ctx.errMsg, c.text) << c.line;
    }
}

}  // namespace evtest
