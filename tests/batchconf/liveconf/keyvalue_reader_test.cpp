// Reading the key-value string of a request into a key list, the key-list
// helpers, and the FAIRSHARE bracket checks.
#include "batchconf/liveconf/keyvalue_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "batch/core/batch_errno.h"

namespace {

// Holds one key list for the length of a test. Members are set up in the order they are declared,
// so the list and the empty message exist before the constructor body reads the text. The outcome
// is in the global vqberrno, so check it before building another Read.
struct Read {
    confKeyEnt *keys = LiC_init_user_keylist();
    char msg[4096] = "";
    explicit Read(const char *text) { LiC_readKeyValueString(keys, text, msg); }
    ~Read() { LiC_freeKeyList(keys); }
    // The index is the key's place in the user key list: 1 is MAX_JOBS and 2 is JL/P. A null value
    // means the key was not given, which is not the same as an empty string.
    const char *val(int i) const { return keys[i].val; }
};

// In the first row the empty pair between the two semicolons and the blank after the last one are
// skipped, and "jl/p" still finds the key JL/P. One pair of parentheses around a value is dropped.
// A "-" is stored as an empty string, so a key given as "-" can be told from a key left out.
TEST(KeyValueReader, StoresPairsInAnyCaseAndSkipsEmptyPairs) {
    struct Case {
        const char *text;
        const char *maxJobs, *jlp;
    } cases[] = {
        {"MAX_JOBS=10;;jl/p = 2 ;", "10", "2"},
        {"MAX_JOBS=(10)", "10", nullptr},
        {"MAX_JOBS=-", "", nullptr},
        {"max_jobs= 7 ", "7", nullptr},
    };
    for (const Case &c : cases) {
        // A fresh list for each row, since a key still set from the row before would count as a
        // duplicate.
        Read r(c.text);
        EXPECT_EQ(vqberrno, 0) << c.text << ": " << r.msg;
        EXPECT_STREQ(r.msg, "");
        ASSERT_NE(r.val(1), nullptr) << c.text;
        EXPECT_STREQ(r.val(1), c.maxJobs);
        if (c.jlp == nullptr)
            EXPECT_EQ(r.val(2), nullptr);
        else
            EXPECT_STREQ(r.val(2), c.jlp);
    }
    // A null text counts as no pairs at all and is accepted.
    Read none(nullptr);
    EXPECT_EQ(vqberrno, 0);
}

// Every refusal gives the same code, 35, so the message alone tells the causes apart and is
// compared in full. The duplicate rows show that keywords are matched without regard to case and
// that the message uses the list's spelling.
TEST(KeyValueReader, RefusesMalformedPairsWithTheirMessage) {
    struct Case {
        const char *text, *message;
    } cases[] = {
        {"=5", "Key-value string missing keyword "},
        {"NOSUCH=1", "Key-value string contains unknown keyword <NOSUCH>"},
        {"MAX_JOBS", "Key-value string missing '=' after keyword <MAX_JOBS>"},
        {"MAX_JOBS=x=y", "Key-value string contains more than one '=' after keyword <MAX_JOBS>"},
        {"MAX_JOBS=", "Key-value string missing value after keyword <MAX_JOBS>"},
        {"MAX_JOBS=   ", "Key-value string missing value after keyword <MAX_JOBS>"},
        {"MAX_JOBS=1#x", "Key-value string contains special character \"#\" "},
        {"MAX_JOBS=(10", "'(' or ')' mismatched or used inside the value for keyword <MAX_JOBS>"},
        {"MAX_JOBS=1(0)", "'(' or ')' mismatched or used inside the value for keyword <MAX_JOBS>"},
        // A word the readers could not read back whole, also inside
        // parentheses (%4094 stands for a word of 4094 characters).
        {"MAX_JOBS=1 %4094",
         "Key-value string contains a word longer than 4093 characters after keyword <MAX_JOBS>"},
        {"MAX_JOBS=(%4094 1)",
         "Key-value string contains a word longer than 4093 characters after keyword <MAX_JOBS>"},
        {"MAX_JOBS=1;MAX_JOBS=2", "Key-value string contains duplicate keyword <MAX_JOBS>"},
        {"max_jobs=1;MAX_JOBS=2", "Key-value string contains duplicate keyword <MAX_JOBS>"},
        // Line breaks and other control characters never reach a file.
        {"MAX_JOBS=1\nEnd User", "Key-value string contains a control character after keyword <MAX_JOBS>"},
        {"MAX_JOBS=1\r", "Key-value string contains a control character after keyword <MAX_JOBS>"},
        {"MAX_JOBS=a\x01"
         "b",
         "Key-value string contains a control character after keyword <MAX_JOBS>"},
    };
    for (const Case &c : cases) {
        std::string text = c.text;
        // The five characters of the placeholder give way to 4094 letters, one more than the
        // longest word accepted.
        if (size_t at = text.find("%4094"); at != std::string::npos)
            text.replace(at, 5, std::string(4094, 'w'));
        Read r(text.c_str());
        EXPECT_EQ(vqberrno, 35) << c.text;
        EXPECT_STREQ(r.msg, c.message) << c.text;
    }
    // The longest word that reads back whole is taken.
    std::string longest = "MAX_JOBS=(1 " + std::string(4093, 'w') + ")";
    // The word has 4093 letters and is followed directly by the closing parenthesis, so
    // parentheses do not count towards its length.
    Read fits(longest.c_str());
    EXPECT_EQ(vqberrno, 0) << fits.msg;
    // Pairs before the refused one stay stored.
    Read partly("JL/P=3;MAX_JOBS");
    // Pairs are stored from left to right as they are read, so a filled list is no sign of
    // success: a caller has to look at vqberrno.
    EXPECT_STREQ(partly.val(2), "3");
}

// With no list the cause can still be written to the buffer. With no buffer the code is the only
// report.
TEST(KeyValueReader, MissingListOrBufferIsABadArgument) {
    char msg[4096] = "";
    LiC_readKeyValueString(nullptr, "A=1", msg);
    EXPECT_EQ(vqberrno, 35);
    EXPECT_STREQ(msg, "Parameters error at checking key-vaule string");
    confKeyEnt *keys = LiC_init_user_keylist();
    LiC_readKeyValueString(keys, "MAX_JOBS=1", nullptr);
    EXPECT_EQ(vqberrno, 35);
    // The pair itself is well formed, so the value stays null only because the arguments are
    // checked before anything is stored.
    EXPECT_EQ(keys[1].val, nullptr);
    LiC_freeKeyList(keys);
}

TEST(KeyValueReader, KeyHelpers) {
    // Writable arrays, because the helper shortens the text in place. It drops semicolons and
    // blanks at the front only: the one at the end of b stays, and c, which holds nothing else,
    // becomes empty.
    char a[] = " ; ;A=1", b[] = "A=1;", c[] = ";;";
    LiC_chockStartingSemicolon(a);
    LiC_chockStartingSemicolon(b);
    LiC_chockStartingSemicolon(c);
    LiC_chockStartingSemicolon(nullptr);
    EXPECT_STREQ(a, "A=1");
    EXPECT_STREQ(b, "A=1;");
    EXPECT_STREQ(c, "");

    Read r("MAX_JOBS=4");
    // Defined means that the key has a value: JL/P is in the list too but gives 0. The lookup
    // ignores case.
    EXPECT_EQ(LiC_isDefinedKey(r.keys, "max_jobs"), 1);
    EXPECT_EQ(LiC_isDefinedKey(r.keys, "JL/P"), 0);
    // The reset takes the key's index, here 1 for MAX_JOBS, not its name.
    LiC_resetAKey(r.keys, 1);
    EXPECT_EQ(LiC_isDefinedKey(r.keys, "MAX_JOBS"), 0);
}

// The request is action 2, update, on kind 1, a user group. Each key that has a value is looked up
// in the action table. GROUP_MEMBER passes and GROUP_ADMIN does not, so one unsupported key
// refuses the whole request.
TEST(KeyValueReader, KeywordActions) {
    int n = 0;
    const liveKeyActions *table = LiC_getUserGroupKeyActions(&n);
    confKeyEnt *keys = LiC_init_usergroup_keylist();
    char msg[4096] = "";
    LiC_readKeyValueString(keys, "GROUP_MEMBER=u1;GROUP_ADMIN=a1", msg);
    liveConfRequest req{2, 1, nullptr, nullptr, nullptr, 0};
    EXPECT_EQ(LiC_checkKeywordsActions(table, n, keys, &req, msg), 0);
    EXPECT_STREQ(msg, "Live reconfiguration does not support <update> for the key <GROUP_ADMIN>");
    // Emptied so that the next text compared is that of the later call alone.
    msg[0] = '\0';
    req.actions = 5;
    EXPECT_EQ(LiC_checkKeywordsActions(table, n, keys, &req, msg), 1);
    // The check writes to the request: delete code 5 is turned into 4, and later steps see the 4.
    EXPECT_EQ(req.actions, 4);
    // 7 is no known action, so the answer is a general text that names no key.
    req.actions = 7;
    EXPECT_EQ(LiC_checkKeywordsActions(table, n, keys, &req, msg), 0);
    EXPECT_STREQ(msg, "Invalid keyword checking");
    LiC_freeKeyList(keys);
}

// The return value says only good or bad, and the code says why: -1 no opening bracket after
// USER_SHARES, -2 text after the last bracket, -3 text before the first inner bracket, -4 a
// bracket left open. Blanks before the first bracket and after the last are allowed.
TEST(KeyValueReader, FairShareBrackets) {
    struct Case {
        const char *value;
        int code;
    } cases[] = {
        {"USER_SHARES[[u1, 1] [u2, 2]]", 1},
        {"USER_SHARES [[u1,1]]   ", 1},
        {"USER_SHARES[[u1,1]] x", -2},
        {"USER_SHARES[x [u1,1]]", -3},
        {"USER_SHARES[[u1,1]", -4},
        {"USER_SHARES u1", -1},
        {"USER", -1},
    };
    for (const Case &c : cases) {
        // Starts at 0, which no row expects, so a call that leaves the code unset fails the test.
        int code = 0;
        EXPECT_EQ(LiC_checkQueueFairShare(c.value, nullptr, &code), c.code == 1 ? 1 : 0) << c.value;
        EXPECT_EQ(code, c.code) << c.value;
        char msg[4096] = "";
        LiC_checkQueueFairShare(c.value, msg, &code);
        // The text is the same for each fault, except that code -4 puts a blank in front of it.
        std::string want = c.code == 1 ? ""
                                       : std::string(c.code == -4 ? " <" : "<") + c.value +
                                             "> in FAIRSHARE has missing or mismatched square brackets";
        EXPECT_EQ(msg, want);
    }
    // No value means nothing to check, which counts as good, and both output pointers may be left
    // out.
    EXPECT_EQ(LiC_checkQueueFairShare(nullptr, nullptr, nullptr), 1);

    // The string is on the heap because the trim takes the address of the pointer and can change
    // the pointer itself. On success v holds what stood inside the outer brackets.
    char *v = strdup("USER_SHARES[[u1, 1] [u2, 2]]");
    EXPECT_EQ(LiC_trimQueueFairShare(&v), 1);
    EXPECT_STREQ(v, "[u1, 1] [u2, 2]");
    free(v);
    v = strdup("USER_SHARES");
    EXPECT_EQ(LiC_trimQueueFairShare(&v), 0);
    // After a failure the pointer is null, so there is nothing left to free, and the next call
    // accepts that null as a value that is not set.
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(LiC_trimQueueFairShare(&v), 1);
}

}  // namespace
