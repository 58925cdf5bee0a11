#include "base/runtime/twobyte.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

// A text with one Shift-JIS character 0x95 0x5C whose second byte is '\'.
const char kSjisText[] = "a\x95\x5c" "b\\c";

// Every case starts with the switch off, as a process does.
class TwoByte : public ::testing::Test {
protected:
    void SetUp() override { twc_set_shift_jis(0); }
    void TearDown() override { twc_set_shift_jis(0); }
};

TEST_F(TwoByte, ByteRanges)
{
    struct Row {
        int byte;
        int lead;
        int trail;
    };
    const Row rows[] = {
        {0x3F, 0, 0}, {0x40, 0, 1}, {0x5C, 0, 1}, {0x7E, 0, 1}, {0x7F, 0, 0},
        {0x80, 0, 1}, {0x81, 1, 1}, {0x9F, 1, 1}, {0xA0, 0, 1}, {0xDF, 0, 1},
        {0xE0, 1, 1}, {0xF5, 1, 1}, {0xF6, 0, 1}, {0xFC, 0, 1}, {0xFD, 0, 0},
        {0x00, 0, 0}, {0x181, 1, 1},  // only the low 8 bits count
        {-127, 1, 1},                  // a signed char 0x81
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.byte);
        EXPECT_EQ(isSJIS1(r.byte), r.lead);
        EXPECT_EQ(isSJIS2(r.byte), r.trail);
    }
}

TEST_F(TwoByte, IsShiftJisFollowsTheSwitch)
{
    EXPECT_EQ(use_SHIFT_JIS, 0);
    EXPECT_EQ(isSHIFT_JIS("\x95\x5c"), 0);
    twc_set_shift_jis(1);
    EXPECT_EQ(isSHIFT_JIS("\x95\x5c"), 1);
    EXPECT_EQ(isSHIFT_JIS("\x95"), 0);
    EXPECT_EQ(isSHIFT_JIS("\x5c\x95"), 0);
    EXPECT_EQ(isSHIFT_JIS(nullptr), 0);
}

TEST_F(TwoByte, SearchesSkipTheSecondByteWhenOn)
{
    // Off: the trail byte counts as a '\'.
    const char *back = "x\\\x95\x5c";
    EXPECT_EQ(twc_strchr(kSjisText, '\\'), kSjisText + 2);
    EXPECT_EQ(twc_strrchr(back, '\\'), back + 3);

    twc_set_shift_jis(1);
    EXPECT_EQ(twc_strchr(kSjisText, '\\'), kSjisText + 4);
    EXPECT_EQ(twc_strrchr(back, '\\'), back + 1);
    EXPECT_EQ(twc_strrchr("\x95\x5c", '\\'), nullptr);
    // The lead byte itself can be found.
    EXPECT_EQ(twc_strchr(kSjisText, 0x95), kSjisText + 1);
    EXPECT_EQ(twc_strrchr(kSjisText, 0x95), kSjisText + 1);
}

TEST_F(TwoByte, LeadByteAtTheEndAndTheTerminator)
{
    twc_set_shift_jis(1);
    const char *text = "ab\x95";
    EXPECT_EQ(twc_strchr(text, '\0'), text + 3);
    EXPECT_EQ(twc_strchr(text, 'x'), nullptr);
    EXPECT_EQ(twc_strrchr(text, '\0'), nullptr);
    EXPECT_EQ(twc_strrchr(text, 'b'), text + 1);
    EXPECT_EQ(twc_strchr(nullptr, 'a'), nullptr);
    EXPECT_EQ(twc_strrchr(nullptr, 'a'), nullptr);
}

TEST_F(TwoByte, ConvertToUtf8)
{
    struct Row {
        std::string in;
        std::string out;
    };
    const std::vector<Row> rows = {
        {"\\u0041", "\x41"},
        {"\\u00e9", "\xc3\xa9"},
        {"\\u07FF", "\xdf\xbf"},
        {"\\u20AC", "\xe2\x82\xac"},
        {"\\u0000", std::string("\xc0\x80")},
        {"\\u0080", "\xc2\x80"},
        {"\\uffff", "\xef\xbf\xbf"},
        {"\\u12G4", "\\u12G4"},
        {"\\u004", "\\u004"},
        {"x\\u0041y\\u20ACz", "xAy\xe2\x82\xacz"},
        {"\\u\\u0041", "\\uA"},
        {"\\\\u0041", "\\A"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.in);
        std::vector<char> buf(r.in.begin(), r.in.end());
        buf.push_back('\0');
        convertToUTF8(buf.data());
        EXPECT_EQ(std::string(buf.data()), r.out);
    }
    convertToUTF8(nullptr);
}

TEST_F(TwoByte, ConvertInputOctalEscapes)
{
    vqtest::EnvGuard env;
    std::vector<std::string> texts = {"a\\x241c", "\\x141", "a\\x28", "\\x377\\x200", "\\x2", "\\x38a"};
    const std::vector<std::string> want = {"a\xa1" "c", "\\x141", "a\\x28", "\xff\x80", "\\x2", "\\x38a"};

    auto run = [&](const char *flag) {
        if (flag)
            env.set("VQD_CONVERT_8BIT_INPUT", flag);
        else
            env.unset("VQD_CONVERT_8BIT_INPUT");
        std::vector<std::vector<char>> store;
        std::vector<char *> argv;
        for (const std::string &t : texts) {
            store.emplace_back(t.begin(), t.end());
            store.back().push_back('\0');
        }
        for (auto &s : store)
            argv.push_back(s.data());
        argv.push_back(nullptr);  // a null entry is skipped
        vq_convertInput(static_cast<int>(argv.size()), argv.data());
        std::vector<std::string> got;
        for (auto &s : store)
            got.emplace_back(s.data());
        return got;
    };

    EXPECT_EQ(run(nullptr), texts);
    EXPECT_EQ(run("yes"), texts);
    EXPECT_EQ(run("n"), texts);
    EXPECT_EQ(run("y"), want);
    EXPECT_EQ(run("Y"), want);
}

}  // namespace
