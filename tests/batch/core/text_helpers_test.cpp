#include "batch/core/text_helpers.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

TEST(StripQuotes, RemovesBlanksAndOnePairOfQuotes) {
    struct Case {
        const char *text;
        const char *want;  // NULL: result unchanged
    } cases[] = {
        {"  \"x y\"  ", "x y"},     {"xyz\"", "xyz"}, {"\"\"", ""},
        {"a \"b\" c", "a \"b\" c"}, {"", nullptr},    {nullptr, nullptr},
    };
    for (const Case &c : cases) {
        char *out = nullptr;
        stripQuotes(c.text, &out);
        if (c.want == nullptr) {
            EXPECT_EQ(out, nullptr);
        } else {
            ASSERT_NE(out, nullptr);
            EXPECT_STREQ(out, c.want);
        }
        free(out);
    }
}

TEST(TextHelpers, TrimCountReplace) {
    struct StripCase {
        const char *text;
        const char *want;
    } strips[] = {{"  x y  ", "x y"}, {"   ", ""}, {"\tx\n", "x"}, {"", ""}};
    for (const StripCase &c : strips) {
        std::string buf = c.text;
        stripSpaces(buf.data());
        EXPECT_STREQ(buf.c_str(), c.want) << c.text;
    }
    struct WordCase {
        const char *text;
        int want;
    } words[] = {{"x  y z", 3}, {"x\ty", 1}, {"", 0}, {"  ", 0}, {nullptr, -1}};
    for (const WordCase &c : words) EXPECT_EQ(countWords(c.text), c.want);
    struct ReplaceCase {
        const char *text, *pattern, *replacement, *want;
    } reps[] = {{"x-y-z", "-", "+", "x+y+z"},
                {"x-y-z", "-", "", "xyz"},
                {"aaa", "aa", "b", "ba"},
                {"abc", "", "z", "abc"},
                {"--", "-", "<->", "<-><->"}};
    for (const ReplaceCase &c : reps) {
        char *out = replaceStr(c.text, c.pattern, c.replacement);
        ASSERT_NE(out, c.text);
        EXPECT_STREQ(out, c.want);
        free(out);
    }
}

TEST(TextHelpers, LongerStrcpySizesTheBuffer) {
    std::string t255(255, 'a'), t256(256, 'b');
    char *buf = longer_strcpy(nullptr, t255.c_str());
    ASSERT_NE(buf, nullptr);
    EXPECT_EQ(malloc_usable_size(buf) >= 256, true);
    EXPECT_EQ(t255, buf);
    EXPECT_EQ(buf[255], '\0');
    buf = longer_strcpy(buf, t256.c_str());  // frees the old buffer
    ASSERT_NE(buf, nullptr);
    EXPECT_EQ(t256, buf);
    EXPECT_EQ(longer_strcpy(buf, nullptr), nullptr);  // keeps buf
    free(buf);
}

TEST(TextHelpers, RsprintfcatAppends) {
    char *s = nullptr;
    EXPECT_EQ(rsprintfcat(&s, "%d", 1), 0);
    EXPECT_EQ(rsprintfcat(&s, ",%s", "x"), 0);
    EXPECT_STREQ(s, "1,x");
    std::string big(100000, 'q');  // beyond the first scratch size
    EXPECT_EQ(rsprintfcat(&s, "%s", big.c_str()), 0);
    EXPECT_EQ(strlen(s), 3 + big.size());
    free(s);
    EXPECT_EQ(rsprintfcat(nullptr, "%d", 1), -1);
}

TEST(TextHelpers, DirectoryPairs) {
    struct Case {
        const char *dir;
        const char *unixSpool, *ntSpool, *unixCwd, *ntCwd;  // null: no result
    } cases[] = {
        {"/var/spool  | D:\\s", "/var/spool", "D:\\s", "/var/spool", "D:\\s"},
        {"spool", nullptr, nullptr, "spool", "spool"},
        {"D:\\x", nullptr, "D:\\x", "D:\\x", "D:\\x"},
        {"\\\\srv\\x", nullptr, "\\\\srv\\x", "\\\\srv\\x", "\\\\srv\\x"},
        {"/x", "/x", nullptr, "/x", "/x"},
        {"|\t\tD:\\y", "", "\t\tD:\\y", "", "D:\\y"},
        {"", nullptr, nullptr, "", ""},
    };
    auto check = [](const char *got, const char *want, const char *what, const char *dir) {
        if (want == nullptr) {
            EXPECT_EQ(got, nullptr) << what << " " << dir;
        } else {
            ASSERT_NE(got, nullptr) << what << " " << dir;
            EXPECT_STREQ(got, want) << what << " " << dir;
        }
    };
    for (const Case &c : cases) {
        std::string a = c.dir, b = c.dir, d = c.dir, e = c.dir;
        check(getUnixSpoolDir(a.data()), c.unixSpool, "unixSpool", c.dir);
        check(getNTSpoolDir(b.data()), c.ntSpool, "ntSpool", c.dir);
        check(getUnixCwdDir(d.data()), c.unixCwd, "unixCwd", c.dir);
        check(getNTCwdDir(e.data()), c.ntCwd, "ntCwd", c.dir);
    }
    EXPECT_EQ(getUnixSpoolDir(nullptr), nullptr);
    EXPECT_EQ(getNTCwdDir(nullptr), nullptr);
}

TEST(TextHelpers, ConvertPathByOSType) {
    std::string p = "x/y/z";
    convertPathByOSType(p.data(), 1);
    EXPECT_EQ(p, "x\\y\\z");
    convertPathByOSType(p.data(), 0);
    EXPECT_EQ(p, "x/y/z");
    std::string longPath(5000, '/');
    convertPathByOSType(longPath.data(), 1);
    EXPECT_EQ(longPath.find('/'), 4096u);
    convertPathByOSType(nullptr, 1);
}

}  // namespace
