// Host lists: exclusions resolved into explicit lists, the implicit groups of
// queue HOSTS values, and host partitions.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "batchconf/usershosts/host_exclusions.h"
#include "batchconf/usershosts/implicit_groups.h"
#include "batchconf/usershosts/pattern_members.h"
#include "tests/batchconf/usershosts/hosts_fixture.h"

namespace {

using hostsfix::HostsFile;

// Gives each test three hosts and three groups to resolve list words against: one with members,
// one empty and one holding "all". A failed read in SetUp is fatal, so the test body does not run
// on missing tables.
class HostLists : public HostsFile {
protected:
    void SetUp() override {
        HostsFile::SetUp();
        ASSERT_NE(read("Begin Host\nHOST_NAME\nhostA\nhostB\nhostC\nEnd Host\n"
                       "Begin HostGroup\nGROUP_NAME GROUP_MEMBER\ngAB (hostA hostB)\ngEmpty ()\ngAll (all)\n"
                       "End HostGroup\n",
                       1),
                  nullptr);
    }
    // resolveBatchNegHosts' result and text.
    std::pair<int, std::string> resolve(const char *list, int preference, char **memberText = nullptr) {
        // The text belongs to the caller. It starts as null, so a refused list shows up as
        // "<null>", and freeing null does nothing.
        char *out = nullptr;
        int rc = resolveBatchNegHosts(list, &out, preference, memberText, 0);
        std::string text = out ? out : "<null>";
        free(out);
        return {rc, text};
    }
};

TEST_F(HostLists, ExclusionsResolveIntoExplicitLists) {
    // The preference argument set to 1 lets words carry a '+' part. In "all+2 ~hostB" the +2
    // passes to each host that "all" expands to, giving hostA+2 and hostC+2.
    struct Case {
        const char *list;
        int preference;
        int rc;
        const char *text;
    } cases[] = {
        {"all ~hostA", 0, 1, "hostB hostC"},
        {"hostA hostB ~hostC", 0, 0, "hostA hostB"},
        {"gAB hostC ~gAB", 0, 2, "hostC"},
        {"all+2 ~hostB", 1, 1, "hostA+2 hostC+2"},
        {"hostA+ hostB", 1, 0, "hostA+ hostB"},
        {"hostA+x", 1, -2, "<null>"},
        {"~all", 0, -3, "<null>"},
        {"all ~gAll", 0, -3, "<null>"},
        {"hostA ~hostA", 0, -3, "<null>"},
        {"~", 0, -2, "<null>"},
        {"hostA! ~hostA", 0, -3, "<null>"},
        {"gEmpty hostB ~hostC", 0, 0, "gEmpty hostB"},
        {"all ~host[A-C]", 0, -4, "<null>"},  // letters in a bracket do not convert
        {"gAB ~hostB*", 0, 1, "hostA"},
    };
    // A result of 0 or more counts the hosts taken out: "gAB hostC ~gAB" loses hostA and hostB, so
    // it gives 2 and leaves hostC. A word that cannot be read, such as "hostA+x" or a bare '~',
    // gives -2, a list with no host left -3, and a pattern that does not convert -4. None of these
    // three yields a text.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.list);
        // The batch error is shared by the cases, so it is cleared to show that the -4 case sets
        // it itself.
        vqberrno = 0;
        auto [rc, text] = resolve(c.list, c.preference);
        EXPECT_EQ(rc, c.rc);
        EXPECT_EQ(text, c.text);
        if (rc == -4) {
            EXPECT_EQ(vqberrno, 249);
        }
    }
    // Without the hooks patterns exclude nothing, yet groups are expanded.
    setRegCompFunc(nullptr);
    EXPECT_EQ(resolve("gAB ~hostB*", 0), std::make_pair(0, std::string("hostA hostB")));
}

TEST_F(HostLists, UnknownExclusionLeavesTheMemberText) {
    char *memberText = strdup("all ~nosuch ");
    auto [rc, text] = resolve("all ~nosuch", 0, &memberText);
    // An unknown name takes no host out, so the result is 0 and the list stays usable; the batch
    // error alone tells the caller that a word was dropped. The word leaves the resolved text and
    // the member text alike.
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(text, "all");
    EXPECT_STREQ(memberText, "all ");
    EXPECT_EQ(vqberrno, 98);
    EXPECT_EQ(logged("resolveBatchNegHosts(): host/group name \"~nosuch\" is ignored."), 1);
    free(memberText);
}

TEST_F(HostLists, QueueHostLists) {
    struct Case {
        const char *list;
        const char *result;
        const char *message;
    } cases[] = {
        {"hostA+2 hostB+1 others", "hostA+2 hostB+1 others ", nullptr},
        {"hostA++12 hostB+", "hostA++12 hostB+ ", nullptr},
        {"hostA++2 hostB", "hostB ",
         "Host <hostA++2> is specified with bad host preference expression; ignored"},
        {"hostA+x hostB", "hostB ",
         "Host <hostA+x> is specified with bad host preference expression; ignored"},
        {"none hostA", "none", "host names <hostA > should not be specified together with \"none\", ignored"},
        {"others others hostA", "others hostA ",
         "More than one <others> or host group with <all> as its member specified; <others> is ignored"},
        {"others gAll hostA", "others hostA ",
         "More than one host group with <all> as its members or <others> specified; <gAll> is ignored"},
        {"hostA! gAB", "hostA! gAB ", nullptr},
        {"all! hostB", "hostB ", "\"all\" specified as first execution host; ignored."},
        {"nosuch hostB", "hostB ", "Unknown host, host group or host partition <nosuch>; ignored"},
    };
    // A refused word is dropped with one message while the rest of the list stands, and each word
    // kept is followed by a blank. "none" is different: it drops the other words and stands alone.
    // "others" and a group holding "all" count as the same thing, so whichever comes first is
    // kept.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.list);
        vqtest::syslogSent().clear();
        vqberrno = 0;
        int line = 7;
        // The member text can be rewritten through the pointer, so it is a heap copy that the
        // caller frees.
        char *memberText = strdup(c.list);
        char *out = parseGroups(c.list, "q", &line, " in section  Queue ending", IMPLICIT_QUEUE_HOSTS, 1,
                                &memberText);
        ASSERT_NE(out, nullptr);
        EXPECT_STREQ(out, c.result);
        if (c.message) {
            EXPECT_EQ(logged(c.message), 1);
            EXPECT_EQ(vqberrno, 98);
        }
        free(out);
        free(memberText);
    }
    // "others" leaves the member text; a word of 300 characters ends the call.
    int line = 1;
    char *memberText = strdup("hostA others ");
    char *out = parseGroups("hostA others", "q", &line, "", IMPLICIT_QUEUE_HOSTS, 1, &memberText);
    EXPECT_STREQ(memberText, "hostA ");
    free(out);
    free(memberText);
    std::string longWord(300, 'h');
    // Unlike an unknown name, which is dropped, an over-long word gives null for the whole list.
    // The member text may be passed as null when the caller keeps none.
    EXPECT_EQ(parseGroups(longWord.c_str(), "q", &line, "", IMPLICIT_QUEUE_HOSTS, 1, nullptr), nullptr);
    EXPECT_EQ(vqberrno, 23);
}

// A word already in the list, or in a group the list names, is refused
// wherever it comes, by the host name it names; the result keeps the order
// written, and the member text loses the first word naming the host.
TEST_F(HostLists, QueueHostListDuplicates) {
    // The message names the word as it was written, so HOSTA.site appears in it although the host
    // meant is hostA.
    const char *again = "Host/Host group <%s> is multiply defined; ignored";
    // The result keeps the first mention and the member text the last: "hostA hostB hostA" gives
    // "hostA hostB" and "hostB hostA". A host after its group is a duplicate, but a group after
    // one of its hosts is not. Neither "all" nor a group holding it makes a later host a
    // duplicate.
    struct Case {
        const char *list;
        int options;
        const char *result;
        const char *memberText;
        const char *refused;  // the word the duplicate message names, if any
        int times;            // how often it is named
        int error;            // the batch error left
    } cases[] = {
        {"hostA hostB hostA", 1, "hostA hostB ", "hostB hostA ", "hostA", 1, 98},
        {"hostA HOSTA.site hostB", 1, "hostA hostB ", "hostA hostB ", "HOSTA.site", 1, 98},
        {"gAB hostA hostC", 1, "gAB hostC ", "gAB hostC ", "hostA", 1, 98},
        {"hostB gAB", 1, "hostB gAB ", "hostB gAB ", nullptr, 0, 0},
        {"gAB gAB", 1, "gAB ", "gAB ", "gAB", 1, 98},
        {"gAll hostA hostA", 1, "gAll hostA ", "gAll hostA ", "hostA", 1, 98},
        {"all hostA", 1, "all hostA ", "all hostA ", nullptr, 0, 0},
        {"allremote hostA allremote", 1, "allremote hostA ", "hostA allremote ", "allremote", 1, 98},
        {"hostA+2 hostA", 1, "hostA+2 ", "hostA ", "hostA", 1, 98},
        {"others hostA hostA", 1, "others hostA ", "hostA ", "hostA", 1, 98},
        {"hostC nosuch hostC gAB hostA", 1, "hostC gAB ", "hostC gAB ", "hostA", 1, 98},
        {"hostA hostA hostB hostA+1 hostA", 1, "hostA hostB ", "hostB hostA ", "hostA", 2, 98},
        {"hostB nosuch ~nosuch", 1, "hostB ", "hostB ", nullptr, 0, 98},
        // With exclusions kept, a '~' word is no duplicate of its host.
        {"~hostA hostA gAB", 8, "~hostA hostA gAB ", "~hostA hostA gAB ", nullptr, 0, 0},
        {"hostA ~hostA hostA", 8, "hostA ~hostA ", "~hostA hostA ", "hostA", 1, 98},
        {"gAB ~hostB hostB", 8, "gAB ~hostB ", "gAB hostB ", "hostB", 1, 98},
    };
    int line = 100;
    // The case with five words refuses three. The second and the last hostA use the message
    // counted here, hence 2, while hostA+1 is logged under another text. The member text loses the
    // first word naming hostA three times, which leaves "hostB hostA".
    for (const Case &c : cases) {
        SCOPED_TRACE(c.list);
        vqtest::syslogSent().clear();
        vqberrno = 0;
        line++;  // each case logs under its own line
        char *memberText = strdup(c.list);
        char *out = parseGroups(c.list, "q", &line, "", IMPLICIT_QUEUE_HOSTS, c.options, &memberText);
        EXPECT_STREQ(out ? out : "<null>", c.result);
        EXPECT_STREQ(memberText ? memberText : "<null>", c.memberText);
        char message[200];
        // A null must not reach %s, so a case without a refusal formats an empty word. That text
        // is then not used: the bare phrase is looked for instead and has to be found 0 times.
        snprintf(message, sizeof message, again, c.refused ? c.refused : "");
        EXPECT_EQ(logged(c.refused ? message : "is multiply defined"), c.times);
        EXPECT_EQ(vqberrno, c.error);
        free(out);
        free(memberText);
    }
    // A host named again with a preference is refused as a host name.
    vqtest::syslogSent().clear();
    char *memberText = strdup("hostA hostA+1");
    char *out = parseGroups("hostA hostA+1", "q", &line, "", IMPLICIT_QUEUE_HOSTS, 1, &memberText);
    EXPECT_STREQ(out, "hostA ");
    EXPECT_STREQ(memberText, "hostA+1 ");
    EXPECT_EQ(logged("Host name <hostA> is multiply defined; ignored"), 1);
    free(out);
    free(memberText);
}

// A partition whose exclusion pattern does not convert is refused with the
// file and line; the rest of the file is read.
TEST_F(HostLists, BadExclusionPatternRefusesOnlyItsPartition) {
    hostConf *hc = read(
        "Begin Host\nHOST_NAME\nhostA\nhostB\nhostC\nEnd Host\n"
        "Begin HostGroup\nGROUP_NAME GROUP_MEMBER\ngAB (hostA hostB)\nEnd HostGroup\n"
        "Begin HostPartition\nHPART_NAME = p1\nHOSTS = all ~host[01-10]\nEnd HostPartition\n"
        "Begin HostPartition\nHPART_NAME = p2\nHOSTS = hostC\nEnd HostPartition\n",
        1);
    ASSERT_NE(hc, nullptr);
    // The hosts and the group read before the bad partition, and the partition after it, must all
    // be there.
    EXPECT_EQ(hc->numHosts, 3);
    EXPECT_NE(group(hc, "gAB"), nullptr);
    ASSERT_EQ(hc->numHparts, 1);
    EXPECT_STREQ(hc->hparts[0].hostPart, "p2");
    EXPECT_EQ(logged("do_hPartition: File " + dir_.file("vqb.hosts") +
                     " at line 14: Invalid regular expression <all ~host[01-10]>; ignoring line"),
              1);
    // The failed conversion also gives no text, and must not be taken for a lack of memory.
    EXPECT_EQ(logged("malloc() failed"), 0);
}

// A word longer than the word reader's room is never split into two words:
// its HostGroup row is refused with the file and line, the others are read.
TEST_F(HostLists, OverLongWordsRefuseTheirHostGroupRowWhole) {
    // Behind the 4095 characters stand "hostB", a real host, and "root". A word cut at that point
    // would add one of them to a group.
    const std::string longWord(4095, 'x');
    const std::string rows = "g1 (hostA " + longWord + "hostB) ()\n" +  // line 8
                             "g2 (hostA) (" + longWord + "root)\n" +    // line 9
                             "g3 (hostA) ()\n";
    hostConf *hc = read(
        "Begin Host\nHOST_NAME\nhostA\nhostB\nEnd Host\n"
        "Begin HostGroup\nGROUP_NAME GROUP_MEMBER GROUP_ADMIN\n" +
            rows + "End HostGroup\n",
        1);
    ASSERT_NE(hc, nullptr);
    EXPECT_EQ(group(hc, "g1"), nullptr);
    EXPECT_EQ(group(hc, "g2"), nullptr);
    ASSERT_NE(group(hc, "g3"), nullptr);
    for (int line : {8, 9})
        EXPECT_EQ(logged("File " + dir_.file("vqb.hosts") + " at line " + std::to_string(line) +
                         ": Values do not match keys in hostgroup section; ignoring line"),
                  1)
            << line;
}

TEST_F(HostLists, HostPartitions) {
    const std::string f = dir_.file("vqb.hosts");
    // The longest name allowed has 59 characters; 60 is the first length refused.
    std::string name59(59, 'p'), name60(60, 'q');
    hostConf *hc = read(
        "Begin Host\nHOST_NAME\nhostA\nhostB\nhostC\nEnd Host\n"
        "Begin HostGroup\nGROUP_NAME GROUP_MEMBER\ngAB (hostA hostB)\nEnd HostGroup\n"
        "Begin HostPartition\nHPART_NAME = " +
            name59 +
            "\nHOSTS = gAB\nUSER_SHARES = [root, 3] [default, 1]\nEnd HostPartition\n"
            "Begin HostPartition\nHPART_NAME = " +
            name60 +
            "\nEnd HostPartition\n"
            "Begin HostPartition\nHPART_NAME HOSTS\np2 hostC\nEnd HostPartition\n"
            "Begin HostPartition\nHPART_NAME = p5\nHOSTS = hostC\nUSER_SHARES = root, 1\nEnd HostPartition\n"
            "Begin HostPartition\nHPART_NAME = ALL\nHOSTS = all ~hostA ~hostB\nEnd HostPartition\n"
            "Begin HostPartition\nHPART_NAME = p3\nHOSTS = hostA hostC\nEnd HostPartition\n"
            "Begin HostPartition\nHPART_NAME = p4\nHOSTS = all\nEnd HostPartition\n"
            "Begin HostPartition\nHPART_NAME = all\nEnd HostPartition\n",
        1);
    ASSERT_NE(hc, nullptr);
    // A refused partition must not claim its hosts: p2 and p5 both name hostC, yet ALL still gets
    // it.
    ASSERT_EQ(hc->numHparts, 2);
    EXPECT_STREQ(hc->hparts[0].hostPart, name59.c_str());
    // Without exclusions the group name is kept as written; the list of ALL, which has exclusions,
    // is stored as the hosts that remain.
    EXPECT_STREQ(hc->hparts[0].hostList, "gAB");
    ASSERT_EQ(hc->hparts[0].numUsers, 2);
    EXPECT_STREQ(hc->hparts[0].users[0].user, "root");
    EXPECT_EQ(hc->hparts[0].users[0].shares, 3);
    EXPECT_STREQ(hc->hparts[1].hostPart, "ALL");  // reserved words are case-sensitive
    EXPECT_STREQ(hc->hparts[1].hostList, "hostC");
    EXPECT_STREQ(hc->hparts[1].configuredHosts, "all ~hostA ~hostB ");  // kept in the joined form
    // A partition without USER_SHARES gets a single share for "default".
    ASSERT_EQ(hc->hparts[1].numUsers, 1);
    EXPECT_STREQ(hc->hparts[1].users[0].user, "default");
    EXPECT_EQ(hc->hparts[1].users[0].shares, 1);
    for (const std::string &m : std::vector<std::string>{
             "Host partition name <" + name60 + "> too long; ignoring section",
             "do_hPartition: File " + f +
                 " at line 20: Vertical format not supported; use horizontal format; section ignored",
             "Host /Host group <hostA> is defined in more than one host partition; ignoring second "
             "definition",
             "Hosts are repeatedly used; ignoring section",
             "USER_SHARES syntax not valid. <root, 1> in USER_SHARES has missing or mismatched square "
             "brackets",
             "Host partition name <all> conflicts whith reserved word <all/default/others>; ignoring section",
         })
        EXPECT_EQ(logged(m), 1) << m;
}

}  // namespace

namespace {

TEST_F(HostLists, PatternMembersOfHostGroups) {
    char *include = nullptr, *exclude = nullptr;
    // Each pattern becomes an anchored expression, and '|' joins them. The bracket gives one
    // alternative for each number, ending at the end of the name or at a dot, so node1 matches
    // node1.site but not node10. A word with '~' goes to the other expression without its '~', and
    // "plain" is no pattern and is left out.
    ASSERT_EQ(handleRegMember("hostA* ~hostA1* plain node[1,3]", &include, &exclude), 0);
    EXPECT_STREQ(include, "^hostA.*|^node1($|[.].*)|^node3($|[.].*)");
    EXPECT_STREQ(exclude, "^hostA1.*");
    free(include);
    free(exclude);
    // Words without patterns succeed with both results set to null, so the pointers freed just
    // above are not left standing.
    ASSERT_EQ(handleRegMember("hostA hostB", &include, &exclude), 0);
    EXPECT_EQ(include, nullptr);
    EXPECT_EQ(exclude, nullptr);
    EXPECT_EQ(handleRegMember(nullptr, &include, &exclude), -1);

    // In a file: a group of patterns is kept with its expressions, a pattern
    // that does not compile refuses the line.
    hostConf *hc = read(
        "Begin Host\nHOST_NAME\nhostA\nhostB\nhostC\nEnd Host\n"
        "Begin HostGroup\nGROUP_NAME GROUP_MEMBER\ng1 (host* ~hostB)\ng2 (h[01-10])\nEnd HostGroup\n",
        1);
    ASSERT_NE(hc, nullptr);
    ASSERT_NE(group(hc, "g1"), nullptr);
    EXPECT_STREQ(group(hc, "g1")->includePattern, "^host.*");
    EXPECT_EQ(group(hc, "g1")->excludePattern, nullptr);  // "~hostB" is no pattern
    EXPECT_EQ(group(hc, "g2"), nullptr);
    EXPECT_EQ(logged("Invalid regular expression <h[01-10]>; ignoring line"), 1);
}

TEST_F(HostLists, ComputeUnitMemberText) {
    groupInfoEnt cu{};
    // The text is an array and not a literal, so the call may write to it. hostD and nosuch are
    // unknown, h* is a pattern and the last hostA is a repeat; these four are dropped, and known
    // exclusions keep their '~'.
    char text[] = "hostA ~hostB ~gAB ~hostD ~nosuch h* hostA";
    buildCuMemberText(&cu, text);
    EXPECT_STREQ(cu.memberText, "hostA ~hostB ~gAB ");
    free(cu.memberText);
}

}  // namespace
