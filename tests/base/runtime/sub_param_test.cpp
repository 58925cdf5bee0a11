// Transport-security sub-parameters and server-authentication settings.
#include "base/runtime/sub_param.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Looks up one key in a bracketed list. The prefix is compared without regard to case, and a known
// key that is absent succeeds with an empty value. With a table given, an unknown key such as FOO
// fails the call; with a null table it is passed over. A broken list fails even when the requested
// key is not the broken part.
TEST(SubParam, Lookups) {
    const char *v = "SSL[CIPHER=HIGH,CAFILE=/etc/ca.crt]";
    struct {
        const char *value;
        const twcSubParamMeta *meta;
        const char *name;
        int rc;
        const char *out;
    } cases[] = {
        {v, &SSLMeta, "CAFILE", 0, "/etc/ca.crt"},
        {v, &SSLMeta, "CIPHER", 0, "HIGH"},
        {v, &SSLMeta, "CAPATH", 0, ""},
        {"ssl[CIPHER=HIGH]", &SSLMeta, "CIPHER", 0, "HIGH"},
        {"TLS[CIPHER=x]", &SSLMeta, "CIPHER", -1, nullptr},
        {"SSL[FOO=1]", &SSLMeta, "CAFILE", -1, nullptr},
        {"SSL[FOO=1]", nullptr, "CAFILE", 0, ""},
        {"SSL[CA=x]", &SSLMeta, "CAFILE", 0, "x"},
        {"SSL", &SSLMeta, "CAFILE", -1, nullptr},
        {"SSL[=x]", nullptr, "CAFILE", -1, nullptr},
        {"SSL[CAFILE]", nullptr, "CAFILE", -1, nullptr},
        {"SSL[CAFILE=x", nullptr, "CAFILE", -1, nullptr},
        {"SSL[CIPHER=x", nullptr, "CAFILE", -1, nullptr},
        {"SSL[CIPHER=x,CAFILE=y]", nullptr, nullptr, 0, ""},
    };
    for (const auto &c : cases) {
        // The filler shows that a successful lookup without a value really writes an empty string.
        char buf[64] = "junk";
        EXPECT_EQ(twc_getsubparam(c.value, c.meta, c.name, buf, sizeof buf), c.rc) << c.value;
        if (c.out != nullptr) {
            EXPECT_STREQ(buf, c.out) << c.value;
        }
    }
}

TEST(SubParam, BufferBoundsAndNulls) {
    char buf[4] = "xyz";
    // "abcd" needs five bytes with its terminator and fails in four; "abc" fits exactly.
    EXPECT_EQ(twc_getsubparam("SSL[CAFILE=abcd]", &SSLMeta, "CAFILE", buf, 4), -1);
    EXPECT_EQ(twc_getsubparam("SSL[CAFILE=abc]", &SSLMeta, "CAFILE", buf, 4), 0);
    EXPECT_STREQ(buf, "abc");
    // A null value counts as having no parameters: the call succeeds and clears the buffer.
    EXPECT_EQ(twc_getsubparam(nullptr, &SSLMeta, "CAFILE", buf, 4), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(twc_getsubparam("SSL[CAFILE=a]", &SSLMeta, "CAFILE", nullptr, 4), -1);
    EXPECT_EQ(twc_getsubparam("SSL[CAFILE=a]", &SSLMeta, "CAFILE", buf, 0), -1);
}

// A setting is a keyword, or texts in braces where an unnamed leading one is the default. Selector
// "c9" matches nothing in "{h1}c1{h2 h3}" and gets "h1", while "c1{h2}" has no default and fails.
TEST(TsVerify, Settings) {
    struct {
        const char *setting;
        const char *selector;
        int rc;
        int mode;
        const char *text;
    } cases[] = {
        {"none", nullptr, 0, TS_VERIFY_NONE, ""},
        {"Host", nullptr, 0, TS_VERIFY_HOST, ""},
        {"{h1 h2}", nullptr, 0, TS_VERIFY_TEXT, "h1 h2"},
        {"{h1}c1{h2 h3}", "c1", 0, TS_VERIFY_TEXT, "h2 h3"},
        {"{h1}c1{h2 h3}", "c9", 0, TS_VERIFY_TEXT, "h1"},
        {"c1{h2}c2{h4}", "c2", 0, TS_VERIFY_TEXT, "h4"},
        {"c1{h2}", "c9", -1, -1, nullptr},
        {"c1{}", "c1", -1, -1, nullptr},
        {"{h1", nullptr, -1, -1, nullptr},
        {"{h1}{h2}", "c1", -1, -1, nullptr},
        {"{h1}c1{h2", "c1", -1, -1, nullptr},
    };
    for (const auto &c : cases) {
        twcTsVerify r{};
        // Starts at a mode that no successful row expects, so a mode left unset is noticed.
        r.mode = -1;
        EXPECT_EQ(twc_getTsVerify(c.setting, c.selector, &r), c.rc) << c.setting;
        if (c.rc == 0) {
            EXPECT_EQ(r.mode, c.mode) << c.setting;
            EXPECT_STREQ(r.text, c.text) << c.setting;
        }
    }
    EXPECT_EQ(twc_getTsVerify(nullptr, nullptr, nullptr), -1);
    // Without a result pointer the setting is still parsed in full, which is why the trailing junk
    // below fails.
    EXPECT_EQ(twc_getTsVerify("{h1}c1{h2}", nullptr, nullptr), 0);
    EXPECT_EQ(twc_getTsVerify("{h1}c1{h2}junk", nullptr, nullptr), -1);
}

// The longest accepted text depends on its form: 1022 characters for the default, 1023 for a named
// entry. Longer text is refused, not cut.
TEST(TsVerify, TextLengthBounds) {
    twcTsVerify r{};
    std::string def = "{" + std::string(1022, 'a') + "}";
    EXPECT_EQ(twc_getTsVerify(def.c_str(), nullptr, &r), 0);
    EXPECT_EQ(strlen(r.text), 1022u);
    def = "{" + std::string(1023, 'a') + "}";
    EXPECT_EQ(twc_getTsVerify(def.c_str(), nullptr, &r), -1);
    std::string named = "c1{" + std::string(1023, 'b') + "}";
    EXPECT_EQ(twc_getTsVerify(named.c_str(), "c1", &r), 0);
    named = "c1{" + std::string(1024, 'b') + "}";
    EXPECT_EQ(twc_getTsVerify(named.c_str(), "c1", &r), -1);
}

}  // namespace
