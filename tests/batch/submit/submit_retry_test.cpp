// Retries of whole attempts by base error class: the setting's grammar as a
// table, and attempts against a test master that drops the first
// connections.
#include "batch/submit/submit_retry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/runtime/vq_errno.h"
#include "batch/core/batch_errno.h"
#include "batch/core/master_route.h"
#include "batch/core/vqb_init.h"
#include "batch/submit/submit_entry.h"
#include "tests/batch/submit/submit_env.h"
#include "tests/support/log_record.h"

using subtest::answer;
using subtest::Record;
using subtest::replyBody;

TEST(RetrySetting, CountAndClasses) {
    struct Case {
        const char *setting;
        int count;
        const char *list;  // null: no list handed back
    } cases[] = {
        {nullptr, 0, nullptr},
        {"[ERR_TYPE BAD_XDR] [RETRY_CNT 10]", 10, "1"},
        {"[RETRY_CNT 3] [ERR_TYPE TIMEOUT]", 3, "12"},
        {"[ERR_TYPE BAD_XDR MSG_SYS]", 5, "1 2"},
        {"[RETRY_CNT 80] [ERR_TYPE ALL]", 50, "140"},
        {"[RETRY_CNT 2] [ERR_TYPE 7 INTERNAL 140]", 2, "140"},
        {"[ERR_TYPE 0 141 FOO]", 0, ""},
        {"[RETRY_CNT ERR_TYPE MSG_SYS]", 5, "2"},  // the count's place read as a word
        {"[RETRY_CNT 4]", 0, ""},
    };
    for (const Case &c : cases) {
        bctest::setParam(BP_VQB_QZPOST_ERR_RETRY, c.setting);
        char *list = nullptr;
        EXPECT_EQ(getRetryTimesAndTypes(&list), c.count) << (c.setting ? c.setting : "(unset)");
        if (c.list == nullptr) {
            EXPECT_EQ(list, nullptr);
        } else {
            ASSERT_NE(list, nullptr) << c.setting;
            EXPECT_STREQ(list, c.list) << c.setting;
        }
        free(list);
    }
    bctest::setParam(BP_VQB_QZPOST_ERR_RETRY, nullptr);
}

TEST(RetrySetting, ClassWordsAndNames) {
    for (const char *w : {"BAD_XDR", "MSG_SYS", "TIMEOUT", "INTERNAL", "ALL", "1", "140"})
        EXPECT_EQ(isValidRetryErrorType(w), 1) << w;
    for (const char *w : {"0", "141", "bad_xdr", "", "x1"}) EXPECT_EQ(isValidRetryErrorType(w), 0) << w;
    EXPECT_EQ(isValidRetryErrorType(nullptr), 0);
    EXPECT_STREQ(retryErrorTypeName(12), "TIMEOUT");
    EXPECT_STREQ(retryErrorTypeName(7), "7");
    EXPECT_EQ(isRetryErrorType("1 12", 12), 1);
    EXPECT_EQ(isRetryErrorType("1 12", 2), 0);
    EXPECT_EQ(isRetryErrorType("140", 77), 1);
    EXPECT_EQ(isRetryErrorType(nullptr, 1), 0);
    EXPECT_EQ(isRetryErrorType("1", 0), 0);
    bctest::setParam(BP_VQD_CACHE_MASTER_NAME, "n");
    EXPECT_EQ(useCachedMasterName(), 0);
    bctest::setParam(BP_VQD_CACHE_MASTER_NAME, nullptr);
    EXPECT_EQ(useCachedMasterName(), 1);
}

namespace {

// One connection per attempt (VQB_NTRIES 1): the routing layer's own retries
// of failed connections stay out of the way.
class Retry : public subtest::Master {
protected:
    void begin(const std::string &script, const char *setting) {
        start(script);
        env->env.set("VQB_NTRIES", "1");
        resetMasterRoute_();
        bctest::setParam(BP_VQB_QZPOST_ERR_RETRY, setting);
        bctest::sleeps().clear();
    }
    void refusalsAreSentOnce(bool taskFile) {
        begin(answer(7, replyBody(0, 0, "", "")) + answer(5, replyBody(0, 0, "", "")) +
                    answer(0, replyBody(99, 0, "normal", "")),
                "[RETRY_CNT 2] [ERR_TYPE ALL]");
        if (taskFile) env->dir.write("vqd.task", "Begin RemoteTasks\nsleep\nEnd RemoteTasks\n");
        for (const int code : {7, 5}) {
            Record rec;
            rec.command("sleep 1");
            EXPECT_EQ(submitQuietly(rec), -1) << code;
            EXPECT_EQ(vqberrno, code);
        }
        EXPECT_TRUE(bctest::sleeps().empty());
        EXPECT_EQ(sent().size(), 2u);
    }
    // One submission with its notices kept off the test's output.
    int64_t submitQuietly(Record &rec) {
        submitReply reply{};
        vqtest::CaptureFd out(1), err(2);
        return vqb_submit(&rec.r, &reply);
    }
};

// A block that takes one submission and closes the connection unanswered.
const std::string kDrop = "request op 1\nclose\n";

}  // namespace

TEST_F(Retry, ConfiguredClassIsRetriedThreeSecondsApart) {
    begin(kDrop + kDrop + kDrop + answer(0, replyBody(77, 0, "normal", "")),
          "[RETRY_CNT 3] [ERR_TYPE MSG_SYS]");
    Record rec;
    rec.command("sleep 1");
    const int64_t cc = submitQuietly(rec);
    EXPECT_EQ(cc, 77) << vqb_sysmsg() << " vqerrno " << vqerrno;
    EXPECT_EQ(bctest::sleeps(), (std::vector<int>{3000, 3000, 3000}));
    EXPECT_EQ(sent().size(), 4u);
}

TEST_F(Retry, RetriesEndAtTheCountOrAtAnotherClass) {
    begin(kDrop + kDrop + kDrop + answer(0, replyBody(77, 0, "normal", "")),
          "[RETRY_CNT 1] [ERR_TYPE MSG_SYS]");
    Record rec;
    rec.command("sleep 1");
    EXPECT_EQ(submitQuietly(rec), -1);
    EXPECT_EQ(bctest::sleeps(), std::vector<int>{3000});
    // A class that is not configured: one attempt only.
    bctest::setParam(BP_VQB_QZPOST_ERR_RETRY, "[RETRY_CNT 5] [ERR_TYPE TIMEOUT]");
    bctest::sleeps().clear();
    EXPECT_EQ(submitQuietly(rec), -1);
    EXPECT_TRUE(bctest::sleeps().empty());
    EXPECT_EQ(sent().size(), 3u);
}

// A master that reads the submission and refuses it has answered: the
// refusal is reported at once and the request never goes out again, also
// when every class is retried and whatever base error number an earlier
// step of the attempt left (the look-up of the default resource
// requirement finds no task file, or finds one).
TEST_F(Retry, RefusalIsNeverResentWithoutATaskFile) { refusalsAreSentOnce(false); }
TEST_F(Retry, RefusalIsNeverResentWithATaskFile) { refusalsAreSentOnce(true); }
