// Host words added to host groups: the checks against the name service, the
// batch hosts and the cluster's server hosts, and the member text kept in
// step with what was refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "base/conf/conf_records.h"
#include "base/hosts/cluster_info.h"
#include "batchconf/usershosts/group_members.h"
#include "batchconf/usershosts/group_sections.h"
#include "batchconf/usershosts/hosts_reader.h"
#include "batchconf/usershosts/member_sets.h"
#include "tests/batchconf/usershosts/users_fixture.h"

namespace {

using usersfix::UsersFile;

TEST_F(UsersFile, HostWordsAreCheckedAgainstTheCluster) {
    hostInfo hosts[2]{};
    strcpy(hosts[0].hostName, "localhost");
    hosts[0].serverFlag = 1;
    clusterConf cc{};
    cc.numHosts = 1;
    cc.hosts = hosts;
    updateClusterConf(&cc);

    groupInfoEnt *g = addGroup(hostsReader_.hostgroups, "hg", &hostsReader_.numofhgroups, 0);
    ASSERT_NE(g, nullptr);
    g->memberText = strdup("a nosuch.invalid localhost all ~localhost ");
    struct Case {
        const char *word;
        unsigned options;
        int added;
        int error;
    } cases[] = {
        {"nosuch.invalid", 1, 0, 98},
        {"localhost", 1, 1, 0},
        {"localhost", 1, 0, 0},     // already there: dropped silently
        {"~localhost", 0x8, 1, 0},  // checked as localhost, kept with its '~'
        {"hg", 1, 0, 98},           // the group itself
        {"anything.invalid", 0, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        vqberrno = 0;
        EXPECT_EQ(addMember(g, c.word, 2, "f", 4, "", c.options, 1, &g->memberText), c.added);
        EXPECT_EQ(vqberrno, c.error);
    }
    EXPECT_STREQ(g->memberList, "localhost ~localhost anything.invalid");
    EXPECT_STREQ(g->memberText, "a all ~localhost ");  // the repeat took localhost out
    EXPECT_EQ(logged("addMember: File f at line 4: Bad host/group name <nosuch.invalid> in group <hg>; entry "
                     "<nosuch.invalid> ignored"),
              1);
    EXPECT_EQ(logged("addMember: File f at line 4: Recursive member in Unix group <hg>; ignored"), 1);

    // A host the cluster does not serve is refused; one flagged 2 silently.
    hosts[0].serverFlag = 0;
    EXPECT_EQ(addMember(g, "localhost", 2, "f", 5, "", 1, 1, nullptr), 0);
    EXPECT_EQ(logged("Host <localhost> is not a static server; ignored"), 1);
    hosts[0].serverFlag = 2;
    vqberrno = 0;
    EXPECT_EQ(addMember(g, "localhost", 2, "f", 6, "", 1, 1, nullptr), 0);
    EXPECT_EQ(vqberrno, 0);
}

// Long groups: every member is appended once and repeats are refused as the
// member test would refuse them (host groups by host name, user groups by
// text), both while a section is read (with the groups' word sets) and for a
// single call; a list replaced between reads is taken as it now is.
TEST_F(UsersFile, LongGroupsKeepTheirTextAndRefuseRepeats) {
    for (bool inSection : {true, false}) {
        SCOPED_TRACE(inSection ? "in a section" : "single calls");
        std::string suffix = inSection ? "s" : "c";
        groupInfoEnt *hg = addGroup(hostsReader_.hostgroups, ("hg" + suffix).c_str(), &hostsReader_.numofhgroups, 0);
        groupInfoEnt *ug = addGroup(usersReader_.usergroups, ("ug" + suffix).c_str(), &usersReader_.numofugroups, 0);
        ASSERT_TRUE(hg && ug);
        std::string expectHosts, expectUsers;
        {
            std::optional<memberSetScope_> scope;
            if (inSection) scope.emplace();
            for (int i = 0; i < 3000; i++) {
                std::string h = "h" + std::to_string(i) + ".site", u = "u" + std::to_string(i);
                ASSERT_EQ(addMember(hg, h.c_str(), 2, "f", 1, "", 0, 1, nullptr), 1);
                ASSERT_EQ(addMember(ug, u.c_str(), 1, "f", 1, "", 0, 1, nullptr), 1);
                expectHosts += (i ? " " : "") + h;
                expectUsers += (i ? " " : "") + u;
            }
            struct Case {
                groupInfoEnt *group;
                int kind;
                const char *word;
                int added;
            } cases[] = {
                {hg, 2, "H17", 0},  // h17.site by host name
                {hg, 2, "h17.site.org", 0},
                {hg, 2, "h17.other", 1},  // another host
                {hg, 2, "h3000", 1},
                {ug, 1, "u17", 0},
                {ug, 1, "U17", 1},  // user names are compared as text
                {ug, 1, "u3000", 1},
            };
            for (const Case &c : cases) {
                SCOPED_TRACE(c.word);
                EXPECT_EQ(addMember(c.group, c.word, c.kind, "f", 2, "", 0, 1, nullptr), c.added);
            }
            EXPECT_EQ(isGroupMemberWord_(usersReader_.usergroups, usersReader_.numofugroups, "U17"), 1);
            EXPECT_EQ(isGroupMemberWord_(usersReader_.usergroups, usersReader_.numofugroups, "u3001"), 0);
        }
        EXPECT_EQ(hg->memberList, expectHosts + " h17.other h3000");
        EXPECT_EQ(ug->memberList, expectUsers + " U17 u3000");
        EXPECT_EQ(findHostGroup(("hg" + suffix).c_str()), hg);
        EXPECT_EQ(findUserGroup(("ug" + suffix).c_str()), ug);
        EXPECT_EQ(findHostGroup(("ug" + suffix).c_str()), nullptr);

        free(hg->memberList);
        hg->memberList = strdup("x.site  y");
        memberSetScope_ scope;
        EXPECT_EQ(addMember(hg, "X", 2, "f", 3, "", 0, 1, nullptr), 0);
        EXPECT_EQ(addMember(hg, "h17.site", 2, "f", 3, "", 0, 1, nullptr), 1);
        EXPECT_STREQ(hg->memberList, "x.site  y h17.site");
    }
}

// A group dropped from its table and a new one put in its place at the same
// address (as the allocator often hands it back) are looked up by their own
// names.
TEST_F(UsersFile, GroupTablesAreLookedUpAfterADrop) {
    ASSERT_NE(addGroup(hostsReader_.hostgroups, "first", &hostsReader_.numofhgroups, 0), nullptr);
    groupInfoEnt *g = addGroup(hostsReader_.hostgroups, "g0", &hostsReader_.numofhgroups, 0);
    ASSERT_NE(g, nullptr);
    for (int round = 1; round < 4; round++) {
        EXPECT_EQ(findHostGroup(g->group), g);
        // Dropped, and the same record memory comes back as the next group.
        freeGroupInfo(g);
        hostsReader_.hostgroups[--hostsReader_.numofhgroups] = nullptr;
        initGroupInfo(g);
        g->group = strdup(("g" + std::to_string(round)).c_str());
        hostsReader_.hostgroups[hostsReader_.numofhgroups++] = g;
        EXPECT_EQ(findHostGroup(g->group), g) << g->group;
        EXPECT_EQ(findHostGroup(("g" + std::to_string(round - 1)).c_str()), nullptr);
    }
    EXPECT_NE(findHostGroup("first"), nullptr);
}

// A host group's member text is rewritten in the joined form by every
// addMember that appends, and by every refusal.
TEST_F(UsersFile, MemberTextStaysJoined) {
    groupInfoEnt *g = addGroup(hostsReader_.hostgroups, "hg", &hostsReader_.numofhgroups, 0);
    ASSERT_NE(g, nullptr);
    g->memberText = strdup("  a   b  c ");
    memberSetScope_ scope;
    ASSERT_EQ(addMember(g, "a", 2, "f", 1, "", 0, 1, &g->memberText), 1);
    EXPECT_STREQ(g->memberText, "a b c ");
    ASSERT_EQ(addMember(g, "a", 2, "f", 1, "", 0, 1, &g->memberText), 0);  // a repeat leaves the text
    EXPECT_STREQ(g->memberText, "b c ");
    ASSERT_EQ(addMember(g, "b", 2, "f", 1, "", 0, 1, &g->memberText), 1);
    EXPECT_STREQ(g->memberText, "b c ");
    EXPECT_STREQ(g->memberList, "a b");
}

}  // namespace
