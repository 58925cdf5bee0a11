// The hosts file reader and its Host section: default, explicit, type and
// model lines, the column checks, later Host sections, the bundle's life
// across reads and the reader's refusals.
#include <cctype>
#include <climits>
#include <cstring>
#include <string>

#include "batchconf/usershosts/cu_types.h"
#include "batchconf/usershosts/host_presets.h"
#include "batchconf/usershosts/host_record.h"
#include "batchconf/usershosts/load_thresholds.h"
#include "tests/batchconf/usershosts/hosts_fixture.h"
#include "tests/batchconf/usershosts/nested_groups.h"

namespace {

using hostsfix::HostsFile;

TEST_F(HostsFile, DefaultLineThenExplicitLinesReplaceTheirHosts) {
    hostConf *hc = read(
        "Begin Host\n"
        "HOST_NAME MXJ JL/U r15s   mem  DISPATCH_WINDOW\n"
        "default   4   2    1.0/2.0 -   -\n"
        "hostB     8   -    -       5/3 (8:00-18:00 bad)\n"
        "End Host\n",
        1);
    ASSERT_NE(hc, nullptr);
    EXPECT_EQ(vqberrno, 98);     // the bad window
    ASSERT_EQ(hc->numHosts, 3);  // hostD is no server
    const hostInfoEnt *a = host(hc, "hostA");
    const hostInfoEnt *b = host(hc, "hostB");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->maxJobs, 4);
    EXPECT_EQ(a->userJobLimit, 2);
    EXPECT_FLOAT_EQ(a->cpuFactor, 2.5f);
    ASSERT_EQ(a->numLoadIndices, 2);
    EXPECT_FLOAT_EQ(a->loadSched[0], 1.0f);  // r15s, first after reordering
    EXPECT_FLOAT_EQ(a->loadStop[0], 2.0f);
    // hostB's own line replaced the default record entirely.
    EXPECT_EQ(b->maxJobs, 8);
    EXPECT_EQ(b->userJobLimit, INT_MAX);
    EXPECT_FLOAT_EQ(b->cpuFactor, 7.0f);
    EXPECT_FLOAT_EQ(b->loadSched[0], THRESH_NONE_INCR);
    EXPECT_FLOAT_EQ(b->loadSched[1], 5.0f);  // mem decreases: 5/3 stays
    EXPECT_STREQ(b->windows, "8:00-18:00");
    EXPECT_EQ(logged("File " + dir_.file("vqb.hosts") + " section Host at line 4: Bad time expression <bad>"),
              1);
    EXPECT_EQ(getUJLfromDefHost(), 2);
}

TEST_F(HostsFile, DefaultAfterExplicitLinesAddsOnlyMissingHosts) {
    hostConf *hc = read("Begin Host\nHOST_NAME MXJ\nhostA 8\nM2 3\ndefault 1\nhostC 9\nEnd Host\n", 1);
    ASSERT_NE(hc, nullptr);
    ASSERT_EQ(hc->numHosts, 3);
    EXPECT_EQ(host(hc, "hostA")->maxJobs, 8);
    EXPECT_EQ(host(hc, "hostB")->maxJobs, 3);  // the model line
    EXPECT_EQ(host(hc, "hostC")->maxJobs, 9);
    EXPECT_STREQ(hc->hosts[0].host, "hostA");  // first-added order
}

TEST_F(HostsFile, ModelLineLeavesHostsOfEarlierExplicitLinesAlone) {
    hostConf *hc = read("Begin Host\nHOST_NAME MXJ\nhostA 8\nM1 2\nEnd Host\n", 1);
    ASSERT_NE(hc, nullptr);
    EXPECT_EQ(host(hc, "hostA")->maxJobs, 8);
    EXPECT_EQ(host(hc, "hostC")->maxJobs, 2);
    ptileEnt got{};
    int n = handlePredefinedPtile(&got, PTILE_GET, PTILE_HOST_MODEL);
    ASSERT_GE(n, 1);
    auto *table = reinterpret_cast<ptileEnt *>(got.name);
    EXPECT_STREQ(table[0].name, "M1");
    EXPECT_EQ(table[0].value, 2);
    for (int i = 0; i < n; i++) free(table[i].name);
    free(table);
}

TEST_F(HostsFile, ColumnValuesAreCheckedOneByOne) {
    struct Case {
        const char *columns;
        const char *values;
        int maxJobs, mig, chkpnt;
        float exitRate;
        const char *message;
    } cases[] = {
        {"MXJ", "!", -1, INT_MAX, INT_MAX, 2147483648.0f, nullptr},
        {"MXJ", "0", 0, INT_MAX, INT_MAX, 2147483648.0f, nullptr},
        {"MXJ", "x", INT_MAX, INT_MAX, INT_MAX, 2147483648.0f, "Invalid value <x> for key <MXJ>; ignored."},
        {"MIG", "35791393", INT_MAX, 35791393, INT_MAX, 2147483648.0f, nullptr},
        {"MIG", "35791394", INT_MAX, INT_MAX, INT_MAX, 2147483648.0f,
         "Invalid value <35791394> for key <MIG>; no MIG threshold is assumed"},
        {"EXIT_RATE", "0", INT_MAX, INT_MAX, INT_MAX, 2147483648.0f,
         "Invalid value <0> for key <EXIT_RATE>; no job exit rate threshold is assumed"},
        {"EXIT_RATE", "2.5", INT_MAX, INT_MAX, INT_MAX, 2.5f, nullptr},
        {"CHKPNT", "C", INT_MAX, INT_MAX, -2, 2147483648.0f, nullptr},
        {"CHKPNT", "c", INT_MAX, INT_MAX, INT_MAX, 2147483648.0f, "Invalid value <c> for key <CHKPNT>"},
        {"MXJ MIG", "- -", INT_MAX, INT_MAX, INT_MAX, 2147483648.0f, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.columns) + " = " + c.values);
        vqtest::syslogSent().clear();
        hostConf *hc = read(
            std::string("Begin Host\nHOST_NAME ") + c.columns + "\nhostA " + c.values + "\nEnd Host\n", 1);
        ASSERT_NE(hc, nullptr);
        const hostInfoEnt *a = host(hc, "hostA");
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->maxJobs, c.maxJobs);
        EXPECT_EQ(a->migThreshold, c.mig);
        EXPECT_EQ(a->chkpntSignal, c.chkpnt);
        EXPECT_FLOAT_EQ(a->maxJobExitRate, c.exitRate);
        if (c.message) {
            EXPECT_EQ(
                logged(std::string("do_Hosts: File ") + dir_.file("vqb.hosts") + " at line 3: " + c.message),
                1);
            EXPECT_EQ(vqberrno, 98);
        } else {
            EXPECT_EQ(vqberrno, 0);
        }
    }
    // A "!" records no ptile preset; neither does 0.
    ptileEnt got{};
    read("Begin Host\nHOST_NAME MXJ\nM2 !\nT1 0\nEnd Host\n", 1);
    EXPECT_EQ(handlePredefinedPtile(&got, PTILE_GET, PTILE_HOST_MODEL), 0);
    EXPECT_EQ(handlePredefinedPtile(&got, PTILE_GET, PTILE_HOST_TYPE), 0);
}

TEST_F(HostsFile, LinesAndSectionsTheReaderRefuses) {
    const std::string f = dir_.file("vqb.hosts");
    hostConf *hc = read(
        "Begin Host\nHOST_NAME MXJ\ndefault 1\nhostA 2\nhostA 3\nhostD 4\nnosuch 5\nhostB 1 2\nEnd Host\n"
        "Begin HOST\nHOST_NAME MXJ\ndefault 7\nhostA 6\nEnd Host\n"
        "Begin Other\nEnd Other\n"
        "Begin\nEnd\n",
        1);
    ASSERT_NE(hc, nullptr);
    EXPECT_EQ(vqberrno, 98);
    EXPECT_EQ(host(hc, "hostA")->maxJobs, 6);  // the later section's line replaces
    EXPECT_EQ(host(hc, "hostB")->maxJobs, 1);
    EXPECT_EQ(host(hc, "hostD"), nullptr);
    for (const std::string &m : {
             "do_Hosts: File " + f + " at line 5: Host name <hostA> multiply specified; ignoring line",
             "do_Hosts: File " + f + " at line 6: Host <hostD> is not a server;ignoring",
             "do_Hosts: File " + f + " at line 7: Can't find the information of host <nosuch>",
             "do_Hosts: File " + f + " at line 8: Values do not match keys in Host section; ignoring line",
             "do_Hosts: File " + f + " at line 12: Host name <default> multiply specified; ignoring line",
             "vqb_readhost: File " + f + " at line 15: Invalid section name <Other>; ignoring section",
             "vqb_readhost: File " + f + " at line 17: Section name expected after Begin; ignoring section",
         })
        EXPECT_EQ(logged(m), 1) << m;
}

TEST_F(HostsFile, ManyLinesKeepTheirOwnValuesAndRepeatsAreCaughtAnywhere) {
    // Names as written, past the first room of the line-name set; every
    // other line leaves its threshold out and must not inherit the last one.
    const int n = 1500;
    std::string text = "Begin Host\nHOST_NAME MXJ r15s\n";
    for (int i = 0; i < n; i++)
        text += "n" + std::to_string(i) + " " + std::to_string(i % 7 + 1) + (i % 2 ? " -\n" : " 1.0/2.0\n");
    text += "n3 9 -\nn1499 9 -\nN3 9 -\nEnd Host\n";  // lines n + 3 .. n + 5
    hostConf *hc = read(text, 0);
    ASSERT_NE(hc, nullptr);
    ASSERT_EQ(hc->numHosts, n);  // "N3" is a line of its own that replaces the record of n3
    const std::string f = dir_.file("vqb.hosts");
    for (int line : {n + 3, n + 4})
        EXPECT_EQ(logged("do_Hosts: File " + f + " at line " + std::to_string(line) + ": Host name <n" +
                         std::to_string(line == n + 3 ? 3 : n - 1) + "> multiply specified; ignoring line"),
                  1);
    EXPECT_EQ(logged("multiply specified"), 2);
    for (int i : {0, 1, 2, 3, 1498, 1499}) {
        const hostInfoEnt *h = host(hc, (i == 3 ? "N" : "n") + std::to_string(i));
        ASSERT_NE(h, nullptr) << i;
        EXPECT_EQ(h->maxJobs, i == 3 ? 9 : i % 7 + 1) << i;
        ASSERT_EQ(h->numLoadIndices, 2) << i;
        EXPECT_FLOAT_EQ(h->loadSched[0], i % 2 ? THRESH_NONE_INCR : 1.0f) << i;
        EXPECT_FLOAT_EQ(h->loadStop[0], i % 2 ? THRESH_NONE_INCR : 2.0f) << i;
    }
}

TEST_F(HostsFile, MissingHostSectionAndMissingArguments) {
    hostConf *hc = read("Begin HostGroup\nGROUP_NAME GROUP_MEMBER\ng1 (hostA)\nEnd HostGroup\n", 0);
    ASSERT_NE(hc, nullptr);
    EXPECT_EQ(vqberrno, 98);
    EXPECT_EQ(logged("vqb_readhost: Host section missing or invalid."), 1);
    EXPECT_EQ(hc->numHosts, 0);
    EXPECT_EQ(hc->numHgroups, 1);

    EXPECT_EQ(read("Begin Host\nHOST_NAME\nhostA\nEnd Host\n", 1, false), nullptr);
    EXPECT_EQ(vqberrno, 97);
    EXPECT_EQ(logged("vqb_readhost: clusterConf is Null"), 1);
    // Options 0 reads names literally without a cluster.
    hc = read("Begin Host\nHOST_NAME\nanyhost\nEnd Host\n", 0, false);
    ASSERT_NE(hc, nullptr);
    EXPECT_EQ(hc->numHosts, 1);
    EXPECT_EQ(vqb_readhost(conf_, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(vqberrno, 97);
}

TEST_F(HostsFile, SecondReadRefillsTheSameBundle) {
    hostConf *first = read(
        "Begin Host\nHOST_NAME\nhostA\nhostB\nEnd Host\n"
        "Begin HostPartition\nHPART_NAME = p1\nHOSTS = hostA\nEnd HostPartition\n",
        1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->numHparts, 1);
    hostConf *second = read("Begin Host\nHOST_NAME\nhostC\nEnd Host\n", 1);
    EXPECT_EQ(second, first);
    ASSERT_EQ(second->numHosts, 1);
    EXPECT_STREQ(second->hosts[0].host, "hostC");
    EXPECT_EQ(second->numHparts, 0);
    EXPECT_EQ(findHost("hostA"), nullptr);
    EXPECT_EQ(findHpart("p1"), nullptr);
}

// A cluster look-up started for one name and finished for another (or for
// the same buffer holding another name by then) answers for the name it is
// finished with.
TEST_F(HostsFile, ClusterLookUpsStartedForOtherNamesAnswerForTheirOwn) {
    updateClusterConf(&cc_);
    struct lookUp {
        const char *started;  // given to prefetchClusterHost_ (null: none)
        const char *asked;    // then to findClusterHost_
        int want;             // the cluster host, or -1
    };
    const lookUp cases[] = {
        {"hostA", "hostA", 0}, {"hostA", "HOSTB.site", 1}, {"hostC", "hostX", -1},
        {"hostX", "hostd", 3}, {nullptr, "hostC", 2},       {"hostB", nullptr, -1},
    };
    for (const lookUp &c : cases) {
        SCOPED_TRACE(std::string(c.started ? c.started : "-") + " " + (c.asked ? c.asked : "-"));
        if (c.started) prefetchClusterHost_(c.started);
        const hostInfo *got = findClusterHost_(c.asked);
        EXPECT_EQ(got, c.want < 0 ? nullptr : &hosts_[c.want]);
    }
    char buffer[16] = "hostA";
    prefetchClusterHost_(buffer);
    strcpy(buffer, "hostC");
    EXPECT_EQ(findClusterHost_(buffer), &hosts_[2]);
    updateClusterConf(nullptr);
}

// The cluster's names are taken again when they change in the same array
// between reads, whatever their length (up to the array's last byte).
TEST_F(HostsFile, ClusterNamesChangedInPlaceAreMatchedOnTheNextRead) {
    const std::string longest(sizeof(hosts_[0].hostName) - 1, 'q');
    const std::string renames[] = {"hostQ", "hostA.long.domain.name", "hostab", "HOSTB2", longest, "hostA"};
    for (const std::string &name : renames) {
        SCOPED_TRACE(name.substr(0, 20));
        memcpy(hosts_[0].hostName, name.c_str(), name.size() + 1);
        hostConf *hc = read("Begin Host\nHOST_NAME MXJ\n" + name + " 3\nEnd Host\n", 1);
        ASSERT_NE(hc, nullptr);
        ASSERT_EQ(hc->numHosts, 1);
        EXPECT_EQ(hc->hosts[0].host, name);
        EXPECT_EQ(hc->hosts[0].maxJobs, 3);
    }
    // The old names are no cluster hosts any more.
    hostConf *hc = read("Begin Host\nHOST_NAME MXJ\nhostQ 3\nEnd Host\n", 1);
    ASSERT_NE(hc, nullptr);
    EXPECT_EQ(hc->numHosts, 0);
    EXPECT_EQ(logged("Can't find the information of host <hostQ>"), 1);
}

// After a read the host table is searched under a cluster host's own name
// with the key kept when the cluster was indexed; any other text, even one
// inside the cluster's array, is taken as written. Either way the answer is
// the walk's.
TEST_F(HostsFile, HostLookUpsUnderClusterNamesAnswerAsTheWalk) {
    hostConf *hc = read("Begin Host\nHOST_NAME MXJ\nhostA 3\nHOSTC 4\nEnd Host\n", 1);
    ASSERT_NE(hc, nullptr);
    ASSERT_EQ(hc->numHosts, 2);
    const char *asked[] = {hosts_[0].hostName,     hosts_[1].hostName,     hosts_[2].hostName,
                           hosts_[3].hostName,     hosts_[0].hostName + 1, hosts_[2].hostName + 4,
                           hosts_[3].hostName + 5, "hostc",                "HOSTA.site"};
    for (const char *name : asked) {
        SCOPED_TRACE(name);
        hostInfoEnt *want = nullptr;
        for (int i = 0; i < hostsReader_.numofhosts && !want; i++)
            if (equalHost_(hostsReader_.hostList[i]->host, name)) want = hostsReader_.hostList[i];
        EXPECT_EQ(findHost(name), want);
        EXPECT_EQ(findHost(std::string(name).c_str()), want);
    }
    EXPECT_EQ(findHost(hosts_[2].hostName), hostsReader_.hostList[1]);
}

// The same whether or not the cluster's names can equal one another, and
// after the table took a record under a name of its own or renamed one.
TEST_F(HostsFile, HostLookUpsUnderClusterNamesAnswerAsTheWalkForEveryCluster) {
    const char *const clusters[][4] = {{"hostA", "hostB", "hostC", "hostD"},
                                       {"hostA", "hostA.site", "hostB", "hostD"},
                                       {"hostA", "HOSTA", "hostB", "hostD"},
                                       {"hostA.x", "hostB", "hostC.y", "hostD"},
                                       {"hostA.x", "hostA.y", "hostC.z", "hostD.w"}};
    for (const auto &names : clusters) {
        SCOPED_TRACE(std::string(names[0]) + " " + names[1] + " " + names[2]);
        for (int i = 0; i < 4; i++) strcpy(hosts_[i].hostName, names[i]);
        // Every server host, each added under its cluster name (the host
        // line has the cluster indexed first).
        ASSERT_NE(read("Begin Host\nHOST_NAME MXJ\n" + std::string(names[2]) + " 3\ndefault 2\nEnd Host\n", 1),
                  nullptr);
        // Each cluster name as its array and as other texts: a copy, with
        // another label, in other case and cut to its first label.
        auto check = [this](const char *when) {
            SCOPED_TRACE(when);
            for (int i = 0; i < 4; i++) {
                const std::string name = hosts_[i].hostName;
                std::string upper = name;
                for (char &c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
                const std::string texts[] = {name, name + ".x", upper, name.substr(0, name.find('.')), name + "x"};
                const char *const asked6[] = {hosts_[i].hostName, texts[0].c_str(), texts[1].c_str(),
                                              texts[2].c_str(),   texts[3].c_str(), texts[4].c_str()};
                for (const char *asked : asked6) {
                    hostInfoEnt *want = nullptr;
                    for (int k = 0; k < hostsReader_.numofhosts && !want; k++)
                        if (equalHost_(hostsReader_.hostList[k]->host, asked)) want = hostsReader_.hostList[k];
                    EXPECT_EQ(findHost(asked), want) << asked;
                }
            }
        };
        check("read");
        // The client host under a name of its own; then every host (as
        // setDefaultHost adds them) and the first renamed.
        std::string own = hosts_[3].hostName;
        hostInfoEnt extra;
        initHostInfo(&extra);
        extra.host = own.data();
        ASSERT_EQ(addHost(&extra, nullptr, 1), 1);
        check("own name");
        ASSERT_EQ(setDefaultHost(info_), 0);
        check("every host");
        // Its first label, which may equal more hosts than its name did.
        std::string renamed = std::string(hosts_[0].hostName).substr(0, 5);
        renamed[0] = 'H';
        extra.host = renamed.data();
        ASSERT_EQ(addHost(&extra, nullptr, 1), 1);
        check("renamed");
    }
}

TEST_F(HostsFile, SetDefaultHostMakesEveryClusterHostABatchHost) {
    updateClusterConf(&cc_);
    ASSERT_EQ(setDefaultHost(info_), 0);
    ASSERT_EQ(hostsReader_.numofhosts, 4);
    EXPECT_FLOAT_EQ(findHost("hostB")->cpuFactor, 7.0f);
    EXPECT_EQ(findHost("hostD")->maxJobs, INT_MAX);
    // The next read releases what it made.
    ASSERT_NE(read("Begin Host\nHOST_NAME\nhostA\nEnd Host\n", 1), nullptr);
    EXPECT_EQ(hostsReader_.numofhosts, 1);
}

// Groups reached through many paths are walked once by every reader step
// that follows groups (expansion with an exclusion, the administrator check,
// the compute-unit member test): each depth reads, with the members, the
// administrator and the unit of the two-level file.
TEST_F(HostsFile, GroupsReachedThroughManyPathsReadAsTheShallowFile) {
    auto readOut = [&](int levels) {
        EXPECT_EQ(checkCU_param_types("enclosure", nullptr), 0);
        hostConf *hc = read(nestedfix::nestedHostsFile(levels), 1);
        if (!hc) return std::string("<no read>");
        std::string out;
        for (const char *name : {"gx", "gy", "cu1"}) {
            const groupInfoEnt *g = group(hc, name);
            out += std::string(name) + ": ";
            if (!g) {
                out += "<none>\n";
                continue;
            }
            std::string members = g->memberList ? g->memberList : "<null>";
            // The top group's name differs from file to file.
            std::string top = nestedfix::topGroup(levels);
            if (members.find(top) != std::string::npos) members.replace(members.find(top), top.size(), "top");
            out += members + " / " + (g->adminList ? g->adminList : "<null>") + "\n";
        }
        return out;
    };
    std::string control = readOut(2);
    EXPECT_EQ(control, "gx: hostB hostC / <null>\ngy: top / root\ncu1: top / <null>\n");
    for (int levels : {20, 30}) {
        SCOPED_TRACE(levels);
        EXPECT_EQ(readOut(levels), control);
    }
}

}  // namespace
