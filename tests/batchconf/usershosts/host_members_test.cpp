// Host words added to host groups: the checks against the name service, the
// batch hosts and the cluster's server hosts, and the member text kept in
// step with what was refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/conf_records.h"
#include "base/hosts/cluster_info.h"
#include "batchconf/usershosts/group_members.h"
#include "batchconf/usershosts/group_sections.h"
#include "batchconf/usershosts/hosts_reader.h"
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

}  // namespace
