// Weight arithmetic against hand-computed trees: sibling fractions
// (including all-zero groups, one child, deep chains and groups whose shares
// cancel out), the counterpart recomputation, the update operations with the
// usage decay, updates by name and path, and the node listing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "grid/svcctl/consumer_weight.h"
#include "tests/grid/svcctl/grid_log_capture.h"

namespace {

// Builds small consumer trees by hand, runs the weight functions on them and compares the baskets
// with worked-out numbers. A node keeps its weight behind an untyped pointer, which W casts back;
// child makes a node with a fresh weight and links it below its parent, and tree uses child for
// the root. The tests set further basket fields directly, call the functions and release the tree
// with tree_rm. Those that need names or paths call treemakehashes once the nodes are linked, and
// those that check log text hold a GridLogCapture while the calls run.
consumer_weight *W(consumer_treenode *n) { return static_cast<consumer_weight *>(n->weight); }

// A null parent leaves the node unlinked, which is how tree makes its root. With own left at 0 the
// own group adds up to 0, so tests that look at shares alone get own fractions of 0.0.
consumer_treenode *child(consumer_treenode *parent, const std::string &name, int share, int own = 0) {
    consumer_treenode *n = treemakenode(name.c_str());
    n->weight = makeweight();
    W(n)->baskets[BASKET_SHARE].share = share;
    W(n)->baskets[BASKET_OWN].share = own;
    if (parent != nullptr) treeputchild(parent, n);
    return n;
}

consumer_tree *tree(const char *name) {
    consumer_tree *t = treemaketree(name);
    t->root = child(nullptr, name, 1);
    return t;
}

}  // namespace

// Each row is one sibling group whose share and own fractions are worked out separately: shares 1
// and 3 add up to 4 and give 0.25 and 0.75, while own 2 and 2 give 0.5 each. In the last row the
// shares add up to 4294967294, more than 32 bits signed can hold, so 0.5 comes out only if the sum
// is kept in a wider type.
TEST(ConsumerWeightTest, SiblingFractions) {
    struct {
        std::vector<int> shares, own;
        std::vector<double> dshare, down;
    } cases[] = {
        {{1, 3}, {2, 2}, {0.25, 0.75}, {0.5, 0.5}},
        {{0, 0, 0}, {0, 0, 0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}},
        {{0, 2}, {0, 0}, {0.0, 1.0}, {0.0, 0.0}},
        {{5}, {7}, {1.0}, {1.0}},
        {{1, -1}, {3, -3}, {0.0, 0.0}, {0.0, 0.0}},  // totals of 0: no division
        {{2147483647, 2147483647}, {0, 0}, {0.5, 0.5}, {0.0, 0.0}},
    };
    for (const auto &c : cases) {
        consumer_tree *t = tree("T");
        for (size_t i = 0; i < c.shares.size(); i++) child(t->root, "n" + std::to_string(i), c.shares[i], c.own[i]);
        EXPECT_EQ(treemath(t, 0), 0);
        size_t i = 0;
        // The expected values are matched by position, so this walk relies on the children being
        // linked in the order they were added.
        for (consumer_treenode *n = t->root->firstchild; n; n = n->right, i++) {
            EXPECT_DOUBLE_EQ(W(n)->baskets[BASKET_SHARE].dshare, c.dshare[i]) << i;
            EXPECT_DOUBLE_EQ(W(n)->baskets[BASKET_OWN].dshare, c.down[i]) << i;
        }
        EXPECT_EQ(W(t->root)->baskets[BASKET_SHARE].dshare, 0.0);  // the root is in no group
        tree_rm(t);
    }
}

// A holds 1 of 4 shares (0.25), C 2 of 8 (0.25) and E 4 of 8 (0.5). F is a lone child with share
// 0, so its total is 0 and the fraction stays 0.0.
TEST(ConsumerWeightTest, WholeTreesAndChains) {
    // R: A(1) B(3); A: C(2) D(2) E(4); D: F(0); and a chain of 300 single children.
    consumer_tree *t = tree("R");
    consumer_treenode *a = child(t->root, "A", 1);
    child(t->root, "B", 3);
    consumer_treenode *c = child(a, "C", 2);
    consumer_treenode *d = child(a, "D", 2);
    consumer_treenode *e = child(a, "E", 4);
    consumer_treenode *f = child(d, "F", 0);
    consumer_treenode *at = e;
    // Each new node becomes the parent of the next, so the recursion or walk must go 300 levels
    // below E; a lone child with share 1 gets 1/1 = 1.0 at the bottom.
    for (int i = 0; i < 300; i++) at = child(at, "chain" + std::to_string(i), 1);
    treemath(t, 0);
    EXPECT_DOUBLE_EQ(W(a)->baskets[BASKET_SHARE].dshare, 0.25);
    EXPECT_DOUBLE_EQ(W(c)->baskets[BASKET_SHARE].dshare, 0.25);
    EXPECT_DOUBLE_EQ(W(e)->baskets[BASKET_SHARE].dshare, 0.5);
    EXPECT_DOUBLE_EQ(W(f)->baskets[BASKET_SHARE].dshare, 0.0);
    EXPECT_DOUBLE_EQ(W(at)->baskets[BASKET_SHARE].dshare, 1.0);

    // subtreemath recomputes below a node only.
    W(c)->baskets[BASKET_SHARE].share = 6;
    // B is changed but lies outside the subtree of A. Had the group of A been recomputed, A would
    // drop to 1/10; it must keep 0.25, while C becomes 6 of 6 + 2 + 4 = 0.5.
    W(t->root->lastchild)->baskets[BASKET_SHARE].share = 9;
    subtreemath(a);
    EXPECT_DOUBLE_EQ(W(c)->baskets[BASKET_SHARE].dshare, 0.5);
    EXPECT_DOUBLE_EQ(W(a)->baskets[BASKET_SHARE].dshare, 0.25);
    EXPECT_EQ(subtreemath(nullptr), 0);
    tree_rm(t);
}

TEST(ConsumerWeightTest, CounterpartRecomputation) {
    gridtest::GridLogCapture log;
    consumer_tree *other = tree("O");
    consumer_treenode *busy = child(other->root, "busy", 0);
    consumer_treenode *idle = child(other->root, "idle", 0);
    // A node takes part only while its counterpart has a nonzero dbcount in the total basket. x
    // and z point at busy, so the group total is 1 + 4 = 5, giving 0.2 and 0.8; y points at idle,
    // gets 0.0 and its 3 shares do not enter the total.
    W(busy)->baskets[BASKET_TOTAL].dbcount = 2;

    consumer_tree *t = tree("T");
    consumer_treenode *x = child(t->root, "x", 1);
    consumer_treenode *y = child(t->root, "y", 3);
    consumer_treenode *z = child(t->root, "z", 4);
    x->counterpart = busy;
    y->counterpart = idle;
    z->counterpart = busy;
    treemath(t, 1);
    EXPECT_DOUBLE_EQ(W(x)->baskets[BASKET_SHARE].dshare, 0.2);
    EXPECT_DOUBLE_EQ(W(y)->baskets[BASKET_SHARE].dshare, 0.0);
    EXPECT_DOUBLE_EQ(W(z)->baskets[BASKET_SHARE].dshare, 0.8);
    EXPECT_TRUE(log.has(7, "recomputeweightDB(): node z shares 4 dshares 0.80 total of shares 5"));

    // No active sibling: every fraction 0.0; a group without counterpart is left alone.
    W(busy)->baskets[BASKET_TOTAL].dbcount = 0;
    // Passing one sibling recomputes the whole group, so z changes as well although only x is
    // given.
    recomputeweightDB(x);
    EXPECT_DOUBLE_EQ(W(x)->baskets[BASKET_SHARE].dshare, 0.0);
    EXPECT_DOUBLE_EQ(W(z)->baskets[BASKET_SHARE].dshare, 0.0);
    x->counterpart = nullptr;
    // The 0.5 is a marker: a recomputation would set it back to 0.0. Only x loses its counterpart
    // while y and z keep theirs, so it is the node passed in that decides whether the group is
    // touched.
    W(z)->baskets[BASKET_SHARE].dshare = 0.5;
    EXPECT_EQ(recomputeweightDB(x), 0);
    EXPECT_DOUBLE_EQ(W(z)->baskets[BASKET_SHARE].dshare, 0.5);
    tree_rm(t);
    tree_rm(other);
}

// Every row lists the whole basket after one operation on use 10, reserve 3, beReserved 4 and
// decayed 100. A rise in use also adds to decayed (5 gives 105), but a drop leaves it alone.
// reserve and beReserved stop at 0: 3 - 5 and 4 - 9 both end as 0. WEIGHT_OP_DECAY ignores its
// value and multiplies decayed by 10^(-1/20), about 0.8913.
TEST(ConsumerWeightTest, UpdateOperations) {
    struct {
        int op, value;
        int use, reserve, countA, free, countB, lent, beReserved;
        double decayed;
    } cases[] = {
        {WEIGHT_OP_USE, 5, 15, 3, 0, 0, 0, 0, 4, 105.0},   {WEIGHT_OP_USE, -2, 8, 3, 0, 0, 0, 0, 4, 100.0},
        {WEIGHT_OP_RESERVE, -5, 10, 0, 0, 0, 0, 0, 4, 100.0}, {WEIGHT_OP_RESERVE, 2, 10, 5, 0, 0, 0, 0, 4, 100.0},
        {WEIGHT_OP_COUNTA, 3, 10, 3, 3, 0, 0, 0, 4, 100.0},  {WEIGHT_OP_DECAYED, -30, 10, 3, 0, 0, 0, 0, 4, 70.0},
        {WEIGHT_OP_FREE, 6, 10, 3, 0, 6, 0, 0, 4, 100.0},    {WEIGHT_OP_COUNTB, 7, 10, 3, 0, 0, 7, 0, 4, 100.0},
        {WEIGHT_OP_LENT, 8, 10, 3, 0, 0, 0, 8, 4, 100.0},    {WEIGHT_OP_BERESERVED, -9, 10, 3, 0, 0, 0, 0, 0, 100.0},
        {WEIGHT_OP_DECAY, 1000, 10, 3, 0, 0, 0, 0, 4, 89.12509381337456},
    };
    for (const auto &c : cases) {
        consumer_weight *w = makeweight();
        weight_basket &b = w->baskets[BASKET_BORROW];
        b.use = 10;
        b.reserve = 3;
        b.beReserved = 4;
        b.decayed = 100.0;
        weight_update u = {c.value, c.op, BASKET_BORROW};
        updNodeWeight(w, &u);
        EXPECT_EQ(b.use, c.use) << c.op;
        EXPECT_EQ(b.reserve, c.reserve) << c.op;
        EXPECT_EQ(b.countA, c.countA) << c.op;
        EXPECT_EQ(b.free, c.free) << c.op;
        EXPECT_EQ(b.countB, c.countB) << c.op;
        EXPECT_EQ(b.lent, c.lent) << c.op;
        EXPECT_EQ(b.beReserved, c.beReserved) << c.op;
        EXPECT_DOUBLE_EQ(b.decayed, c.decayed) << c.op;
        EXPECT_EQ(w->baskets[BASKET_OWN].use, 0);  // other baskets untouched
        rmweight(w);
    }
    consumer_weight *w = makeweight();
    w->baskets[BASKET_TOTAL].decayed = 100.0;
    weight_update decay = {0, WEIGHT_OP_DECAY, BASKET_TOTAL};
    // Twenty steps of 10^(-1/20) make exactly one factor of ten, so 100 falls to 10; the tolerance
    // takes up the rounding of twenty multiplications.
    for (int i = 0; i < 20; i++) updNodeWeight(w, &decay);
    EXPECT_NEAR(w->baskets[BASKET_TOTAL].decayed, 10.0, 1e-9);
    rmweight(w);
}

// Counters at the limits of their 32 bits saturate instead of wrapping.
TEST(ConsumerWeightTest, UpdatesSaturateAtTheLimits) {
    // The last row mixes signs: INT32_MAX + INT32_MIN is -1, which fits and must come out exact.
    // INT32_MAX - 1 plus 1 reaches the limit without passing it.
    struct {
        int op;
        int32_t start, value, want;
    } cases[] = {
        {WEIGHT_OP_RESERVE, INT32_MAX, 1, INT32_MAX},   {WEIGHT_OP_USE, INT32_MAX, 1, INT32_MAX},
        {WEIGHT_OP_USE, INT32_MIN, -1, INT32_MIN},      {WEIGHT_OP_COUNTA, INT32_MAX, INT32_MAX, INT32_MAX},
        {WEIGHT_OP_FREE, INT32_MIN, INT32_MIN, INT32_MIN}, {WEIGHT_OP_COUNTB, INT32_MAX, 5, INT32_MAX},
        {WEIGHT_OP_LENT, INT32_MAX - 1, 1, INT32_MAX},  {WEIGHT_OP_BERESERVED, INT32_MAX, 7, INT32_MAX},
        {WEIGHT_OP_USE, INT32_MAX, INT32_MIN, -1},
    };
    for (const auto &c : cases) {
        consumer_weight *w = makeweight();
        weight_basket &b = w->baskets[BASKET_SHARE];
        // Picks the counter that the operation changes. The final arm takes whatever is not named
        // before it, so a row with a new operation needs its own arm here or it would check
        // beReserved.
        int32_t *field = c.op == WEIGHT_OP_RESERVE     ? &b.reserve
                         : c.op == WEIGHT_OP_USE        ? &b.use
                         : c.op == WEIGHT_OP_COUNTA     ? &b.countA
                         : c.op == WEIGHT_OP_FREE       ? &b.free
                         : c.op == WEIGHT_OP_COUNTB     ? &b.countB
                         : c.op == WEIGHT_OP_LENT       ? &b.lent
                                                        : &b.beReserved;
        *field = c.start;
        weight_update u = {c.value, c.op, BASKET_SHARE};
        updNodeWeight(w, &u);
        EXPECT_EQ(*field, c.want) << c.op << " " << c.start << " " << c.value;
        rmweight(w);
    }
}

// BASKET_NUM is one past the last valid basket index. Each death statement runs in a child
// process, so w is still intact in the parent and has to be released there.
TEST(ConsumerWeightDeathTest, ProgrammingErrorsEndTheProcess) {
    consumer_weight *w = makeweight();
    weight_update badBasket = {1, WEIGHT_OP_USE, BASKET_NUM};
    weight_update badOp = {1, 9, BASKET_OWN};
    EXPECT_DEATH(updNodeWeight(w, &badBasket), "");
    EXPECT_DEATH(updNodeWeight(w, &badOp), "");
    rmweight(w);
}

TEST(ConsumerWeightTest, UpdatesUpToTheRootByNameAndPath) {
    gridtest::GridLogCapture log;
    consumer_tree *t = tree("T");
    consumer_treenode *dept = child(t->root, "dept", 1);
    consumer_treenode *team = child(dept, "team", 1);
    consumer_treenode *ops = child(t->root, "ops", 1);
    ASSERT_EQ(treemakehashes(t), 0);
    weight_update u = {4, WEIGHT_OP_USE, BASKET_TOTAL};
    // The path may leave out the root: /dept/team finds the node that the log shows as
    // /T/dept/team.
    EXPECT_EQ(updNodeParentsByPath(t, "/dept/team", &u), 0);
    EXPECT_EQ(updNodeParentsByPath(t, "team", &u), 0);
    // Third update of the same branch, this time from the node itself. The uses add up to 4 + 4 +
    // 1 = 9 on team, dept and the root, while ops, a sibling of the branch, stays at 0.
    EXPECT_EQ(updBranchBaskets(team, 1, WEIGHT_OP_USE, BASKET_TOTAL), 0);
    for (auto [n, use] : {std::pair{team, 9}, {dept, 9}, {t->root, 9}, {ops, 0}})
        EXPECT_EQ(W(n)->baskets[BASKET_TOTAL].use, use) << n->name;
    EXPECT_TRUE(log.has(7, "updNodeParentsByPath(): tree T by path /dept/team"));
    // Free is total minus use, 0 - 4 = -4, so it may go negative. Use 4 is the state after the
    // first of the three updates.
    EXPECT_TRUE(log.has(7, ": total slots 0 use 4 free -4"));
    EXPECT_TRUE(log.has(7, ": team /T/dept/team priority 0"));
    log.clear();
    EXPECT_EQ(updNodeParentsByPath(t, "nobody", &u), -1);
    EXPECT_EQ(updNodeParentsByPath(t, "/T/none", &u), -1);
    // Comparing the whole log shows that a failed look-up writes just the call and one warning,
    // with no node lines. A text without a slash is reported as a node, one with a slash as a
    // path.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "7 updNodeParentsByPath(): tree T by path nobody",
                               "4 updNodeParentsByPath(): node nobody unknown by configuration, ignored",
                               "7 updNodeParentsByPath(): tree T by path /T/none",
                               "4 updNodeParentsByPath(): path /T/none unknown by configuration, ignored"}));
    tree_rm(t);
}

TEST(ConsumerWeightTest, NodeListing) {
    gridtest::GridLogCapture log;
    consumer_tree *t = tree("T");
    consumer_treenode *n = child(t->root, "team", 3);
    consumer_treenode *b = child(t->root, "borrower", 1);
    ASSERT_EQ(treemakehashes(t), 0);
    consumer_weight *w = W(n);
    w->priority = 2;
    w->baskets[BASKET_OWN].configured = 5;
    w->baskets[BASKET_SHARE].dshare = 0.75;
    w->baskets[BASKET_SHARE].use = 2;
    w->baskets[BASKET_SHARE].free = 1;
    w->baskets[BASKET_BORROW].use = 4;
    auto *entry = static_cast<weight_basket *>(calloc(1, sizeof(weight_basket)));
    entry->name = strdup("borrower");
    enqueueLink(w->lendTo, entry);
    // Source of the lent2 line: lend 7 is lendLimit, lent 6 is lent, recalled 1 is reserve, and
    // the path /T/borrower is that of node b.
    weight_basket lent = {};
    lent.node = b;
    lent.lendLimit = 7;
    lent.lent = 6;
    lent.reserve = 1;
    hashinstall(w->lentTo, "/T/team", &lent);
    // Drops what the set-up logged, so that the exact comparison covers pnode2 alone.
    log.clear();
    pnode2(n, nullptr, "pfx");
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{
                  "7 pfx: team /T/team priority 2", "7 pfx: own 5 free 0 use 0 total 0",
                  "7 pfx: share 3 dshare 0.75 planned 0 dplanned 0.00 used 2 free 1 reserve 0 beReserved 0 "
                  "boostForExclusive 0 total 3",
                  "7 pfx: borrow 4 use", "7 pfx: lent2 /T/borrower lend 7 lent 6 recalled 1"}));
    log.clear();
    // Raises the listing from debug level 7 to level 4. The flag is global, so it is set back
    // right after the call; otherwise later listings would be logged at the wrong level.
    adjustLogLevel = 1;
    pnode2(t->root, nullptr, nullptr);
    adjustLogLevel = 0;
    ASSERT_GE(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[0], "4 : T /T priority 0");
    EXPECT_EQ(log.lines()[1], "4 : total slots 0 use 0 free 0");
    tree_rm(t);
}
