#include "batch/events/event_types.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "batch/core/batch_errno.h"

namespace {

TEST(EventTypes, NamesGiveCodesAndKinds) {
    const struct {
        const char *name;
        int code;
        int kind;
    } cases[] = {
        {"JOB_NEW", 1, 1},      {"QUEUE_CTRL", 6, 0},        {"JOB_STATUS2", 70, 1},
        {"METRIC_LOG", 58, 0},  {"JOB_FANOUT_INFO", 76, 1},  {"JOB_SIGACT", 32, 1},
        {"CAL_UNDELETE", 36, 0},
    };
    for (const auto &c : cases) {
        int kind = -1;
        EXPECT_EQ(getEventTypeAndKind(c.name, &kind), c.code) << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
    }
    for (const char *bad : {"job_new", "", "JOB_NEW ", "NOT_AN_EVENT"}) {
        int kind = -1;
        vqberrno = 0;
        EXPECT_EQ(getEventTypeAndKind(bad, &kind), -1) << bad;
        EXPECT_EQ(kind, 0);
        EXPECT_EQ(vqberrno, 45);
    }
}

// Every name of the table is found by its code, also as the first
// characters of a longer text; a name one character longer, or in another
// case, is none, and one character shorter only another name.
TEST(EventTypes, EveryNameFoundByLength) {
    int names = 0;
    for (int code = 1; code <= EVENT_TYPE_MAX; code++) {
        const char *name = eventTypeName_(code);
        if (name == nullptr) continue;
        names++;
        const std::string n = name;
        EXPECT_EQ(eventTypeCode_(name), code) << n;
        const std::string longer = n + "X";
        EXPECT_EQ(eventTypeCodeN_(longer.c_str(), n.size()), code) << n;
        EXPECT_EQ(eventTypeCodeN_(longer.c_str(), longer.size()), -1) << n;
        // "JOB_MODIFY2" cut is "JOB_MODIFY", a name of its own.
        const int cut = eventTypeCodeN_(name, n.size() - 1);
        if (cut != -1) {
            EXPECT_EQ(eventTypeName_(cut), n.substr(0, n.size() - 1)) << n;
        }
        std::string lower = n;
        for (char &c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(eventTypeCodeN_(lower.c_str(), lower.size()), -1) << n;
        // A name with any one character changed is no name.
        for (size_t at = 0; at < n.size(); at++) {
            std::string changed = n;
            changed[at] = '#';
            EXPECT_EQ(eventTypeCodeN_(changed.c_str(), changed.size()), -1) << changed;
        }
    }
    EXPECT_GT(names, 60);
    EXPECT_EQ(eventTypeCodeN_("", 0), -1);
    EXPECT_EQ(eventTypeCodeN_("J", 1), -1);
}

TEST(EventTypes, JobEventKinds) {
    for (int code : {0, 31, 33, 66, 67, 77, -1, 6, 58}) EXPECT_EQ(getEventKind(code), 0) << code;
    for (int code : {1, 10, 44, 59, 68, 76}) EXPECT_EQ(getEventKind(code), 1) << code;
}

}  // namespace
