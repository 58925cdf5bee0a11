// The consumer-tree policy file: the versioned and 1.0 formats, every
// validation message (compared exactly), the hybrid reconciliation, format
// selection, the number readers, the parser message log, the administrator
// list, and documents that try to pull in entities or files.
#include <gtest/gtest.h>

#include <libxml/parser.h>

#include <cstring>
#include <sys/stat.h>
#include <string>
#include <vector>

#include "grid/svcctl/tree_policy_file.h"
#include "tests/grid/svcctl/grid_log_capture.h"
#include "tests/support/test_support.h"

namespace {

// Puts the trees into a versioned document. An empty version still writes a Version element, which
// is a different case from having none. The declaration at the front has a fixed text that the
// entity test strips by its length, so the two must change together.
std::string versioned(const std::string &trees, const std::string &version = "2.0") {
    return "<?xml version=\"1.0\"?>\n<DistributionPolicyConfiguration><Version>" + version + "</Version>" + trees +
           "</DistributionPolicyConfiguration>";
}

// Wraps the body in one named tree; the name is also the first part of the paths and appears in
// the expected messages.
std::string oneTree(const std::string &body, const std::string &name = "T") {
    return versioned("<DistributionTree DistributionTreeName=\"" + name + "\">" + body + "</DistributionTree>");
}

// The lines of the readers, without the node listings and index lines.
std::vector<std::string> readerLines(const gridtest::GridLogCapture &log) {
    // The order is kept, so a comparison with the result checks the sequence of messages as well
    // as their texts. Node listings and index lines are dropped because they appear for sound
    // trees too.
    std::vector<std::string> out;
    for (const auto &l : log.lines())
        if (l.find("pnode()") == std::string::npos && l.find(" in table") == std::string::npos) out.push_back(l);
    return out;
}

// Returns the policy at index i in list order, counted from zero, by taking i + 1 steps. The
// result is not checked here, so a test confirms the number of policies before it uses one.
consumer_weight *policy(consumer_treenode *n, int i = 0) {
    link_t *cur;
    traverseInit(n->policies, &cur);
    void *p = nullptr;
    for (int k = 0; k <= i; k++) p = traverseLink(&cur);
    return static_cast<consumer_weight *>(p);
}

// Frees a chain of trees. The next pointer is read before tree_rm, since the tree that holds it is
// gone afterwards. A null chain is accepted.
void freeAll(consumer_tree *t) {
    while (t != nullptr) {
        consumer_tree *next = t->next;
        tree_rm(t);
        t = next;
    }
}

// Sets two process-wide settings that the policy reader consults, for the life of the object. It
// has to exist before the read, and two of them must not overlap, since the end of one resets the
// values for both.
struct Settings {
    int maxPref = 0, borrowOnly = 0;
    Settings(int m, int b) {
        maxPreferenceLevel = m;
        enableBorrowOnlyConsumer = b;
    }
    // The reset also runs when a failed ASSERT leaves the test early, so later tests start from
    // zero. It writes zeros and does not restore earlier values.
    ~Settings() {
        maxPreferenceLevel = 0;
        enableBorrowOnlyConsumer = 0;
    }
};

}  // namespace

// Reads a complete document with two trees and follows each element to the field it ends in. Where
// an element is repeated, the checks fix which one counts, and that differs from element to
// element.
TEST(TreePolicyFileTest, VersionedTreesWithTheirPolicies) {
    gridtest::GridLogCapture log;
    // A maximum of 9 lets the PreferenceLevel of 4 through; with the default of 0 it would be
    // reset.
    Settings s(9, 0);
    std::string xml = versioned(
        "<DistributionTree DistributionTreeName=\"T\">"
        "<ResourceGroupName>rg1</ResourceGroupName><ResourceGroupName>rg2</ResourceGroupName>"
        "<PolicyParameter ParameterName=\"distributeby\">exclusive</PolicyParameter>"
        "<Consumer ConsumerName=\"/T/dept\"><PreferenceLevel>4</PreferenceLevel>"
        " <Consumer ConsumerName=\"/T/dept/team\">"
        "  <DistributionPolicies startDay=\"1\" startTime=\"8:30\" endDay=\"5\" endTime=\"17:00\">"
        "   <Priority>0x10</Priority><OwnershipPolicy><Ownership>3</Ownership><Ownership>4</Ownership></OwnershipPolicy>"
        "   <SharingPolicy><Shares>10</Shares><ShareLimit>20</ShareLimit></SharingPolicy>"
        "   <LendingPolicy><LendingLimit>6</LendingLimit><LendTo><ConsumerID>a</ConsumerID><ConsumerID>b</ConsumerID>"
        "     <LendingLimit>2</LendingLimit></LendTo><LendTo><ConsumerID>c</ConsumerID></LendTo></LendingPolicy>"
        "   <BorrowingPolicy><BorrowLimit>8</BorrowLimit><BorrowFrom><ConsumerID>x</ConsumerID>"
        "     <ConsumerID>y</ConsumerID></BorrowFrom><BorrowFrom><ConsumerID>z</ConsumerID></BorrowFrom></BorrowingPolicy>"
        "  </DistributionPolicies>"
        "  <DistributionPolicies><Priority>1</Priority></DistributionPolicies>"
        " </Consumer>"
        "</Consumer></DistributionTree>"
        "<DistributionTree DistributionTreeName=\"U\"><Consumer ConsumerName=\"team\"/></DistributionTree>");
    // The first 1 says that the string is the document itself and not a path; the second says that
    // shares are adjusted to the workload.
    consumer_tree *t = xml_makepolicytrees(xml.c_str(), nullptr, 1, 1);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->next, nullptr);
    EXPECT_STREQ(t->next->name, "U");
    EXPECT_EQ(t->next->next, nullptr);
    EXPECT_STREQ(t->version, "2.0");
    // The flag comes from the last argument of the call, not from the document.
    EXPECT_EQ(t->flags, TREE_F_ADJUST);
    // "exclusive" is stored as 2. The parameter name is matched without regard to case, since the
    // document writes it in small letters.
    EXPECT_EQ(t->distributeBy, 2);
    // Only the first resource group is taken; rg2 leaves no entry.
    ASSERT_EQ(t->resgroups->count, 1);
    EXPECT_STREQ(static_cast<char *>(visitLink(t->resgroups)), "rg1");
    // The root starts with a share of 1 in its own weight, whereas a consumer such as team starts
    // with 0. Configured shares go into the policies and not into this weight.
    EXPECT_EQ(static_cast<consumer_weight *>(t->root->weight)->baskets[BASKET_SHARE].share, 1);
    EXPECT_EQ(t->root->policies->count, 0);

    // One node answers to three keys: its bare name, its path with the tree's name and its path
    // without it.
    consumer_treenode *team = tree_gimmenode(t, "team");
    ASSERT_NE(team, nullptr);
    EXPECT_EQ(tree_gimmenode(t, "/T/dept/team"), team);
    EXPECT_EQ(tree_gimmenode(t, "/dept/team"), team);
    EXPECT_EQ(tree_gimmenode(t, "dept")->preferenceLevel, 4);
    EXPECT_EQ(static_cast<consumer_weight *>(team->weight)->baskets[BASKET_SHARE].share, 0);
    ASSERT_EQ(team->policies->count, 2);
    consumer_weight *p = policy(team);
    // The prefix 0x makes the number hexadecimal, so "0x10" is 16.
    EXPECT_EQ(p->priority, 16);
    ASSERT_NE(p->when, nullptr);
    EXPECT_EQ(p->when->startDay, 1);
    EXPECT_EQ(p->when->startHour, 8);
    EXPECT_EQ(p->when->startMin, 30);
    EXPECT_EQ(p->when->endDay, 5);
    EXPECT_EQ(p->when->endHour, 17);
    // Of two Ownership elements the last counts, so 4 replaces 3. For resource groups it was the
    // first.
    EXPECT_EQ(p->baskets[BASKET_OWN].configured, 4);
    EXPECT_EQ(p->baskets[BASKET_SHARE].share, 10);
    // The field configured does not hold a number of slots here, as it does in the ownership
    // basket. It tells what kind of value share is: a ratio, owned slots or borrow-only.
    EXPECT_EQ(p->baskets[BASKET_SHARE].configured, SHARE_KIND_RATIO);
    EXPECT_EQ(p->baskets[BASKET_SHARE].shareLimit, 20);
    EXPECT_EQ(p->baskets[BASKET_LEND].lendingLimit, 6);
    ASSERT_EQ(p->lendTo->count, 2);
    auto *lend = static_cast<weight_basket *>(visitLink(p->lendTo));
    // Each LendTo makes one basket with one borrower. The last ConsumerID in it wins, so the first
    // basket names b and not a, with the limit 2 beside it.
    EXPECT_STREQ(lend->name, "b");
    EXPECT_EQ(lend->lendLimit, 2);
    EXPECT_EQ(p->baskets[BASKET_BORROW].borrowLimit, 8);
    std::string borrow;
    link_t *cur;
    traverseInit(p->borrowFrom, &cur);
    while (void *b = traverseLink(&cur)) borrow += static_cast<char *>(b);
    // BorrowFrom works the other way round: the first ConsumerID of each element is kept. From x,
    // y and z that leaves x and z, in document order.
    EXPECT_EQ(borrow, "xz");
    consumer_weight *p2 = policy(team, 1);
    // A policy without time attributes has no window at all, so a reader of the record must test
    // the pointer before using it.
    EXPECT_EQ(p2->when, nullptr);
    EXPECT_EQ(p2->baskets[BASKET_SHARE].shareLimit, TREE_NO_LIMIT);  // no SharingPolicy
    EXPECT_EQ(p2->baskets[BASKET_LEND].lendingLimit, TREE_NO_LIMIT);
    // The same name in two trees is accepted.
    EXPECT_NE(tree_gimmenode(t->next, "team"), nullptr);
    EXPECT_TRUE(log.has(6, "eattree(): Policy Parameter DistributeBy is configured as Exclusive in DistributionTree T"));
    // The listing names every node once: T, dept and team in the first tree, U and team in the
    // second.
    EXPECT_EQ(log.with("pnode(): node ").size(), 5u);
    freeAll(t);
}

// Each case is one tree T whose contents are partly refused. The read must still succeed, report
// exactly the listed lines in order and leave the tree in the state the check describes.
TEST(TreePolicyFileTest, ValidationMessages) {
    struct Case {
        const char *what;
        // maxPref is the highest PreferenceLevel allowed: with 0, a level of 5 is reported and set
        // to 0. borrowOnly turns on the borrow-only kind of share. adjust is handed to the read as
        // its last argument.
        int maxPref, borrowOnly, adjust;
        std::string body;
        // A bad number usually gives two lines, because xmlatoi_ reports the text first and
        // returns -1, and the element's own reader then reports that -1. This is why a BorrowLimit
        // of -3 appears as -1. A LendTo adds a third line, from the lending policy around it.
        std::vector<std::string> lines;
        std::function<void(consumer_tree *)> check;
    };
    auto node = [](consumer_tree *t, const char *key) { return tree_gimmenode(t, key); };
    // A fault costs the smallest unit around it. A bad PreferenceLevel is reset to 0, a bad number
    // drops its policy and a refused name drops the consumer with all below it.
    const Case cases[] = {
        {"reserved and nameless", 0, 0, 0,
         "<Consumer ConsumerName=\"top/sub/LOST_AND_FOUND\"><Consumer ConsumerName=\"in\"/></Consumer>"
         "<Consumer><Consumer ConsumerName=\"lost\"/></Consumer><Consumer ConsumerName=\"x/y\"/>",
         {"4 eatconsumerpolicy(): cannot create child consumer of node T with name LOST_AND_FOUND, this name is a "
          "keyword reserved for internal system use, create a consumer with a different name.",
          "7 eatconsumerpolicy(): A child consumer of node T does not have a name."},
         [&](consumer_tree *t) {
             // The children of a reserved or nameless consumer are skipped along with it and are
             // not moved up to the parent.
             EXPECT_EQ(node(t, "in"), nullptr);
             EXPECT_EQ(node(t, "lost"), nullptr);
             // Only the last part of a ConsumerName is used, so "x/y" becomes y directly below the
             // root and no node x is made.
             EXPECT_STREQ(node(t, "/T/y")->name, "y");
         }},
        {"preference levels", 0, 0, 0,
         "<Consumer ConsumerName=\"x\"><PreferenceLevel>5</PreferenceLevel></Consumer>"
         "<Consumer ConsumerName=\"y\"><PreferenceLevel>abc</PreferenceLevel></Consumer>"
         "<Consumer ConsumerName=\"z\"><PreferenceLevel>0</PreferenceLevel></Consumer>",
         {"3 eatconsumerpolicy(): Node x has bad PreferenceLevel configuration (5), set it to (0).",
          "3 xmlatoi_: the content is not a integer",
          "3 eatconsumerpolicy(): Node y has bad PreferenceLevel configuration (-1), set it to (0)."},
         [&](consumer_tree *t) { EXPECT_EQ(node(t, "x")->preferenceLevel, 0); }},
        {"shares beside hybrid owned slots", 0, 0, 1,
         "<Consumer ConsumerName=\"x\"><DistributionPolicies><SharingPolicy><Shares>10</Shares><Ownership>2</Ownership>"
         "</SharingPolicy></DistributionPolicies><DistributionPolicies><SharingPolicy><Ownership>2</Ownership>"
         "<Shares>10</Shares></SharingPolicy></DistributionPolicies><DistributionPolicies><SharingPolicy>"
         "<ShareLimit>7</ShareLimit></SharingPolicy></DistributionPolicies></Consumer>",
         {"4 eatshare(): cannot define both share ratio and hybrid owned slots",
          "4 eatshare(): cannot define both share ratio and hybrid owned slots"},
         [&](consumer_tree *t) {
             // Shares and owned slots exclude each other in either order, so the first two
             // policies are dropped with one message each and the third remains.
             ASSERT_EQ(node(t, "x")->policies->count, 1);
             // The remaining policy has a ShareLimit of 7 but no Shares, and its limit ends as 0.
             EXPECT_EQ(policy(node(t, "x"))->baskets[BASKET_SHARE].shareLimit, 0);
         }},
        {"bad numbers", 0, 0, 0,
         "<Consumer ConsumerName=\"x\"><DistributionPolicies><Priority>-1</Priority></DistributionPolicies>"
         "<DistributionPolicies><OwnershipPolicy><Ownership></Ownership></OwnershipPolicy></DistributionPolicies>"
         "<DistributionPolicies><SharingPolicy><Reserve>x</Reserve></SharingPolicy></DistributionPolicies>"
         "<DistributionPolicies><BorrowingPolicy><BorrowFrom><ConsumerID>a</ConsumerID></BorrowFrom>"
         "<BorrowLimit>-3</BorrowLimit></BorrowingPolicy></DistributionPolicies>"
         "<DistributionPolicies><LendingPolicy><LendTo><ConsumerID>a</ConsumerID><LendingLimit>-2</LendingLimit>"
         "</LendTo></LendingPolicy></DistributionPolicies></Consumer>",
         {"3 xmlatoi_: the content is not a integer", "7 eatpolicy(): Node x has bad priority configuration.",
          "3 xmlatoi_: no content  ...", "7 eatown(): Bad Ownership value -1",
          "3 xmlatoi_: the content is not a integer", "7 eatshare(): Bad Reserve value -1",
          "3 xmlatoi_: the content is not a integer", "7 eatborrow(): Bad BorrowLimit value -1",
          "3 xmlatoi_: the content is not a integer",
          "7 eatlendbasket(): Bad lend limit -1 defined in LendTo configuration", "7 eatlend(): Bad LendTo configuration"},
         [&](consumer_tree *t) { EXPECT_EQ(node(t, "x")->policies->count, 0); }},
        {"lend to nobody", 0, 0, 0,
         "<Consumer ConsumerName=\"x\"><DistributionPolicies><LendingPolicy><LendTo><LendingLimit>3</LendingLimit>"
         "</LendTo></LendingPolicy></DistributionPolicies></Consumer>",
         {"7 eatlendbasket(): No borrower defined in LendTo configuration", "7 eatlend(): Bad LendTo configuration"},
         [&](consumer_tree *t) {
             // A LendTo with a limit but no ConsumerID drops the policy, not the consumer.
             EXPECT_NE(node(t, "x"), nullptr);
             EXPECT_EQ(node(t, "x")->policies->count, 0);
         }},
        {"time windows", 0, 0, 0,
         "<Consumer ConsumerName=\"x\"><DistributionPolicies startTime=\"0800\" endTime=\"9:00\"/>"
         "<DistributionPolicies startDay=\"1\" startTime=\"8:00\" endTime=\"9:00\"/>"
         "<DistributionPolicies startDay=\"\" startTime=\"8:00\" endDay=\"\" endTime=\"9:00\"/></Consumer>",
         {"7 eatpolicy(): Node x has bad time-based policy configuration.",
          "7 windok(): invalid start/end day configuration.",
          "7 mkwindoz_(): failed because of invalid window definition.",
          "7 eatpolicy(): Unable to create time window for node x. Either the definition is invalid or the system does "
          "not have enough memory."},
         [&](consumer_tree *t) {
             // "0800" lacks the colon, and the second window has a start day without an end day,
             // so both policies are refused. The third gives both days as empty texts, which
             // counts as no days.
             ASSERT_EQ(node(t, "x")->policies->count, 1);
             // A start day of -1 marks a window that is not bound to days.
             EXPECT_EQ(policy(node(t, "x"))->when->startDay, -1);
         }},
        {"hybrid without workload adjustment", 0, 0, 0,
         "<PolicyParameter ParameterName=\"EnableHybrid\">y</PolicyParameter>"
         "<Consumer ConsumerName=\"x\"><DistributionPolicies><SharingPolicy><Shares>5</Shares><Reserve>2</Reserve>"
         "</SharingPolicy></DistributionPolicies></Consumer>",
         {"4 eattree(): cannot define hybrid for all nodes in tree T, RUK_ADJUST_SHARE_TO_WORKLOAD is not configured in "
          "ruk.conf, the configuration is ignored.",
          "6 eattree(): Policy Parameter EnableHybrid is configured as y in DistributionTree T"},
         [&](consumer_tree *t) {
             // The tree keeps its hybrid flag even though the message calls the configuration
             // ignored. Without the adjustment flag, what suffers is the sharing data of the
             // nodes.
             EXPECT_EQ(t->flags, TREE_F_HYBRID);
             weight_basket &b = policy(node(t, "x"))->baskets[BASKET_SHARE];
             // The 5 shares, the reserve of 2 and the kind must all be back at zero, so their sum
             // is checked at once.
             EXPECT_EQ(b.share + b.reserveConf + b.configured, 0);
         }},
        {"hybrid with workload adjustment", 0, 0, 1,
         "<PolicyParameter ParameterName=\"EnableHybrid\">Y</PolicyParameter>"
         "<Consumer ConsumerName=\"x\"><DistributionPolicies><SharingPolicy><Shares>5</Shares>"
         "</SharingPolicy></DistributionPolicies></Consumer><Consumer ConsumerName=\"o\"><DistributionPolicies>"
         "<SharingPolicy><Ownership>3</Ownership></SharingPolicy></DistributionPolicies></Consumer>",
         {"6 eattree(): Policy Parameter EnableHybrid is configured as Y in DistributionTree T",
          "6 validateHybrid: cannot define share ratio for node x in tree T, the policy is hybrid, the configuration "
          "is ignored."},
         [&](consumer_tree *t) {
             // The tree is hybrid and workload adjustment is on, so owned slots are valid and the
             // ratio of 5 is cleared. The policy itself stays.
             EXPECT_EQ(policy(node(t, "x"))->baskets[BASKET_SHARE].share, 0);
             // Owned slots are kept in the same field as ratio shares. The 3 means slots only
             // because the kind says so, and code that reads share must look at configured too.
             EXPECT_EQ(policy(node(t, "o"))->baskets[BASKET_SHARE].share, 3);
             EXPECT_EQ(policy(node(t, "o"))->baskets[BASKET_SHARE].configured, SHARE_KIND_OWNED);
         }},
        {"hybrid slots in a share-ratio tree", 0, 1, 0,
         "<PolicyParameter ParameterName=\"EnableHybrid\">no</PolicyParameter>"
         "<Consumer ConsumerName=\"o\"><DistributionPolicies><SharingPolicy><Ownership>3</Ownership>"
         "<Reserve>1</Reserve></SharingPolicy></DistributionPolicies></Consumer><Consumer ConsumerName=\"b\">"
         "<DistributionPolicies><SharingPolicy><Shares>4</Shares></SharingPolicy></DistributionPolicies></Consumer>",
         {"6 eattree(): Policy Parameter EnableHybrid is configured as no in DistributionTree T",
          "6 validateHybrid: cannot define hybrid owned slots for node o in tree T, the policy is share ratio, the "
          "configuration is ignored.",
          "6 validateHybrid: cannot define reserve for for node o in tree T, the policy is share ratio, the "
          "configuration is ignored."},
         [&](consumer_tree *t) {
             weight_basket &o = policy(node(t, "o"))->baskets[BASKET_SHARE];
             // This is the opposite case: a tree that is not hybrid clears the 3 owned slots and
             // turns the kind back to a ratio.
             EXPECT_EQ(o.share, 0);
             EXPECT_EQ(o.configured, SHARE_KIND_RATIO);
             // With borrow-only enabled, a consumer that has shares and no owned slots gets this
             // kind. The same configuration gives SHARE_KIND_RATIO in the first test, where the
             // setting is off.
             EXPECT_EQ(policy(node(t, "b"))->baskets[BASKET_SHARE].configured, SHARE_KIND_BORROWONLY);
         }},
    };
    for (const auto &c : cases) {
        gridtest::GridLogCapture log;
        // Made inside the loop, so each case ends with both settings at zero before the next one
        // sets its own.
        Settings s(c.maxPref, c.borrowOnly);
        consumer_tree *t = xml_makepolicytrees(oneTree(c.body).c_str(), nullptr, 1, c.adjust);
        // A null tree would mean that a local fault had failed the whole read.
        ASSERT_NE(t, nullptr) << c.what;
        EXPECT_EQ(readerLines(log), c.lines) << c.what;
        // The check looks into the nodes, so it has to run before the tree is freed.
        c.check(t);
        freeAll(t);
    }
}

// These faults give null for the whole document, not a shortened list of trees. An empty list of
// lines is a claim too: the reader itself must log nothing. Parser errors do not count there,
// since they go to the caller's list.
TEST(TreePolicyFileTest, WholeReadFailures) {
    struct {
        const char *what;
        std::string xml;
        std::vector<std::string> lines;
    } cases[] = {
        {"duplicate consumer", oneTree("<Consumer ConsumerName=\"a\"><Consumer ConsumerName=\"team\"/></Consumer>"
                                       "<Consumer ConsumerName=\"b\"><Consumer ConsumerName=\"team\"/></Consumer>"),
         {"3 makepaths(): duplicated consumer name team",
          "3 xml_makepolicytrees(): failed to make path/name hashes for tree T"}},
        {"unexpected root", "<Other><Version>2</Version></Other>",
         {"7 xml_makepolicytrees(): Unexpected root element in ConsumerTrees.xml"}},
        {"no tree name", versioned("<DistributionTree><Consumer ConsumerName=\"a\"/></DistributionTree>"), {}},
        {"no tree", versioned("<Other/>"), {}},
        {"1.0 without version", "<DistributionPolicyConfiguration><DistributionTree DistributionTreeName=\"T\"/>"
                                "</DistributionPolicyConfiguration>",
         {"7 xml_makepolicytrees(): No version info found in ConsumerTrees.xml. Treat it as RUK 1.0 configuration."}},
        {"1.0 tree without name", "<ConsumerTreeConfiguration><Version>1.0</Version><ConsumerTree/>"
                                  "</ConsumerTreeConfiguration>",
         {}},
        {"not XML", "<DistributionPolicyConfiguration><Version>", {}},
        {"empty", "", {}},
    };
    for (const auto &c : cases) {
        gridtest::GridLogCapture log;
        list_t *plog = listmake("parser");
        // The version decides the format before the trees are read. A
        // DistributionPolicyConfiguration without a Version is taken as 1.0, where its
        // DistributionTree is not a tree element, so no tree is found and the result is null.
        EXPECT_EQ(xml_makepolicytrees(c.xml.c_str(), plog, 1, 0), nullptr) << c.what;
        EXPECT_EQ(readerLines(log), c.lines) << c.what;
        free_xml_parser_error_log(plog);
    }
}

TEST(TreePolicyFileTest, VersionsAndTheOlderFormat) {
    gridtest::GridLogCapture log;
    // An empty Version element counts as a version: the new format is read and the text is kept as
    // "". Only a missing element selects 1.0.
    std::string empty = versioned("<DistributionTree DistributionTreeName=\"T\"/>", "");
    consumer_tree *t = xml_makepolicytrees(empty.c_str(), nullptr, 1, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->version, "");
    freeAll(t);

    std::string old =
        "<ConsumerTreeConfiguration><Version>1.0</Version>"
        "<ConsumerTree treeName=\"T\"><Consumer ConsumerID=\"/T/a\">"
        " <ConsumerPolicy startTime=\"9:00\" endTime=\"10:00\"><shares>3</shares><ownership>2</ownership></ConsumerPolicy>"
        " <Consumer ConsumerID=\"/T/a/b\"/><ConsumerPolicy><shares>7</shares></ConsumerPolicy>"
        " <Consumer ConsumerID=\"/T/a/c\"/></Consumer><Consumer/><Consumer ConsumerID=\"LOST_AND_FOUND\">"
        " <ConsumerPolicy><shares>-1</shares></ConsumerPolicy></Consumer></ConsumerTree>"
        "<ConsumerTree treeName=\"U\"/></ConsumerTreeConfiguration>";
    // Drops the lines of the first read, so the message checked below can only come from the 1.0
    // document.
    log.clear();
    t = xml_makepolicytrees(old.c_str(), nullptr, 1, 1);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->version, "1.0");
    // The 1.0 reader sets no flags, although workload adjustment was asked for in the call.
    EXPECT_EQ(t->flags, 0u);
    consumer_treenode *a = tree_gimmenode(t, "a");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->policies->count, 1);  // the policy after the nested consumer is not read
    // The element names are written in small letters in this format, but the values end in the
    // same baskets as those of the versioned one.
    EXPECT_EQ(policy(a)->baskets[BASKET_SHARE].share, 3);
    EXPECT_EQ(policy(a)->baskets[BASKET_OWN].configured, 2);
    EXPECT_EQ(policy(a)->when->startHour, 9);
    // Consumers are still read after that point: b stands before the skipped policy and c after
    // it, and both are in the tree.
    EXPECT_NE(tree_gimmenode(t, "/a/b"), nullptr);
    EXPECT_NE(tree_gimmenode(t, "/T/a/c"), nullptr);
    // The name reserved in the versioned format is an ordinary one here, so the node exists. Its
    // only policy was dropped for the shares of -1.
    EXPECT_EQ(tree_gimmenode(t, "LOST_AND_FOUND")->policies->count, 0);
    EXPECT_TRUE(log.has(7, "eat10policy(): Bad shares value -1"));
    // A tree without consumers still counts, and the nameless consumer before it did not stop the
    // read.
    ASSERT_NE(t->next, nullptr);
    EXPECT_STREQ(t->next->name, "U");
    freeAll(t);

    // Without a Version element the file is read as 1.0, and from a file.
    vqtest::TempDir dir;
    std::string path = dir.write("ConsumerTrees.xml", "<ConsumerTreeConfiguration><ConsumerTree treeName=\"F\">"
                                                      "<Consumer ConsumerID=\"f\"/></ConsumerTree>"
                                                      "</ConsumerTreeConfiguration>");
    // The 0 makes the first argument a path instead of the document's text.
    t = xml_makepolicytrees(path.c_str(), nullptr, 0, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(tree_gimmenode(t, "/F/f"), nullptr);
    freeAll(t);
    EXPECT_EQ(xml_makepolicytrees(dir.file("absent.xml").c_str(), nullptr, 0, 0), nullptr);
    // A FIFO in the file's place is refused at once: no read waits on a writer.
    std::string fifo = dir.file("fifo.xml");
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here. If
    // the reader stopped refusing it, this test would hang instead of failing.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(xml_makepolicytrees(fifo.c_str(), nullptr, 0, 0), nullptr);
}

// Both readers return -1 for text they refuse, so -1 cannot be told from a failure and negative
// numbers are refused as well. The integer reader takes the base from the prefix, which makes
// "010" 8, while the floating reader sees 10. Leading space is accepted and trailing space is not.
// One above 2147483647 is refused as an integer but is still a valid double.
TEST(TreePolicyFileTest, NumberReaders) {
    gridtest::GridLogCapture log;
    struct {
        const char *text;
        int i;
        double f;
    } cases[] = {{"0x10", 16, -1.0}, {"010", 8, 10.0},      {" 7", 7, 7.0},  {"7 ", -1, -1.0},
                 {"-1", -1, -1.0},   {"", -1, -1.0},        {"+4", 4, 4.0},  {"2147483647", 2147483647, 2147483647.0},
                 {"2147483648", -1, 2147483648.0},          {"99999999999999999999", -1, 1e20},
                 {"2.5", -1, 2.5},   {"abc", -1, -1.0},     {"<![CDATA[12]]>", 12, 12.0}};
    for (const auto &c : cases) {
        std::string xml = std::string("<n>") + c.text + "</n>";
        // With no options set, the parser keeps a CDATA section as a node of its own, so that case
        // shows that the readers accept it beside plain text.
        xmlDoc *doc = xmlReadMemory(xml.c_str(), static_cast<int>(xml.size()), nullptr, nullptr, 0);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(xmlatoi_(xmlDocGetRootElement(doc)), c.i) << c.text;
        EXPECT_DOUBLE_EQ(xmlatof_(xmlDocGetRootElement(doc)), c.f) << c.text;
        xmlFreeDoc(doc);
    }
    // The capture spans the whole loop, so these lines may come from any of its cases.
    EXPECT_TRUE(log.has(3, "xmlatof_(): the content abc is not a floating point number"));
    EXPECT_TRUE(log.has(3, "xmlatof_(): no content  ..."));
    EXPECT_EQ(xmlatoi_(nullptr), -1);
}

TEST(TreePolicyFileTest, ParserMessagesGoToTheCallersLog) {
    // The list made here is the head of a ring. It holds no message itself, so the walks below
    // stop when they are back at it.
    list_t *plog = listmake("parser");
    EXPECT_EQ(xml_makepolicytrees("<a><b></a>", plog, 1, 0), nullptr);
    ASSERT_GT(plog->count, 0);
    // The oldest message is at the back; none ends in a newline.
    std::string all;
    // The parser may hand over one error in several pieces, so the pieces are joined from oldest
    // to newest before the text is compared.
    for (list_t *p = plog->back; p != plog; p = p->back) all += reinterpret_cast<parser_log_item *>(p)->msg;
    EXPECT_EQ(all.find("Entity: line 1: parser error : "), 0u) << all;
    for (list_t *p = plog->forw; p != plog; p = p->forw) {
        std::string m = reinterpret_cast<parser_log_item *>(p)->msg;
        EXPECT_TRUE(m.empty() || m.back() != '\n');
        // 512 is the room for a message with its terminating zero, which leaves at most 511
        // characters.
        EXPECT_LT(m.size(), 512u);
    }
    free_xml_parser_error_log(plog);
    // A long message is cut to 511 characters.
    list_t *log2 = listmake("parser");
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    // The callback gets nothing but the parser context, so the list travels in its private field.
    // It has to be set before the first message is reported.
    ctxt->_private = log2;
    captureXMLParserError(ctxt, "%s\n", std::string(700, 'm').c_str());
    captureXMLParserError(ctxt, "short\n");
    // The context gives up its pointer to the list before it is freed; the list lives on and is
    // released by the test.
    ctxt->_private = nullptr;
    xmlFreeParserCtxt(ctxt);
    ASSERT_EQ(log2->count, 2);
    // New messages go in at the front, so the long one, reported first, is at the back. Its 700
    // letters are cut to 511, and the newline after them falls away with the rest.
    EXPECT_EQ(strlen(reinterpret_cast<parser_log_item *>(log2->back)->msg), 511u);
    EXPECT_STREQ(reinterpret_cast<parser_log_item *>(log2->forw)->msg, "short");
    free_xml_parser_error_log(log2);
}

// The policy reader uses the literal text of an element only. An entity adds nothing to it,
// whether its text stands in the document or in a file.
TEST(TreePolicyFileTest, EntitiesAndExternalFilesAreNotRead) {
    vqtest::TempDir dir;
    // If the file were read, "1&ext;" would become 142, so the priority of 1 checked below shows
    // that it was not.
    std::string secret = dir.write("secret", "42");
    // A DOCTYPE must come after the declaration and before the root element. The declaration that
    // oneTree puts in front is therefore cut off and written again ahead of the DOCTYPE.
    std::string xml = "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY in \"5\"><!ENTITY ext SYSTEM \"file://" + secret +
                      "\">]>" +
                      oneTree("<Consumer ConsumerName=\"x\"><DistributionPolicies><Priority>&in;</Priority>"
                              "</DistributionPolicies><DistributionPolicies><Priority>1&ext;</Priority>"
                              "</DistributionPolicies></Consumer>")
                          .substr(strlen("<?xml version=\"1.0\"?>\n"));
    gridtest::GridLogCapture log;
    consumer_tree *t = xml_makepolicytrees(xml.c_str(), nullptr, 1, 0);
    ASSERT_NE(t, nullptr);
    consumer_treenode *x = tree_gimmenode(t, "x");
    // The first policy consists of the entity alone, so its priority has no content and the policy
    // is dropped. The second still has the digit 1 and stays.
    ASSERT_EQ(x->policies->count, 1);
    EXPECT_EQ(policy(x)->priority, 1);
    EXPECT_TRUE(log.has(3, "xmlatoi_: no content  ..."));
    freeAll(t);

    // Entities nested a billion times over: refused or ignored, never expanded.
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\">";
    std::string prev = "a";
    // The nine rounds from b to j each repeat the entity before ten times. Since a is ten letters
    // long, j stands for 10 to the power of 10 characters.
    for (char e = 'b'; e <= 'j'; e++) {
        laughs += std::string("<!ENTITY ") + e + " \"";
        for (int i = 0; i < 10; i++) laughs += "&" + prev + ";";
        laughs += "\">";
        // The next round refers to the entity just defined.
        prev = std::string(1, e);
    }
    laughs += "]><DistributionPolicyConfiguration><Version>2</Version><DistributionTree DistributionTreeName=\"T\">"
              "<ResourceGroupName>&j;</ResourceGroupName></DistributionTree></DistributionPolicyConfiguration>";
    vqtest::TempDir dir2;
    std::string admins = laughs;
    // Keeps the same entities but replaces everything from the tree on with one administrator,
    // because the list reader substitutes entities in names and so takes a different path from the
    // policy reader.
    admins.replace(admins.find("<DistributionTree"), std::string::npos,
                   "<ClusterAdmin>&j;</ClusterAdmin></DistributionPolicyConfiguration>");
    hashtab_t *tab = xml_getadmins(dir2.write("laughs.xml", admins).c_str(), nullptr, "ClusterAdmin");
    // Two outcomes are accepted: the parser refuses the document and there is no table, or it
    // reads on and finds at most one name.
    if (tab != nullptr) {
        EXPECT_LE(tab->nent, 1);
    }
    hashreffree(tab);
    list_t *plog = listmake("parser");
    t = xml_makepolicytrees(laughs.c_str(), plog, 1, 0);
    // If the document is accepted, the group must exist with an empty name, which shows that the
    // reference was left out and not expanded.
    if (t != nullptr) {
        ASSERT_EQ(t->resgroups->count, 1);
        EXPECT_STREQ(static_cast<char *>(visitLink(t->resgroups)), "");
    }
    freeAll(t);
    free_xml_parser_error_log(plog);
}

TEST(TreePolicyFileTest, AdministratorList) {
    vqtest::TempDir dir;
    std::string path = dir.write("ConsumerTrees.xml",
                                 "<DistributionPolicyConfiguration><ClusterAdmin>bob</ClusterAdmin><ClusterAdmin>ann"
                                 "</ClusterAdmin><ClusterAdmin>bob</ClusterAdmin><ClusterAdmin/><Other>x</Other>"
                                 "</DistributionPolicyConfiguration>");
    hashtab_t *tab = xml_getadmins(path.c_str(), nullptr, "ClusterAdmin");
    ASSERT_NE(tab, nullptr);
    // The second bob and the empty element add no entry, and an element of another name is not
    // looked at.
    EXPECT_EQ(tab->nent, 2);
    // The stored value is the number 1 in a pointer, a mark that the name is present. It must not
    // be followed.
    EXPECT_EQ(hashlookup(tab, "bob"), reinterpret_cast<void *>(1));
    EXPECT_NE(hashlookup(tab, "ann"), nullptr);
    hashreffree(tab);
    // Internal entities are substituted in the names; external ones add nothing.
    std::string secret = dir.write("secret", "mallory");
    std::string ents = dir.write("ents.xml", "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY who \"alice\"><!ENTITY ext "
                                             "SYSTEM \"file://" + secret + "\">]><ConsumerTreeConfiguration>"
                                             "<Admin>&who;</Admin><Admin>bob</Admin><Admin>c&amp;d</Admin>"
                                             "<Admin>x&ext;</Admin></ConsumerTreeConfiguration>");
    // Unlike the policy reader, this one does substitute an entity defined in the document:
    // "&who;" is stored as alice and "c&amp;d" as c&d.
    tab = xml_getadmins(ents.c_str(), nullptr, "Admin");
    ASSERT_NE(tab, nullptr);
    // The name with the external entity is kept as x. Had the file been read, its text would have
    // been joined to the x and the lookup below would fail.
    EXPECT_EQ(tab->nent, 4);
    for (const char *name : {"alice", "bob", "c&d", "x"}) EXPECT_NE(hashlookup(tab, name), nullptr) << name;
    hashreffree(tab);
    std::string other = dir.write("other.xml", "<Root><ClusterAdmin>bob</ClusterAdmin></Root>");
    // The root element is checked before the names are: a fitting ClusterAdmin under another root
    // gives null, just as a missing file does, and not an empty table.
    EXPECT_EQ(xml_getadmins(other.c_str(), nullptr, "ClusterAdmin"), nullptr);
    EXPECT_EQ(xml_getadmins(dir.file("absent").c_str(), nullptr, "ClusterAdmin"), nullptr);
}
