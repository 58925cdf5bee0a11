// The consumer tree library: indexes and look-ups by name and path, the
// walk orders, numbering, sorting and linking, deep copies and releases,
// and the listings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "grid/svcctl/consumer_tree.h"
#include "tests/grid/svcctl/grid_log_capture.h"
#include "tests/support/test_support.h"

namespace {

// A policy tree named name: nodes given as (name, parent name) in order,
// each with a fresh current weight.
consumer_tree *build(const char *name, const std::vector<std::pair<std::string, std::string>> &nodes) {
    // The tree and its root share the name, so an entry whose parent is that name hangs directly
    // below the root.
    consumer_tree *t = treemaketree(name);
    t->root = treemakenode(name);
    t->root->weight = makeweight();
    for (const auto &[n, parent] : nodes) {
        // A parent name that matches no node leaves p at the root. The list of nodes grows while
        // it is scanned, which is why the loop uses an index: an iterator would be invalidated by
        // push_back. If two nodes share the parent's name, the later one in breadth-first order
        // wins.
        consumer_treenode *p = t->root;
        std::vector<consumer_treenode *> all{t->root};
        for (size_t i = 0; i < all.size(); i++) {
            if (all[i]->name == parent) p = all[i];
            for (auto *c = all[i]->firstchild; c; c = c->right) all.push_back(c);
        }
        consumer_treenode *c = treemakenode(n.c_str());
        c->weight = makeweight();
        treeputchild(p, c);
    }
    return t;
}

// What the callbacks below collect through their void * argument. An empty stopAt lets a walk run
// to its end, since no node in these tests has an empty name.
struct Visits {
    std::vector<std::string> names;
    int endCalls = 0;
    std::string stopAt;
};

// A null node is how a walk reports its end, so it is counted and not dereferenced. The -7 is an
// arbitrary non-zero value that lets a test see whether a walk hands back the callback's own
// result or replaces it.
int record(consumer_treenode *n, consumer_tree *, void *arg) {
    auto *v = static_cast<Visits *>(arg);
    if (n == nullptr) {
        v->endCalls++;
        return 0;
    }
    v->names.push_back(n->name);
    return n->name == v->stopAt ? -7 : 0;
}

// The second callback of the two-way walks. Its "~" keeps the visits of the way back apart from
// record's in the same list.
int recordBack(consumer_treenode *n, consumer_tree *t, void *arg) {
    auto *v = static_cast<Visits *>(arg);
    v->names.push_back(std::string("~") + n->name);
    (void)t;
    return 0;
}

std::string joined(const std::vector<std::string> &v) {
    std::string s;
    for (const auto &x : v) s += (s.empty() ? "" : " ") + x;
    return s;
}

// Two characters, unique for i below 26 * 26.
std::string shortName(int i) { return {static_cast<char>('a' + i / 26 % 26), static_cast<char>('a' + i % 26)}; }

int byName(consumer_treenode *x, consumer_treenode *y) { return strcmp(x->name, y->name); }
int allEqual(consumer_treenode *, consumer_treenode *) { return 0; }
int byFirstLetter(consumer_treenode *x, consumer_treenode *y) { return x->name[0] - y->name[0]; }

// Reads the children from both ends: appending along the right links and prepending along the left
// links give the same text only if the two chains mirror each other. The forward text is returned
// even when they differ.
std::string children(consumer_treenode *p) {
    std::string s, back;
    for (auto *c = p->firstchild; c; c = c->right) s += c->name;
    for (auto *c = p->lastchild; c; c = c->left) back = c->name + back;
    EXPECT_EQ(s, back) << "left links disagree";
    return s;
}

}  // namespace

TEST(ConsumerTreeTest, IndexesFindNodesByNameAndPath) {
    gridtest::GridLogCapture log;
    consumer_tree *t = build("T", {{"dept", "T"}, {"team", "dept"}, {"ops", "T"}});
    ASSERT_EQ(treemakehashes(t), 0);
    consumer_treenode *team = t->root->firstchild->firstchild;
    EXPECT_STREQ(t->root->path, "/T");
    EXPECT_STREQ(team->path, "/T/dept/team");
    EXPECT_EQ(team->tree, t);
    // A bare name finds its node, and a path works with or without the root's part. The root
    // itself answers only to "" and "/", not to "T" or "/T", and a path without its leading slash
    // finds nothing.
    struct {
        const char *key;
        const char *found;
    } cases[] = {{"team", "team"},      {"/T/dept/team", "team"}, {"/dept/team", "team"}, {"", "T"},
                 {"/", "T"},            {"dept/team", nullptr},   {"/T", nullptr},        {"nobody", nullptr},
                 {"/ops", "ops"},       {"T", nullptr}};
    for (const auto &c : cases) {
        consumer_treenode *n = tree_gimmenode(t, c.key);
        if (c.found == nullptr)
            EXPECT_EQ(n, nullptr) << c.key;
        else
            EXPECT_STREQ(n ? n->name : "(none)", c.found) << c.key;
    }
    // Leaves in reverse breadth-first order; every node but the root twice by path.
    std::vector<std::string> leaves;
    link_t *cur;
    traverseInit(t->leafs, &cur);
    while (void *p = traverseLink(&cur)) leaves.push_back(static_cast<consumer_treenode *>(p)->name);
    // Breadth-first order is T, dept, ops, team. The leaves among them are ops and team, so the
    // reversed list starts with team.
    EXPECT_EQ(joined(leaves), "team ops");
    // The three nodes dept, team and ops are each entered under two paths, such as /T/ops and
    // /ops, which makes 6.
    EXPECT_EQ(t->nodebypath->nent, 6);
    EXPECT_TRUE(log.has(7, "node team path /T/dept/team in table"));
    // Re-indexing keeps the paths and rebuilds the same indexes.
    ASSERT_EQ(treemakehashes(t), 0);
    EXPECT_EQ(t->nodebypath->nent, 6);
    EXPECT_EQ(t->leafs->count, 2);
    ASSERT_EQ(tree_remakeleafs(t), 0);
    leaves.clear();
    traverseInit(t->leafs, &cur);
    while (void *p = traverseLink(&cur)) leaves.push_back(static_cast<consumer_treenode *>(p)->name);
    EXPECT_EQ(joined(leaves), "team ops");
    // A node added later is indexed on its own.
    consumer_treenode *late = treemakenode("late");
    late->weight = makeweight();
    // No second treemakehashes follows: treeaddchild has to enter the new node into the existing
    // indexes for the look-up below to work.
    treeaddchild(team, late);
    EXPECT_EQ(tree_gimmenode(t, "/dept/team/late"), late);
    tree_rm(t);
}

TEST(ConsumerTreeTest, OneRootTree) {
    gridtest::GridLogCapture log;
    consumer_tree *t = build("solo", {});
    Visits v;
    EXPECT_EQ(tree_walk(t, record, &v), 0);
    EXPECT_EQ(joined(v.names), "solo");
    EXPECT_EQ(v.endCalls, 1);
    ASSERT_EQ(treemakehashes(t), 0);
    EXPECT_STREQ(t->root->path, "/solo");
    // The root is kept out of both indexes and out of the leaf list, even when it has no children,
    // so all three are empty here.
    EXPECT_EQ(t->nodebyname->nent, 0);
    EXPECT_EQ(t->nodebypath->nent, 0);
    EXPECT_EQ(t->leafs->count, 0);
    tree_print(t, "x");
    EXPECT_TRUE(log.has(6, "tree_print(): no child"));
    // A tree with children numbers its root 0. The odd value 42 shows that a lone root is left
    // untouched.
    t->root->order = 42;
    tree_markOrder(t);
    EXPECT_EQ(t->root->order, 42);
    tree_rm(t);
}

TEST(ConsumerTreeTest, BadShapesFailTheIndexCleanly) {
    gridtest::GridLogCapture log;
    // The same name in two branches.
    consumer_tree *dup = build("T", {{"a", "T"}, {"b", "T"}, {"team", "a"}, {"x", "b"}});
    consumer_treenode *second = treemakenode("team");
    second->weight = makeweight();
    // The root's last child is b, so the two nodes lie at /T/a/team and /T/b/team. Their paths
    // differ, and the shared name alone makes the indexing fail.
    treeputchild(dup->root->lastchild, second);
    EXPECT_EQ(treemakehashes(dup), -1);
    EXPECT_TRUE(log.has(3, "makepaths(): duplicated consumer name team"));
    tree_rm(dup);

    // A chain 256 levels below the root (a path of 770 characters), and a
    // path over 1,024 characters.
    consumer_tree *deep = treemaketree("D");
    deep->root = treemakenode("D");
    consumer_treenode *at = deep->root;
    for (int i = 1; i <= 256; i++) {
        consumer_treenode *n = treemakenode(shortName(i).c_str());
        treeputchild(at, n);
        at = n;
    }
    // The path has 2 + 256 * 3 = 770 characters, within the length limit, and the names are all
    // distinct, so it is the depth that is refused.
    EXPECT_EQ(treemakehashes(deep), -1);
    tree_rm(deep);
    std::string longName(600, 'x');
    // The first level has a path of 2 + 602 = 604 characters and still fits. The second adds
    // another 602 and reaches 1,206, so that node is left without a path.
    consumer_tree *wide = build("W", {{longName + "1", "W"}, {longName + "2", longName + "1"}});
    EXPECT_EQ(treemakehashes(wide), -1);
    EXPECT_EQ(wide->root->firstchild->firstchild->path, nullptr);
    tree_rm(wide);

    // 255 levels is still indexed.
    consumer_tree *ok = treemaketree("D");
    ok->root = treemakenode("D");
    at = ok->root;
    for (int i = 1; i <= 255; i++) {
        consumer_treenode *n = treemakenode(shortName(i).c_str());
        treeputchild(at, n);
        at = n;
    }
    EXPECT_EQ(treemakehashes(ok), 0);
    EXPECT_EQ(tree_gimmenode(ok, shortName(255).c_str()), at);
    tree_rm(ok);
    // Paths of exactly 1,024 characters are kept.
    for (size_t len : {1021u, 1022u}) {
        // The prefix "/D/" takes 3 characters: 1,021 more give exactly 1,024 and pass, 1,022 give
        // 1,025 and fail.
        consumer_tree *one = build("D", {{std::string(len, 'y'), "D"}});
        EXPECT_EQ(treemakehashes(one), len == 1021 ? 0 : -1) << len;
        tree_rm(one);
    }
}

TEST(ConsumerTreeTest, WalkOrders) {
    // R has the children P and Q, P has S and T, and Q has U.
    consumer_tree *t = build("R", {{"P", "R"}, {"Q", "R"}, {"S", "P"}, {"T", "P"}, {"U", "Q"}});
    // The walks differ in how they stop. Breadth-first and depth-first return the callback's -7,
    // while preorder turns it into -1. A stopped walk makes no end call, and the depth-first walk
    // makes none even when it completes.
    struct {
        const char *walk;
        std::string stopAt;
        const char *order;
        int ends;
        int rc;
    } cases[] = {
        {"breadth", "", "R P Q S T U", 1, 0},    {"breadth", "Q", "R P Q", 0, -7},
        {"preorder", "", "R P S T Q U", 1, 0},   {"preorder", "S", "R P S", 0, -1},
        {"depthfirst", "", "S T P U Q R", 0, 0}, {"depthfirst", "T", "S T", 0, -7},
    };
    for (const auto &c : cases) {
        Visits v;
        v.stopAt = c.stopAt;
        int rc = strcmp(c.walk, "breadth") == 0    ? tree_walk(t, record, &v)
                 : strcmp(c.walk, "preorder") == 0 ? tree_walkpreorder(t, record, &v)
                                                   : tree_walkdepthfirst(t, record, &v);
        EXPECT_EQ(joined(v.names), c.order) << c.walk << " " << c.stopAt;
        EXPECT_EQ(v.endCalls, c.ends) << c.walk;
        EXPECT_EQ(rc, c.rc) << c.walk << " " << c.stopAt;
    }
    Visits v;
    EXPECT_EQ(node_walkdepthfirst(t->root, t, record, recordBack, &v), 0);
    // The first callback sees children before their parent, left to right. The second then runs
    // over the whole tree again, still children first but with siblings right to left, so U and Q
    // come before T, S and P.
    EXPECT_EQ(joined(v.names), "S T P U Q R ~U ~Q ~T ~S ~P ~R");
    v.names.clear();
    EXPECT_EQ(node_walkchildren(t->root->firstchild, t, record, recordBack, &v), 0);
    // The starting node P is left out: its children are visited forwards, then backwards.
    EXPECT_EQ(joined(v.names), "S T ~T ~S");
    {
        vqtest::CaptureFd out(1);
        // Without a callback the walk prints the names to standard output, one on each line, in
        // breadth-first order.
        EXPECT_EQ(tree_walk(t, nullptr, nullptr), 0);
        EXPECT_EQ(out.text(), "R\nP\nQ\nS\nT\nU\n");
    }
    // A tree without a root is an error for these walks, not an empty success.
    consumer_tree empty = {};
    EXPECT_EQ(tree_walk(&empty, record, &v), -1);
    EXPECT_EQ(tree_walkpreorder(&empty, record, &v), -1);

    // Hash walks: every node once by name, twice by path.
    ASSERT_EQ(treemakehashes(t), 0);
    Visits h;
    EXPECT_EQ(tree_walkhashnodes(t, record, &h), 0);
    EXPECT_EQ(h.names.size(), 5u);
    EXPECT_EQ(h.endCalls, 1);
    Visits hp;
    EXPECT_EQ(tree_walkhashpaths(t, record, &hp), 0);
    EXPECT_EQ(hp.names.size(), 10u);
    tree_markOrder(t);
    std::string orders;
    // Numbers follow breadth-first order from 0. The root has to be fetched with the empty key,
    // since its name is not in the index.
    for (const char *n : {"R", "P", "Q", "S", "T", "U"})
        orders += std::to_string(tree_gimmenode(t, strcmp(n, "R") == 0 ? "" : n)->order);
    EXPECT_EQ(orders, "012345");
    tree_rm(t);
}

TEST(ConsumerTreeTest, LinkingAndSorting) {
    consumer_tree *t = build("R", {{"d", "R"}, {"b1", "R"}, {"c", "R"}, {"b2", "R"}, {"a", "R"}});
    consumer_treenode *r = t->root;
    // sortChildren takes a node, a tree and a void * argument, like the walk callbacks, so the
    // comparison function travels as that argument. A comparison that finds all equal must leave
    // the order as it was.
    EXPECT_EQ(sortChildren(r, t, reinterpret_cast<void *>(allEqual)), 0);
    EXPECT_EQ(children(r), "db1cb2a");
    // Equal first letters keep their order.
    sortChildren(r, t, reinterpret_cast<void *>(byFirstLetter));
    EXPECT_EQ(children(r), "ab1b2cd");
    EXPECT_EQ(r->firstchild->left, nullptr);
    EXPECT_EQ(r->lastchild->right, nullptr);

    consumer_treenode *b3 = treemakenode("b3");
    b3->weight = makeweight();
    // b3 ties with b1 and b2 under this comparison and goes behind them, before the first greater
    // child. That child, c, is returned.
    EXPECT_STREQ(treeputchild2(r, b3, byFirstLetter)->name, "c");
    EXPECT_EQ(children(r), "ab1b2b3cd");
    consumer_treenode *z = treemakenode("z");
    z->weight = makeweight();
    // No child is greater than z, so it goes to the end, and the result is its left neighbour d
    // instead of a right one.
    EXPECT_STREQ(treeputchild2(r, z, byName)->name, "d");
    EXPECT_EQ(children(r), "ab1b2b3cdz");
    consumer_treenode *first = treemakenode("0");
    first->weight = makeweight();
    // This variant takes no comparison: the node goes to the front and the former first child is
    // returned.
    EXPECT_STREQ(treeputchild3(r, first)->name, "a");
    EXPECT_EQ(children(r), "0ab1b2b3cdz");

    // Trim the first and the last child, then replace one in the middle.
    treetrim(first);
    // Unlinking and freeing are separate steps. Freeing a node that is still linked would leave
    // its siblings and parent pointing at released memory.
    treefreenode(first);
    treetrim(z);
    treefreenode(z);
    EXPECT_EQ(children(r), "ab1b2b3cd");
    consumer_treenode *x = treemakenode("x");
    x->weight = makeweight();
    consumer_treenode *c = r->lastchild->left;
    // The replaced node is handed back unlinked but not freed. It has to stay alive for the call
    // two lines down, which shows that replacing a node under the wrong parent gives null.
    EXPECT_EQ(treereplacenode(r, c, x), c);
    EXPECT_EQ(children(r), "ab1b2b3xd");
    EXPECT_EQ(treereplacenode(x, c, x), nullptr);
    treefreenode(c);
    consumer_treenode *y = treemakenode("y");
    y->weight = makeweight();
    consumer_treenode *oldFirst = r->firstchild;
    EXPECT_EQ(treeAddNodeToLeft(y, oldFirst), oldFirst);
    EXPECT_EQ(children(r), "yab1b2b3xd");
    EXPECT_EQ(treeAddNodeToLeft(nullptr, y), nullptr);

    tree_simplesort(t, byName);
    EXPECT_EQ(children(r), "ab1b2b3dxy");
    tree_rm(t);
}

TEST(ConsumerTreeTest, CopiesCarryPoliciesButNotLending) {
    consumer_tree *t = build("T", {{"dept", "T"}, {"team", "dept"}});
    EXPECT_EQ(tree_dup(t), nullptr);  // never indexed
    ASSERT_EQ(treemakehashes(t), 0);
    t->flags = TREE_F_HYBRID;
    consumer_treenode *team = tree_gimmenode(t, "team");
    team->preferenceLevel = 3;
    auto *w = static_cast<consumer_weight *>(team->weight);
    w->priority = 9;
    w->baskets[BASKET_SHARE].share = 4;
    w->baskets[BASKET_LEND].lendingLimit = 5;
    // This block and the duplicated text below come from the heap because the tree takes them
    // over; the test does not free them itself.
    w->when = static_cast<windoz_t *>(calloc(1, sizeof(windoz_t)));
    w->when->endHour = 17;
    consumer_weight *policy = makeweight();
    policy->baskets[BASKET_OWN].configured = 6;
    enqueueLink(policy->borrowFrom, strdup("other"));
    enqueueLink(team->policies, policy);

    consumer_tree *copy = tree_dup(t);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->flags, TREE_F_HYBRID);
    consumer_treenode *c = tree_gimmenode(copy, "/T/dept/team");
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, team);
    EXPECT_EQ(tree_gimmenode(copy, "team"), c);
    // The copy answers to the name and the full path, but not to the path without the root's part,
    // which a tree indexed by treemakehashes does accept.
    EXPECT_EQ(tree_gimmenode(copy, "/dept/team"), nullptr);
    EXPECT_EQ(c->preferenceLevel, 3);
    EXPECT_STREQ(c->parent->name, "dept");
    auto *cw = static_cast<consumer_weight *>(c->weight);
    EXPECT_EQ(cw->priority, 9);
    EXPECT_EQ(cw->baskets[BASKET_SHARE].share, 4);
    // The source's limit of 5 is not carried over; the copy gets the no-limit value.
    EXPECT_EQ(cw->baskets[BASKET_LEND].lendingLimit, TREE_NO_LIMIT);
    ASSERT_NE(cw->when, nullptr);
    // The copy needs a block of its own, because both trees are released separately below.
    EXPECT_NE(cw->when, w->when);
    EXPECT_EQ(cw->when->endHour, 17);
    ASSERT_EQ(c->policies->count, 1);
    auto *cp = static_cast<consumer_weight *>(visitLink(c->policies));
    EXPECT_EQ(cp->baskets[BASKET_OWN].configured, 6);
    // The policy itself is copied, but its borrowFrom list arrives empty although the source names
    // "other".
    EXPECT_EQ(cp->borrowFrom->count, 0);
    EXPECT_EQ(copy->leafs->count, 1);
    tree_rm(copy);
    // Releasing the source frees the borrowFrom text too (a leak otherwise).
    tree_rm(t);
}

TEST(ConsumerTreeTest, ReleasesWholeTreesAndBranches) {
    consumer_tree *t = build("T", {{"a", "T"}, {"b", "a"}, {"c", "a"}, {"d", "T"}});
    ASSERT_EQ(treemakehashes(t), 0);
    consumer_treenode *a = tree_gimmenode(t, "a");
    // This takes b and c along with a, so the pointer a must not be used afterwards.
    treecutbranch(a);
    EXPECT_EQ(children(t->root), "d");
    // Nodes linked after indexing are released with the tree as well.
    consumer_treenode *e = treemakenode("e");
    e->weight = makeweight();
    treeputchild(t->root, e);
    tree_rm(t);

    consumer_tree *h = treemaketree("consumers");
    h->root = treemakenode("consumers");
    // In this tree the weight slot holds a user property record instead of a consumer_weight, so
    // the branch is released with treecutHbranch and not through tree_rm.
    h->root->weight = makeuserprop();
    consumer_treenode *n = treemakenode("x");
    auto *p = makeuserprop();
    EXPECT_EQ(p->rebalance, 1);
    // The key carries the information. The value 1 is a mere non-null marker and not an address,
    // so a release must not follow or free it.
    hashinstall(p->admins, "bob", reinterpret_cast<void *>(1));
    p->executionUser = strdup("svc");
    n->weight = p;
    treeputchild(h->root, n);
    treecutHbranch(h->root);
    // The root went with its branch, so the pointer is cleared before treefreeroot sees the tree.
    h->root = nullptr;
    treefreeroot(h);
}

TEST(ConsumerTreeTest, Listings) {
    gridtest::GridLogCapture log;
    consumer_tree *t = build("T", {{"a", "T"}, {"b", "T"}, {"c", "a"}});
    tree_print(t, "lbl");
    EXPECT_TRUE(log.has(4, "tree_print(): lbl,  T  a  b  c "));
    std::vector<std::pair<std::string, std::string>> many;
    // The names alone take 10 * 5 + 90 * 6 + 300 * 7 = 2,690 characters, more than the 2,047 that
    // a listing keeps after its label. The surplus is cut off and not continued on a second line.
    for (int i = 0; i < 400; i++) many.push_back({"node" + std::to_string(i), "W"});
    consumer_tree *w = build("W", many);
    log.clear();
    tree_print(w, "big");
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].size(), std::string("4 tree_print(): big, ").size() + 2047);
    tree_rm(w);
    tree_rm(t);

    consumer_treenode *n = treemakenode("x");
    auto *p = makeuserprop();
    hashinstall(p->admins, "bob", reinterpret_cast<void *>(1));
    p->executionUser = strdup("svc");
    n->weight = p;
    log.clear();
    pconsumer(n, nullptr, nullptr);
    // pconsumer has the shape of a walk callback, so it must accept the null node of an end call.
    // That call logs nothing: the four lines below come from n.
    pconsumer(nullptr, nullptr, nullptr);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"6 pconsumer(): consumer x :", "6 pconsumer(): Number of admins is 1",
                                                     "6 pconsumer(): bob", "6 pconsumer(): Execution user is svc"}));
    // This node was never linked into a tree, so it is released on its own, together with its
    // property record.
    treefreeHnode(n);
}
