// What the event body tests share: a record line parsed whole into a record
// that is released with the object, and a table of lines that must be
// refused with a given result and parse-error text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/events/event_record.h"
#include "batch/events/event_release.h"

namespace evtest {

struct Parsed {
    eventRec rec{};
    eventParseCtx ctx{};
    int rc;
    explicit Parsed(const std::string &line) { rc = parseEventLine_(line.c_str(), &rec, &ctx); }
    ~Parsed() { freeLogRec(&rec); }
    Parsed(const Parsed &) = delete;
    Parsed &operator=(const Parsed &) = delete;
};

struct Refusal {
    std::string line;
    int rc;
    const char *text;  // the whole parse-error text
};

inline void expectRefusals(const std::vector<Refusal> &cases) {
    for (const Refusal &c : cases) {
        Parsed p(c.line);
        EXPECT_EQ(p.rc, c.rc) << c.line;
        EXPECT_STREQ(p.ctx.errMsg, c.text) << c.line;
    }
}

}  // namespace evtest
