#include "batch/events/event_types.h"

#include <gtest/gtest.h>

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

TEST(EventTypes, JobEventKinds) {
    for (int code : {0, 31, 33, 66, 67, 77, -1, 6, 58}) EXPECT_EQ(getEventKind(code), 0) << code;
    for (int code : {1, 10, 44, 59, 68, 76}) EXPECT_EQ(getEventKind(code), 1) << code;
}

}  // namespace
