// The consumer tree library: one tree per distribution tree of
// ConsumerTrees.xml (grid/svcctl/tree_policy_file.h) and one hierarchy tree
// of every consumer with its properties (grid/svcctl/tree_hierarchy.h).
// Records, linking, the name and path indexes with the leaf list, walks,
// sorting and numbering, deep copies, releases and the debug listings. The
// share arithmetic is grid/svcctl/consumer_weight.h.
//
// Ownership: a tree owns its root and, through the child links, every node;
// the indexes and the leaf list only reference nodes. A node owns its name,
// path, current weight (or properties) and policies. A weight owns its time
// window, its lendTo entries with their names and its borrowFrom texts.
//
// Nothing here locks. makepaths builds paths in static storage, so two trees
// must not be indexed at the same time from different threads.
#pragma once

#include <cstdint>

#include "grid/transport/grid_hash.h"
#include "grid/transport/link_list.h"
#include "grid/transport/time_window.h"

#define BASKET_TOTAL 0
#define BASKET_OWN 1
#define BASKET_SHARE 2
#define BASKET_BORROW 3
#define BASKET_LEND 4
#define BASKET_NUM 5

// Share kinds of the share basket's `configured`.
#define SHARE_KIND_RATIO 0
#define SHARE_KIND_OWNED (-1)
#define SHARE_KIND_BORROWONLY (-2)

#define TREE_F_HYBRID 4u
#define TREE_F_ADJUST 8u

// Limits that mean "not limited".
#define TREE_NO_LIMIT 2147483647

// Longest path makepaths builds, and the deepest node below the root.
#define TREE_MAX_PATH 1024
#define TREE_MAX_DEPTH 255

struct consumer_treenode;
struct consumer_tree;

struct weight_basket {
    char *name;               // a LendTo entry's borrower
    consumer_treenode *node;  // a lent record's borrower node
    int32_t total;
    int32_t free;
    int32_t use;
    int32_t countA;
    int32_t countB;
    int32_t boostForExclusive;
    int32_t share;  // configured shares, or hybrid owned slots
    double dshare;  // share as a fraction of the siblings' shares
    int32_t planned;
    double dplanned;
    int32_t shareLimit;
    int32_t reserveConf;
    int32_t configured;  // own basket: Ownership; share basket: SHARE_KIND_*
    int32_t lendLimit;
    int32_t lent;
    int32_t lendingLimit;
    int32_t borrowLimit;
    double decayed;
    int32_t reserve;
    int32_t beReserved;
    int32_t dbcount;
    int32_t engine[8];  // the distribution engine's counters, carried unread
};

struct consumer_weight {
    int32_t priority;
    weight_basket baskets[BASKET_NUM];
    windoz_t *when;  // owned; null when the policy always applies
    link_t *engineList1;
    link_t *engineList2;
    link_t *borrowFrom;  // owned texts
    link_t *engineList3;
    hashtab_t *engineTable;  // entries and values owned
    link_t *lendTo;          // owned weight_basket entries
    hashtab_t *lentTo;       // path -> weight_basket, values referenced
};

struct consumer_userprop {
    hashtab_t *admins;  // user name -> non-null marker
    hashtab_t *users;
    char *executionUser;
    int32_t reclaimTimeout;
    int32_t rebalance;
    int32_t slaBreachAlertMinimum;
    int32_t slaBreachAlertTimeout;
};

struct consumer_treenode {
    char *name;
    char *path;  // null until indexed
    consumer_treenode *parent;
    consumer_treenode *firstchild, *lastchild;
    consumer_treenode *left, *right;
    void *weight;  // consumer_weight, or consumer_userprop in the hierarchy tree
    consumer_tree *tree;
    link_t *policies;  // consumer_weight, owned, in file order
    consumer_treenode *counterpart;
    int32_t preferenceLevel;
    int32_t order;
};

struct consumer_tree {
    char *name;
    consumer_treenode *root;
    hashtab_t *nodebyname;  // name -> link_t of nodes (the lists are the tree's)
    hashtab_t *nodebypath;  // full and shortened path -> node
    link_t *leafs;
    consumer_tree *next;
    link_t *resgroups;  // owned texts, at most one
    char *version;
    int32_t distributeBy;  // 0, 1 EqualFreeSlot, 2 Exclusive
    uint32_t flags;
};

// Library settings, 0 at start; the embedding program may set them.
extern int maxPreferenceLevel;
extern int enableBorrowOnlyConsumer;
extern int adjustLogLevel;

// A walk callback: (node, tree, argument). The end call passes null node and
// tree. A negative result stops the walk, which returns it.
typedef int (*treeWalkFunc)(consumer_treenode *node, consumer_tree *tree, void *arg);
typedef int (*treeWalkFunc3)(consumer_treenode *node, consumer_tree *tree, void *a, void *b, void *c);
// A node callback of the depth-first node walks.
typedef int (*treeNodeFunc)(consumer_treenode *node, consumer_tree *tree, void *arg);
// Ordering of the sorts: negative when x goes before y.
typedef int (*treeCompareFunc)(consumer_treenode *x, consumer_treenode *y);

// Records. Null when memory runs out (what was made is released).
consumer_tree *treemaketree(const char *name);
consumer_treenode *treemakenode(const char *name);
consumer_weight *makeweight(void);
consumer_userprop *makeuserprop(void);
// Release a weight with everything it owns, borrowFrom texts included (both
// names are kept for callers of either).
void rmweight(consumer_weight *w);
void rmweight2(consumer_weight *w);
void rmuserprop(consumer_userprop *p);

// Linking.
consumer_treenode *treeputchild(consumer_treenode *parent, consumer_treenode *child);
consumer_treenode *treeputchild3(consumer_treenode *parent, consumer_treenode *child);
consumer_treenode *treeputchild2(consumer_treenode *parent, consumer_treenode *child, treeCompareFunc compare);
void treeaddchild(consumer_treenode *parent, consumer_treenode *child);
consumer_treenode *treeAddNodeToLeft(consumer_treenode *node, consumer_treenode *sibling);
consumer_treenode *treereplacenode(consumer_treenode *parent, consumer_treenode *old, consumer_treenode *repl);
void treetrim(consumer_treenode *node);

// Indexes. makepaths returns -1 for a name used twice in the tree, a path
// longer than TREE_MAX_PATH or a node deeper than TREE_MAX_DEPTH.
int treemakehashes(consumer_tree *tree);
int makepaths(consumer_treenode *node, consumer_tree *tree, void *arg);
consumer_treenode *tree_gimmenode(consumer_tree *tree, const char *key);
int makeleafs(consumer_treenode *node, consumer_tree *tree, void *arg);
int tree_remakeleafs(consumer_tree *tree);

// Walks; without a callback the breadth-first walks print each name.
int tree_walk(consumer_tree *tree, treeWalkFunc fn, void *arg);
int tree_walk2(consumer_tree *tree, treeWalkFunc fn, void *arg);
int tree_walk_3(consumer_tree *tree, treeWalkFunc3 fn, void *a, void *b, void *c);
int tree_walkpreorder(consumer_tree *tree, treeWalkFunc fn, void *arg);
int tree_walkdepthfirst(consumer_tree *tree, treeWalkFunc fn, void *arg);
// The subtree in post-order with forward, then in reverse post-order (last
// child first) with backward; each node gets each callback once.
int node_walkdepthfirst(consumer_treenode *node, consumer_tree *tree, treeNodeFunc forward,
                        treeNodeFunc backward, void *arg);
int node_walkchildren(consumer_treenode *node, consumer_tree *tree, treeNodeFunc forward, treeNodeFunc backward,
                      void *arg);
int tree_walkhashnodes(consumer_tree *tree, treeWalkFunc fn, void *arg);
int tree_walkhashpaths(consumer_tree *tree, treeWalkFunc fn, void *arg);

// Ordering and numbering. sortChildren's argument is a treeCompareFunc; the
// sort is stable.
int sortChildren(consumer_treenode *node, consumer_tree *tree, void *compare);
int tree_simplesort(consumer_tree *tree, treeCompareFunc compare);
void tree_markOrder(consumer_tree *tree);

// Copying.
consumer_tree *tree_dup(consumer_tree *tree);
void wcp(consumer_weight *dst, const consumer_weight *src);
int cptimew(consumer_treenode *dst, consumer_treenode *src);

// Releasing.
void treefreeroot(consumer_tree *tree);
void freetrees(consumer_tree *tree);
void treefreenode(consumer_treenode *node);
void treefreenode2(consumer_treenode *node);
void treefreeHnode(consumer_treenode *node);
void treecutbranch(consumer_treenode *node);
void treecutbranch2(consumer_treenode *node);
void treecutHbranch(consumer_treenode *node);
// Releases the whole policy tree: every node (whether or not the indexes are
// current) and the tree record.
void tree_rm(consumer_tree *tree);

// Listings through the grid client log.
int pnode(consumer_treenode *node, consumer_tree *tree, void *arg);
void tree_print(consumer_tree *tree, const char *label);
int pconsumer(consumer_treenode *node, consumer_tree *tree, void *arg);
int treecomputesize(consumer_tree *tree);
