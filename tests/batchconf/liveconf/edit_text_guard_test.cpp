// Texts the engine refuses to write into a configuration file.
#include "batchconf/liveconf/edit_text_guard.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(EditTextGuard, RefusesTextThatChangesTheFileLayout) {
    // The two lengths straddle the limit: exactly LIC_MAX_IDENTITY_LEN passes, one more is
    // refused. Both strings must outlive the table, which keeps only their c_str() pointers.
    std::string longest(LIC_MAX_IDENTITY_LEN, 'h'), tooLong(LIC_MAX_IDENTITY_LEN + 1, 'h');
    struct Case {
        const char *identity;
        const char *keyValue;
        // 0 accepts, -1 refuses. A null key-value text is accepted, but a null or empty identity
        // is not. A backslash is refused at the end of a text or before a blank.
        int rc;
    } cases[] = {
        {"normal", "USERS=u1 u2;PRIORITY=20", 0},
        {"g1", "GROUP_MEMBER=(u1 [u2, 10])", 0},
        {"q", nullptr, 0},
        {"q", "a\\b=1", 0},  // a backslash inside a word is text
        {"q", "USERS=u1\nEnd Queue", -1},
        {"q", "USERS=u1\r", -1},
        {"q", "USERS=u1\tu2", -1},
        {"q", "USERS=u1 # all", -1},
        {"q", "USERS=u1 \\", -1},
        {"q", "USERS=u1\\ ;PRIORITY=1", -1},
        {"bad\nname", "", -1},
        {"na#me", "", -1},
        {"name\\", "", -1},
        {"", "", -1},
        {nullptr, "", -1},
        {longest.c_str(), "", 0},
        {tooLong.c_str(), "", -1},
    };
    // Null texts are printed as "(null)", because a null char pointer must not be streamed.
    for (const auto &c : cases)
        EXPECT_EQ(LiC_checkEditText(c.identity, c.keyValue), c.rc)
            << (c.identity ? c.identity : "(null)") << " / " << (c.keyValue ? c.keyValue : "(null)");
}

}  // namespace
