// The consumer hierarchy in both formats (properties, refused names, merged
// 1.0 consumers, failures) and the parameter switches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grid/kernel/vem_errno.h"
#include "grid/svcctl/tree_hierarchy.h"
#include "grid/svcctl/tree_policy_file.h"
#include "tests/grid/svcctl/grid_log_capture.h"
#include "tests/support/test_support.h"

namespace {

// The nodes of a hierarchy tree keep a consumer_userprop behind the untyped weight pointer, unlike
// those of a policy tree, which keep a consumer_weight there. The cast therefore holds for
// hierarchy trees only. A key that finds no node gives null.
consumer_userprop *props(consumer_tree *t, const char *key) {
    consumer_treenode *n = tree_gimmenode(t, key);
    return n != nullptr ? static_cast<consumer_userprop *>(n->weight) : nullptr;
}

// The nodes are cut first and the root pointer is cleared, so that the tree handed to treefreeroot
// no longer refers to them. A null tree is accepted.
void release(consumer_tree *t) {
    if (t == nullptr) return;
    treecutHbranch(t->root);
    t->root = nullptr;
    treefreeroot(t);
}

}  // namespace

// A single document mixes accepted and refused consumers, because a refused one must not stop the
// read of its siblings. Names written as paths are reduced to their last part: "/dept/team"
// becomes team below dept, and "x/LOST_AND_FOUND" is refused for the reserved name at its end.
TEST(TreeHierarchyTest, VersionedHierarchy) {
    vqtest::TempDir dir;
    std::string path = dir.write(
        "ConsumerTrees.xml",
        "<DistributionPolicyConfiguration><Version>2.1</Version><ConsumerHierarchy>"
        "<Consumer ConsumerName=\"/dept\"><ConsumerProperties><Admin>bob</Admin><Admin>bob</Admin><Admin>ann</Admin>"
        "<User>carl</User><ExecutionUser>svc1</ExecutionUser><ExecutionUser>svc2</ExecutionUser>"
        "<ReclamationTimeout>30</ReclamationTimeout><ReclamationTimeout>-5</ReclamationTimeout>"
        "<Rebalance>False</Rebalance><SLABreachAlertTimeout>7</SLABreachAlertTimeout>"
        "<SLABreachAlertMinimum>2</SLABreachAlertMinimum></ConsumerProperties>"
        " <Consumer ConsumerName=\"/dept/team\"><ConsumerProperties><Rebalance>false</Rebalance></ConsumerProperties>"
        " </Consumer><Consumer ConsumerName=\"team a\"><Consumer ConsumerName=\"under\"/></Consumer>"
        " <Consumer ConsumerName=\"x/LOST_AND_FOUND\"/><Consumer/></Consumer>"
        "</ConsumerHierarchy></DistributionPolicyConfiguration>");
    gridtest::GridLogCapture log;
    consumer_tree *t = xml_makehierarchytree(path.c_str(), nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->name, "consumers");
    EXPECT_STREQ(t->root->name, "consumers");
    EXPECT_STREQ(t->version, "2.1");
    consumer_userprop *d = props(t, "/consumers/dept");
    ASSERT_NE(d, nullptr);
    // Bob is listed twice and counts once, which leaves bob and ann.
    EXPECT_EQ(d->admins->nent, 2);
    EXPECT_NE(hashlookup(d->admins, "bob"), nullptr);
    EXPECT_EQ(d->users->nent, 1);
    // The first ExecutionUser stays; svc2 does not replace it.
    EXPECT_STREQ(d->executionUser, "svc1");
    // The second timeout, -5, is refused by xmlatoi_, which logs the level 3 line expected below,
    // and the 30 read before it is kept.
    EXPECT_EQ(d->reclaimTimeout, 30);
    // The text is compared by case: "False" leaves dept at 1, while "false" gives its child team
    // 0.
    EXPECT_EQ(d->rebalance, 1);
    EXPECT_EQ(d->slaBreachAlertTimeout, 7);
    EXPECT_EQ(d->slaBreachAlertMinimum, 2);
    EXPECT_EQ(props(t, "/dept/team")->rebalance, 0);
    // A refused consumer takes its whole subtree with it, so the child of "team a" is not in the
    // tree under any parent.
    EXPECT_EQ(tree_gimmenode(t, "under"), nullptr);
    EXPECT_NE(props(t, ""), nullptr);
    // Each string is a one-digit log level, a space and the message. std::stoi stops at the space
    // and substr(2) drops both characters, so a level of two digits would not fit this form.
    for (const char *line :
         {"4 eatconsumerhierarchy(): cannot create consumer 'team a' due to space in its name, this name is invalid, "
          "create the consumer with a different name.",
          "4 eatconsumerhierarchy(): cannot create child consumer of node dept with name LOST_AND_FOUND, this name is "
          "a keyword reserved for internal system use, create the consumer with a different name.",
          "7 eatconsumerhierarchy(): In the hierarchy tree, a child consumer of node dept does not have a name.",
          "3 xmlatoi_: the content is not a integer", "6 pconsumer(): consumer team /consumers/dept/team:",
          "6 pconsumer(): Number of admins is 2", "6 pconsumer(): Execution user is svc1"})
        EXPECT_TRUE(log.has(std::stoi(line), std::string(line).substr(2))) << line;
    release(t);

    // A missing ConsumerHierarchy is no failure: the tree has its root and no children. A missing
    // Version under the same root element does fail, as the FailedReads cases show.
    std::string bare = dir.write("bare.xml", "<DistributionPolicyConfiguration><Version>2</Version>"
                                             "</DistributionPolicyConfiguration>");
    t = xml_makehierarchytree(bare.c_str(), nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->root->firstchild, nullptr);
    release(t);
}

// All ConsumerTree elements feed one hierarchy. "/A/dept" and "dept" both reduce to dept, so the
// second adds to the node made by the first instead of counting as a duplicate.
TEST(TreeHierarchyTest, OlderFormatMergesConsumers) {
    vqtest::TempDir dir;
    std::string path = dir.write(
        "ConsumerTrees.xml",
        "<ConsumerTreeConfiguration>"
        "<ConsumerTree treeName=\"A\"><Consumer ConsumerID=\"/A/dept\" reclaimTimeout=\"-5\"><Admin>bob</Admin>"
        "<ExecutionUser>e1</ExecutionUser><Consumer ConsumerID=\"/A/dept/team a\" reclaimTimeout=\"12\"/></Consumer>"
        "</ConsumerTree>"
        "<ConsumerTree treeName=\"B\"><Consumer ConsumerID=\"dept\"><Admin>ann</Admin><User>u</User>"
        "<ExecutionUser>e2</ExecutionUser></Consumer><Consumer ConsumerID=\"other\" reclaimTimeout=\"abc\"/>"
        "<Consumer/></ConsumerTree></ConsumerTreeConfiguration>");
    gridtest::GridLogCapture log;
    consumer_tree *t = xml_makehierarchytree(path.c_str(), nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->version, "1.0");
    consumer_userprop *d = props(t, "dept");
    ASSERT_NE(d, nullptr);
    // The administrators of both trees are joined, bob from A and ann from B, but the execution
    // user comes from the first tree that gave one.
    EXPECT_EQ(d->admins->nent, 2);
    EXPECT_EQ(d->users->nent, 1);
    EXPECT_STREQ(d->executionUser, "e1");
    EXPECT_EQ(d->reclaimTimeout, 0);
    // A space in a name is accepted in this format, while the versioned one refuses it.
    EXPECT_EQ(props(t, "/dept/team a")->reclaimTimeout, 12);
    EXPECT_EQ(props(t, "other")->reclaimTimeout, 0);
    // The nameless consumer adds no node, so the list of siblings ends after the second.
    EXPECT_EQ(t->root->firstchild->right->right, nullptr);  // dept once, other
    // Only the -5 is reported under this word. The "abc" of other also ends as 0, but without such
    // a line.
    EXPECT_EQ(log.with("reclaimTimeout").size(), 1u);
    EXPECT_TRUE(log.has(7, "eat10hierarchy(): invalid -5 reclaimTimeout specified for consumer dept, feature disabled"));
    EXPECT_TRUE(log.has(7, "xml_makehierarchytree(): No version info found in ConsumerTrees.xml. Treat it as RUK 1.0 "
                           "configuration."));
    release(t);
}

// A consumer name has to be unique in the whole hierarchy, not just below its parent: x under a
// and x under b have different paths and still fail the read. The result is then null, not a
// partial tree.
TEST(TreeHierarchyTest, FailedReads) {
    vqtest::TempDir dir;
    struct {
        // A null line means that the case checks the result alone; otherwise the line must appear
        // in the log at level 3.
        const char *what, *xml, *line;
    } cases[] = {
        {"versioned root without Version", "<DistributionPolicyConfiguration><ConsumerHierarchy/>"
                                           "</DistributionPolicyConfiguration>",
         nullptr},
        {"versioned, wrong root", "<Other><Version>2</Version></Other>", nullptr},
        {"duplicate", "<DistributionPolicyConfiguration><Version>2</Version><ConsumerHierarchy>"
                      "<Consumer ConsumerName=\"a\"><Consumer ConsumerName=\"x\"/></Consumer>"
                      "<Consumer ConsumerName=\"b\"><Consumer ConsumerName=\"x\"/></Consumer>"
                      "</ConsumerHierarchy></DistributionPolicyConfiguration>",
         "3 xml_makehierarchytree(): faile to make path/name hashes for hierarchy tree."},
        {"1.0 duplicate", "<ConsumerTreeConfiguration><ConsumerTree><Consumer ConsumerID=\"a\"><Consumer "
                          "ConsumerID=\"x\"/></Consumer><Consumer ConsumerID=\"b\"><Consumer ConsumerID=\"x\"/>"
                          "</Consumer></ConsumerTree></ConsumerTreeConfiguration>",
         "3 xml_make10hierarchy(): faile to make path/name hashes for hierarchy tree."},
        {"not XML", "<ConsumerTreeConfiguration>", nullptr},
    };
    for (const auto &c : cases) {
        gridtest::GridLogCapture log;
        list_t *plog = listmake("parser");
        EXPECT_EQ(xml_makehierarchytree(dir.write("c.xml", c.xml).c_str(), plog), nullptr) << c.what;
        if (c.line != nullptr) {
            EXPECT_TRUE(log.has(3, std::string(c.line).substr(2))) << c.what;
        }
        // The parser log belongs to the caller, so it is released here even though the read
        // failed.
        free_xml_parser_error_log(plog);
    }
    EXPECT_EQ(xml_makehierarchytree(dir.file("absent").c_str(), nullptr), nullptr);
}

// A switch table ends at a null name. The 7 is a value the setters do not store, so it shows which
// entries were left alone.
TEST(TreeHierarchyTest, ParameterSwitches) {
    struct {
        // A value enables when it begins with "enable" in either case, so "Enabled" and
        // "ENABLE_ALL" count and the shorter "en" does not. Other values switch the entry off.
        const char *value;
        int enabled;
    } values[] = {{"enable", 1}, {"Enabled", 1}, {"ENABLE_ALL", 1}, {"on", 0}, {"yes", 0}, {"en", 0}};
    for (const auto &v : values) {
        // The name A stands twice because the search must go on after the first match and set
        // both.
        param_switch table[] = {{"A", 7}, {"B", 7}, {"A", 7}, {nullptr, 0}};
        EXPECT_EQ(setpolicyparams(table, "A", v.value), 0);
        EXPECT_EQ(table[0].enabled, v.enabled) << v.value;
        EXPECT_EQ(table[2].enabled, v.enabled) << v.value;
        EXPECT_EQ(table[1].enabled, 7);
    }
    param_switch table[] = {{"A", 7}, {nullptr, 0}};
    // A null value is no error: the call returns 0 and the entry keeps its 7.
    EXPECT_EQ(setclusterparams(table, "A", nullptr), 0);
    EXPECT_EQ(table[0].enabled, 7);
    EXPECT_EQ(setpolicyparams(table, "a", "enable"), 0);  // names compare exactly
    EXPECT_EQ(table[0].enabled, 7);
    // The error number is cleared first, so the value read afterwards must come from this call.
    vemerrno = 0;
    EXPECT_EQ(setpolicyparams(nullptr, "A", "enable"), -1);
    EXPECT_EQ(vemerrno, VEME_BAD_ARGS);

    vqtest::TempDir dir;
    std::string path = dir.write("ConsumerTrees.xml",
                                 "<DistributionPolicyConfiguration><Version>2</Version>"
                                 "<PolicyParameter ParameterName=\"P1\">enable</PolicyParameter>"
                                 "<PolicyParameter>enable</PolicyParameter>"
                                 "<PolicyParameter ParameterName=\"P2\">disable</PolicyParameter>"
                                 "<PolicyParameter ParameterName=\"Nobody\">enable</PolicyParameter>"
                                 "<ClusterParameter ParameterName=\"C1\">Enable</ClusterParameter>"
                                 "</DistributionPolicyConfiguration>");
    param_switch sw[] = {{"P1", 0}, {"P2", 1}, {"C1", 0}, {nullptr, 0}};
    // The nameless parameter leaves VEME_BAD_ARGS behind, but the read still returns 0 and goes on
    // to P2. The return value alone does not tell that an element was refused.
    vemerrno = 0;
    EXPECT_EQ(xml_getpolicyparams(path.c_str(), sw, nullptr), 0);
    EXPECT_EQ(vemerrno, VEME_BAD_ARGS);
    EXPECT_EQ(sw[0].enabled, 1);
    EXPECT_EQ(sw[1].enabled, 0);
    // C1 is a ClusterParameter, so the policy read passes over it; only the cluster read below
    // turns it on.
    EXPECT_EQ(sw[2].enabled, 0);
    EXPECT_EQ(xml_getclusterparams(path.c_str(), sw, nullptr), 0);
    EXPECT_EQ(sw[2].enabled, 1);
    // Under an unexpected root nothing is applied: the value "x" would have switched P1 off, yet
    // it stays 1. This and a missing file both return 0.
    std::string other = dir.write("o.xml", "<Other><PolicyParameter ParameterName=\"P1\">x</PolicyParameter></Other>");
    EXPECT_EQ(xml_getpolicyparams(other.c_str(), sw, nullptr), 0);
    EXPECT_EQ(sw[0].enabled, 1);
    EXPECT_EQ(xml_getpolicyparams(dir.file("absent").c_str(), sw, nullptr), 0);
}
