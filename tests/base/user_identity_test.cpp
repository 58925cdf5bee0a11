/*
 * Checks the lookup of a passwd entry by login name and the removal of a domain prefix ending in a
 * backslash. Both depend on VQD_USER_DOMAIN: a prefix is cut only if that setting lists the
 * domain, and case does not matter. UserDomain sets it for one scope and clears it again, so other
 * tests find none configured.
 */
#include "base/user_identity.h"

#include <gtest/gtest.h>

#include <string>

#include "base/env_file.h"
#include "base/vq_errno.h"

namespace {

// Sets VQD_USER_DOMAIN for one test.
struct UserDomain {
    explicit UserDomain(const char *value) { setConfParam("VQD_USER_DOMAIN", value); }
    ~UserDomain() { setConfParam("VQD_USER_DOMAIN", nullptr); }
};

}  // namespace

TEST(GetPwVqdUser, FindsRoot) {
    struct passwd *pw = getpwvqduser_("root");
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(pw->pw_uid, 0u);
    EXPECT_EQ(pw->pw_gid, 0u);
}

TEST(GetPwVqdUser, Failures) {
    struct Case {
        const char *name;
        // 29 goes with a name that has no account, 83 with a name refused for its form.
        int err;
    } cases[] = {
        {"no_such_user_vq", 29},
        {"DOM\\root", 83},  // a domain part while no user domain is configured
        {"a234567890123456789012345678901234567890", 83},  // 40 characters: does not fit
        {nullptr, 83},
    };
    for (const Case &c : cases) {
        vqerrno = 0;
        EXPECT_EQ(getpwvqduser_(c.name), nullptr) << (c.name ? c.name : "(null)");
        EXPECT_EQ(vqerrno, c.err) << (c.name ? c.name : "(null)");
    }
}

TEST(GetPwVqdUser, ConfiguredDomainIsStripped) {
    UserDomain domain("other:DOM x");
    struct passwd *pw = getpwvqduser_("dom\\root");
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(pw->pw_uid, 0u);
    // A domain that is not configured stays part of the login name.
    vqerrno = 0;
    EXPECT_EQ(getpwvqduser_("ELSE\\root"), nullptr);
    EXPECT_EQ(vqerrno, 29);
}

TEST(StripDomain, OnlyConfiguredDomains) {
    char plain[] = "alice";
    // With nothing to strip, the argument itself comes back, so addresses are compared and not
    // text.
    EXPECT_EQ(stripDomainFromUsrName(plain), plain);
    char withDomain[] = "DOM\\alice";
    EXPECT_EQ(stripDomainFromUsrName(withDomain), withDomain);  // none configured
    EXPECT_EQ(stripDomainFromUsrName(nullptr), nullptr);

    UserDomain domain("A: dom c");
    EXPECT_STREQ(stripDomainFromUsrName(withDomain), "alice");
    char other[] = "B\\alice";
    EXPECT_EQ(stripDomainFromUsrName(other), other);
    char nested[] = "dom\\x\\y";
    // Only the part up to the first backslash is cut.
    EXPECT_STREQ(stripDomainFromUsrName(nested), "x\\y");
    EXPECT_EQ(domainInUsrDomain_("C"), 1);
    EXPECT_EQ(domainInUsrDomain_("D"), 0);
    EXPECT_EQ(domainInUsrDomain_(nullptr), 0);
}
