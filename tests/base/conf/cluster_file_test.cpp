// The cluster file: administrators, the Host section with its thresholds,
// resources and windows, the section dispatch, and the records it fills.
// Host names resolve through a table of the test's own (no DNS).
#include "base/conf/cluster_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/conf/cluster_hosts.h"
#include "base/conf/env_file.h"
#include "base/conf/resource_map.h"
#include "base/conf/shared_file.h"
#include "base/hosts/name_service.h"
#include "base/runtime/vq_errno.h"
#include "tests/base/conf/conf_log_capture.h"
#include "tests/base/hosts/ns_fake_resolver.h"
#include "tests/support/test_support.h"

namespace {

// Gives the host lines something to refer to: one type, one model and three resources that behave
// differently. fs is boolean, scratch is numeric without an interval, and hot has an interval and
// so becomes a load index, the twelfth, after the eleven built-in ones.
const char *const kShared =
    "Begin HostType\nTYPENAME\nLINUX\nEnd HostType\n"
    "Begin HostModel\nMODELNAME CPUFACTOR ARCHITECTURE\nPC 1.0 ()\nEnd HostModel\n"
    "Begin Resource\n"
    "RESOURCENAME TYPE INTERVAL INCREASING DESCRIPTION\n"
    "fs Boolean () () (file server)\n"
    "scratch Numeric () N (scratch space)\n"
    "hot Numeric 30 N (user index)\n"
    "End Resource\n"
    "Begin Cluster\nClusterName\nc1\nEnd Cluster\n";

class ClusterFile : public testing::Test {
protected:
    // The readers fill global records, so each test starts by clearing them. The name service is
    // reset before the fake resolver goes in, and the shared file is read last, because the
    // cluster reader takes its result through sharedInfo_().
    void SetUp() override {
        cleanupConfParams4Base();
        resetPredefinedExtRes_();
        nsResetState_(nsDefaultState_());
        nsfake::install();
        nsfake::Resolver &r = nsfake::resolver();
        r.byName.clear();
        for (const char *h : {"hosta", "hostb", "hostc"}) r.byName[h] = {h, {"192.0.2.1"}};
        // Resolves to another official name, one that counts as the same host as hostb; "longname"
        // resolves to a name of 256 characters. Both test that the resolved name is what gets
        // checked, not the one in the file.
        r.byName["alias"] = {"hostb.example", {"192.0.2.2"}};
        r.byName["longname"] = {std::string(256, 'l'), {"192.0.2.3"}};
        ASSERT_NE(vq_readshared(dir.write("vqd.shared", kShared).c_str()), nullptr);
    }
    void TearDown() override { resetPredefinedExtRes_(); }

    // Each call overwrites the same file and reads it anew. The path is kept because log messages
    // quote it. With lookup set, administrator names are looked up on the system and their section
    // becomes mandatory.
    clusterConf *read(const std::string &text, int lookup = 0) {
        path = dir.write("vqd.cluster.c1", text);
        return vq_readcluster_ex(path.c_str(), sharedInfo_(), lookup);
    }
    std::vector<std::string> adminNames() {
        std::vector<std::string> out;
        for (int i = 0; i < cConf->clinfo->nAdmins; ++i) out.push_back(cConf->clinfo->admins[i]);
        return out;
    }
    // The pointer leads into the host array, so it is good only until the next read or added host.
    const hostInfo *host(const char *name) {
        for (int i = 0; i < cConf->numHosts; ++i)
            if (std::string(cConf->hosts[i].hostName) == name) return &cConf->hosts[i];
        return nullptr;
    }

    using Names = std::vector<std::string>;
    vqtest::TempDir dir;
    std::string path;
};

const char *const kOneHost = "Begin Host\nHOSTNAME model type RESOURCES\nhosta PC LINUX ()\nEnd Host\n";

TEST_F(ClusterFile, AdministratorSectionsMerge) {
    const char *admins = "Begin ClusterAdmins\nADMINISTRATORS\n(u2 u1 u2)\nEnd ClusterAdmins\n";
    const char *manager = "Begin ClusterManager\nManager = u1 u3\nEnd ClusterManager\n";
    conftest::LogCapture log;
    ASSERT_NE(read(std::string(admins) + manager + kOneHost), nullptr);
    // Names of the manager section come first wherever it stands in the file, followed by
    // administrators not yet listed. Here u1 is in both sections and u2 twice in one, and each
    // ends up listed once.
    EXPECT_EQ(adminNames(), (Names{"u1", "u3", "u2"}));
    // Without the look-up no user id is searched for, and -1 stands in its place.
    EXPECT_EQ(cConf->clinfo->adminIds[0], -1);
    EXPECT_TRUE(log.has("putInLists: Duplicate user name <u2> for VQD administrator; ignored"));
    ASSERT_NE(read(std::string(manager) + admins + kOneHost), nullptr);
    EXPECT_EQ(adminNames(), (Names{"u1", "u3", "u2"}));
    ASSERT_NE(read(std::string(manager) + manager + kOneHost), nullptr);
    EXPECT_EQ(adminNames(), (Names{"u1", "u3"}));
    EXPECT_TRUE(
        log.has("vq_readcluster: " + path + "(4): More than one ClusterManager section defined; ignored."));
    // A group name expands to its members only with the look-up.
    struct passwd *me = getpwuid(getuid());
    ASSERT_NE(me, nullptr);
    ASSERT_NE(read("Begin ClusterAdmins\nADMINISTRATORS = " + std::string(me->pw_name) + " nosuchgroup-q\n" +
                       "End ClusterAdmins\n" + kOneHost,
                   1),
              nullptr);
    // A name that is neither user nor group is kept as written, so a wrong entry does not fail the
    // read.
    EXPECT_EQ(adminNames(), (Names{me->pw_name, "nosuchgroup-q"}));
    EXPECT_EQ(cConf->clinfo->adminIds[0], static_cast<int>(me->pw_uid));
}

TEST_F(ClusterFile, AdministratorSectionRequiredWithLookUp) {
    conftest::LogCapture log;
    EXPECT_EQ(read(kOneHost, 1), nullptr);
    EXPECT_TRUE(log.has("vq_readcluster: " + path + "(4): ClusterAdmins section missing or not valid"));
    clusterConf *conf = read(kOneHost, 0);
    ASSERT_NE(conf, nullptr);
    EXPECT_EQ(conf->clinfo->nAdmins, 0);
    EXPECT_EQ(conf->numHosts, 1);
    // A bad administrator section fails the read when the file has hosts.
    EXPECT_EQ(read(std::string("Begin ClusterAdmins\nADMINISTRATORS\nEnd ClusterAdmins\n") + kOneHost, 1),
              nullptr);
    EXPECT_EQ(read(std::string("Begin ClusterAdmins\nADMINS\nx\nEnd ClusterAdmins\n") + kOneHost, 1),
              nullptr);
    EXPECT_TRUE(log.has("keyword line format error for section clusteradmins, ignoring section"));
    // A word too long for the word reader is never split into two names: its
    // section is refused, in both forms.
    const std::string longWord(4095, 'x');
    struct {
        std::string section;
        std::string message;  // after the file name
    } cases[] = {
        {"Begin ClusterAdmins\nADMINISTRATORS = u1 " + longWord + "mallory\nEnd ClusterAdmins\n",
         "(3): No valid user for section clusteradmins: u1 " + longWord + "mallory"},
        {"Begin ClusterAdmins\nADMINISTRATORS\n(u1 " + longWord + "mallory)\nEnd ClusterAdmins\n",
         "(3): values do not match keys for section clusteradmins, ignoring section"},
    };
    for (const auto &c : cases) {
        // Cuts the trace to its first 40 characters, since the messages contain the whole long
        // word.
        SCOPED_TRACE(c.message.substr(0, 40));
        EXPECT_EQ(read(c.section + kOneHost, 1), nullptr);
        EXPECT_TRUE(log.has(path + c.message));
    }
    // A title that is the last line of the file succeeds without names.
    ASSERT_NE(read(std::string(kOneHost) + "Begin ClusterAdmins\nADMINISTRATORS\n", 1), nullptr);
    EXPECT_EQ(cConf->clinfo->nAdmins, 0);
}

// One section with a good line, a line of defaults and several lines to be dropped. Of seven hosts
// three remain: hosta, hostb and vhost1. The last is not in the resolver's table and is accepted
// because of its vnode resource, whereas nosuch without it is refused. The columns are in a mixed
// order and leave out some load indexes, so values must find their place by title.
TEST_F(ClusterFile, HostLines) {
    conftest::LogCapture log;
    clusterConf *conf = read(
        "Begin Host\n"
        "HOSTNAME model type server r1m ut it hot ND RUNWINDOW REXPRI RESOURCES\n"
        "hosta PC LINUX 0 2.5 50 - 7 4 (8:00-18:00 bad) 3 (fs scratch=100 !fs fs fs=1 dyn x=[y])\n"
        "hostb ! ! - - 0.5 3 - - - - ()\n"
        "alias PC LINUX 1 - - - - - - - ()\n"
        "nosuch PC LINUX 1 - - - - - - - ()\n"
        "vhost1 PC LINUX 1 - - - - - - - (vnode)\n"
        "longname PC LINUX 1 - - - - - - - ()\n" +
        std::string(256, 'h') +
        " PC LINUX 1 - - - - - - - (vnode)\n"
        "End Host\n");
    ASSERT_NE(conf, nullptr);
    ASSERT_EQ(conf->numHosts, 3);
    const float inf = VQ_INFINIT_LOAD;
    const hostInfo *a = host("hosta");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->hostModel, "PC");
    EXPECT_STREQ(a->hostType, "LINUX");
    // A 0 in the server column; hostb gets the same result from "-".
    EXPECT_EQ(a->serverFlag, 0);
    EXPECT_EQ(a->hostValues[4], 4);
    EXPECT_EQ(a->entryValues[0], 3);
    EXPECT_STREQ(a->windows, "8:00-18:00");
    ASSERT_EQ(a->nIndex, 12);
    // r15s has no column, so it keeps a default that no load can cross: plus infinity where a
    // higher load is worse, minus infinity where a lower value is worse, as with entries 7 and 8.
    EXPECT_FLOAT_EQ(a->loadThreshold[0], inf);
    EXPECT_FLOAT_EQ(a->loadThreshold[1], 2.5f);
    // ut is a fraction. 50 is greater than 1, so it is taken as a percentage and stored as 0.5
    // with a message, while the 0.5 of hostb is stored as it is.
    EXPECT_FLOAT_EQ(a->loadThreshold[3], 0.5f);
    EXPECT_FLOAT_EQ(a->loadThreshold[7], -inf);
    EXPECT_FLOAT_EQ(a->loadThreshold[8], -inf);
    // The user-defined index hot follows the built-in ones, which fill places 0 to 10.
    EXPECT_FLOAT_EQ(a->loadThreshold[11], 7.0f);
    // The list of hosta has seven words. scratch=100 moves to the shared resource records, dyn and
    // x=[y] are dropped with a message, and the four mentions of fs leave three entries, with
    // "!fs" kept as a name of its own.
    ASSERT_EQ(a->nRes, 3);
    EXPECT_STREQ(a->resources[0], "fs");
    EXPECT_STREQ(a->resources[1], "!fs");
    EXPECT_STREQ(a->resources[2], "fs");
    const hostInfo *b = host("hostb");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->serverFlag, 0);
    EXPECT_EQ(b->hostValues[4], 0);
    // A "-" means no window at all, which is stored as null and not as an empty string.
    EXPECT_EQ(b->windows, nullptr);
    EXPECT_FLOAT_EQ(b->loadThreshold[1], inf);
    EXPECT_FLOAT_EQ(b->loadThreshold[3], 0.5f);
    EXPECT_FLOAT_EQ(b->loadThreshold[7], 3.0f);
    EXPECT_FLOAT_EQ(b->loadThreshold[11], -inf);
    EXPECT_NE(host("vhost1"), nullptr);
    // Only scratch gets a record here: its value stays a string, and hosta is listed as the host
    // that has it.
    ASSERT_EQ(conf->nRes, 1);
    EXPECT_STREQ(conf->shareRes[0].resourceName, "scratch");
    EXPECT_STREQ(conf->shareRes[0].instances[0].value, "100");
    EXPECT_STREQ(conf->shareRes[0].instances[0].hostList[0], "hosta");
    // Masking with both flags and comparing with one checks two things: the resource is marked
    // shared, and it is not marked global.
    EXPECT_EQ(sharedInfo_()->resTable[resNameDefined("scratch")].flags & (RESF_GLOBAL | RESF_SHARED),
              RESF_SHARED);
    const std::string f = "do_Hosts: " + path;
    const std::vector<std::string> messages = {
        f + "(3): value for threshold ut <50.00> is greater than 1, assumming < 50.0%>",
        "File " + path + " section Host at line 3: Bad time expression <bad>; ignored.",
        f + "(3): Resource <fs> multiply specified for host hosta in section host. Ignored.",
        f + "(3): boolean resource <fs> cannot have value <1>; ignoring the value",
        "checkAndAddResourceMap(): " + path + "(3): Resource name <dyn> is  not defined; ignoring line",
        f + "(3): character \"@\", \"[\", and \"]\" are not allowed in <[y]> of resource <x>; ignoring the "
            "resource",
        "addHost: " + path + "(5): host <hostb.example> redefined, using previous definition",
        f + "(6): Invalid hostname nosuch in section host. Ignoring host",
        f + "(8): too long host name, ignored.",
        f + "(9): too long host name, ignored.",
    };
    for (const std::string &m : messages) EXPECT_TRUE(log.has(m)) << m << "\n" << log.text();
}

TEST_F(ClusterFile, HostSectionRefusals) {
    // recordBack tells whether the read still returns a record. Most sections with an error are
    // skipped and the read goes on, but a host line whose windows are all invalid, or an empty
    // ResourceMap in a file that has hosts, makes it return null.
    struct Row {
        std::string text;
        bool recordBack;
        const char *message;
    };
    const Row rows[] = {
        {"Begin Host\nHOSTNAME model type\nhosta PC LINUX\nEnd Host\n", true,
         "do_Hosts: %s(2): keyword line: key RESOURCES is missing in section host, ignoring section"},
        {"Begin Host\nHOSTNAME model type server R RESOURCES\nhosta PC LINUX 1 0 ()\nhostb PC LINUX 0 1 ()\n"
         "End Host\n",
         true,
         "do_Hosts: %s(2): keyword line: conflicting keyword definition: you cannot define both 'R' and "
         "'SERVER'"},
        {"Begin Host\nEnd Host\n", true, "do_Hosts: %s(2): empty host section"},
        {"Begin Host\nHOSTNAME=x\nEnd Host\n", true, "do_Hosts: File %s at line 2: Horizontal host section"},
        {"Begin Host\nHOSTNAME model model type RESOURCES\nEnd Host\n", true,
         "do_Hosts: %s(2): keyword line format error for section host, ignoring section"},
        {std::string(kOneHost) +
             "Begin Host\nHOSTNAME model type RESOURCES RUNWINDOW\nhostb PC LINUX () (x y)\n"
             "End Host\n",
         false, "do_Hosts: validWindow() failed. "},
        {std::string(kOneHost) + "Begin Hosts\nx\nEnd Hosts\nBegin RemoteClusters\nx\nEnd RemoteClusters\n",
         true, "vq_readcluster %s(5): Invalid section name Hosts, ignoring section"},
        {"Begin ResourceMap\nEnd ResourceMap\n", true, "vq_readcluster: %s(2): No hosts configured."},
        {std::string(kOneHost) + "Begin ResourceMap\nEnd ResourceMap\n", false, "Empty resourceMap"},
        {"Begin Host\nHOSTNAME model type RESOURCES\nhosta PC LINUX ()\n", true,
         "do_Hosts: %s(3): Premature EOF in section host"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        conftest::LogCapture log;
        clusterConf *conf = read(r.text);
        EXPECT_EQ(conf != nullptr, r.recordBack);
        char expected[1024];
        // The message is the format string and takes the path where it has a %s. Rows without one
        // simply leave the argument unused.
        snprintf(expected, sizeof expected, r.message, path.c_str());
        EXPECT_TRUE(log.has(expected)) << log.text();
    }
    // R alone decides the server flag; with SERVER present R is ignored.
    ASSERT_NE(read("Begin Host\nHOSTNAME model type server R RESOURCES\nhosta PC LINUX 1 0 ()\nEnd Host\n"),
              nullptr);
    // The line gives 1 for server and 0 for R, so the flag shows which of the two columns was
    // used.
    EXPECT_EQ(cConf->hosts[0].serverFlag, 1);
    ASSERT_NE(read("Begin Host\nHOSTNAME model type R RESOURCES\nhosta PC LINUX 0 ()\nEnd Host\n"), nullptr);
    EXPECT_EQ(cConf->hosts[0].serverFlag, 0);
}

TEST_F(ClusterFile, HostListGrowsByDoublingAndFindsEachRedefinition) {
    ASSERT_NE(read(kOneHost), nullptr);
    auto add = [](const std::string &name) {
        hostInfo h;
        initHostInfo(&h);
        snprintf(h.hostName, sizeof h.hostName, "%s", name.c_str());
        int line = 7;
        return addHost(&h, "f", &line);
    };
    // A list copied whole at every host moves 2,000 times; one that doubles,
    // a dozen.
    int moves = 0;
    for (int i = 0; i < 2000; ++i) {
        const hostInfo *before = cConf->hosts;
        ASSERT_EQ(add("n" + std::to_string(i) + ".site"), 1);
        // A changed array address means that the list was moved to a larger block. Growing from
        // one place to 2,048 by doubling takes 11 moves, which is within the limit of 12.
        moves += cConf->hosts != before;
    }
    EXPECT_LE(moves, 12);
    // hosta from the file and the 2,000 added here.
    ASSERT_EQ(cConf->numHosts, 2001);
    // Names as equalHost_ compares them: case ignored, a name equals those it
    // is a leading run of whole labels of.
    struct Row {
        const char *name;
        // The rows depend on their order, because a host added by one stays listed for the next.
        // "n42" is refused as the first label of n42.site, but "n" and "n42.sit" end inside a
        // label and are new. "n42.sit" has to stay last, since the step after the loop takes the
        // last host off.
        int added;
    } rows[] = {{"n5.site", 0}, {"N1999.SITE", 0}, {"n42", 0},        {"n42.site.example", 0}, {"HOSTA", 0},
                {"hosta.x", 0}, {"n", 1},         {"n2000.site", 1}, {"n42.other", 1},        {"n42.sit", 1}};
    for (const Row &r : rows) {
        conftest::LogCapture log;
        EXPECT_EQ(add(r.name), r.added) << r.name;
        EXPECT_EQ(log.has(std::string("addHost: f(7): host <") + r.name + "> redefined, using previous definition"),
                  r.added == 0)
            << r.name;
    }
    // A host taken back off the end is no longer listed.
    freeHostInfo(&cConf->hosts[--cConf->numHosts]);
    EXPECT_STREQ(cConf->hosts[cConf->numHosts - 1].hostName, "n42.other");
    EXPECT_EQ(add("n42.sit"), 1);
    EXPECT_EQ(add("n42.sit"), 0);
    // A new read starts a new list.
    ASSERT_NE(read(kOneHost), nullptr);
    EXPECT_EQ(cConf->numHosts, 1);
    // n5.site was listed before this read. Accepting it now shows that the search remembers
    // nothing of the old list.
    EXPECT_EQ(add("n5.site"), 1);
}

TEST_F(ClusterFile, ReadingTwiceGivesEqualRecords) {
    const std::string text =
        std::string("Begin ClusterAdmins\nADMINISTRATORS = u1\nEnd ClusterAdmins\n") +
        "Begin Host\nHOSTNAME model type RESOURCES\nhosta PC LINUX (scratch=5)\nhostb PC LINUX ()\n"
        "End Host\n";
    clusterConf *first = read(text);
    ASSERT_NE(first, nullptr);
    clusterConf *second = read(text);
    // Both reads return the same record, filled anew. A pointer kept from an earlier read
    // therefore shows the later contents, and the counts below must be those of one file, not the
    // sum of two.
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->numHosts, 2);
    EXPECT_EQ(second->nRes, 1);
    EXPECT_EQ(adminNames(), (Names{"u1"}));
    conftest::LogCapture log;
    // A missing name, missing shared information and a file that does not exist all give null with
    // the same error number, so only the log tells them apart.
    EXPECT_EQ(vq_readcluster(nullptr, sharedInfo_()), nullptr);
    EXPECT_EQ(vqerrno, 80);
    EXPECT_EQ(vq_readcluster(path.c_str(), nullptr), nullptr);
    EXPECT_EQ(vqerrno, 80);
    EXPECT_TRUE(log.has("vq_readcluster: filename is NULL"));
    EXPECT_TRUE(log.has("vq_readcluster: VQD information is NULL"));
    EXPECT_EQ(vq_readcluster(dir.file("none").c_str(), sharedInfo_()), nullptr);
    EXPECT_EQ(vqerrno, 80);
}

// The files of the local test cluster that scripts/demo.sh writes are read
// without a single message.
TEST_F(ClusterFile, DemoClusterFilesReadCleanly) {
    // The table made in SetUp does not know this name, and an unresolved host would be dropped
    // with a message.
    nsfake::resolver().byName["localhost"] = {"localhost", {"127.0.0.1"}};
    struct passwd *me = getpwuid(getuid());
    ASSERT_NE(me, nullptr);
    // Capturing starts before the first read, so messages from the shared file count as well.
    conftest::LogCapture log;
    ASSERT_NE(vq_readshared(dir.write("demo.shared",
                                      "Begin HostType\n"
                                      "TYPENAME\n"
                                      "LINUX\n"
                                      "End HostType\n"
                                      "\n"
                                      "Begin HostModel\n"
                                      "MODELNAME  CPUFACTOR  ARCHITECTURE\n"
                                      "PC         1.0        (x86_64)\n"
                                      "End HostModel\n"
                                      "\n"
                                      "Begin Resource\n"
                                      "RESOURCENAME  TYPE     INTERVAL  INCREASING  DESCRIPTION\n"
                                      "demo          Boolean  ()        ()          (demo hosts)\n"
                                      "End Resource\n"
                                      "\n"
                                      "Begin Cluster\n"
                                      "ClusterName\n"
                                      "clA\n"
                                      "End Cluster\n")
                                .c_str()),
              nullptr);
    // The administrator is the user running the test, a name that the system is sure to know when
    // it is looked up.
    path = dir.write("vqd.cluster.clA", "Begin ClusterAdmins\nAdministrators = " + std::string(me->pw_name) +
                                            "\nEnd ClusterAdmins\n\n"
                                            "Begin Host\n"
                                            "HOSTNAME   model   type   server  RESOURCES\n"
                                            "localhost  !       !      1       ()\n"
                                            "End Host\n");
    clusterConf *conf = vq_readcluster(path.c_str(), sharedInfo_());
    ASSERT_NE(conf, nullptr);
    EXPECT_EQ(conf->numHosts, 1);
    // Comparing the whole text with an empty string makes any message fail the test and prints it.
    EXPECT_EQ(log.text(), "");
}

TEST(KeyList, LoadIndexNamesFirst) {
    // The entries are left uninitialised, so the null and the 0 checked at place 12 must have been
    // written by the call.
    confKeyEnt keys[14];
    // Places 0 to 10 take the built-in index names. Place 11 lies below the limit of 12 but has no
    // name without shared information, so its key is empty. Place 12, from there up to 13, is
    // cleared for the caller's own titles.
    initkeylist(keys, 12, 13, nullptr);
    EXPECT_STREQ(keys[0].key, "r15s");
    EXPECT_STREQ(keys[10].key, "mem");
    EXPECT_STREQ(keys[11].key, "");
    EXPECT_EQ(keys[12].val, nullptr);
    EXPECT_EQ(keys[12].position, 0);
}

}  // namespace
