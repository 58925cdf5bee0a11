// The weight arithmetic of consumer trees (grid/svcctl/consumer_tree.h):
// each sibling's fraction of its group's shares, usage updates applied to a
// node and every ancestor with a fixed decay of the usage history, and the
// listing of a node's weight figures.
//
// The decay factor is set without a lock on the first update of the process;
// updates of one tree from several threads need the caller's locking.
#pragma once

#include <cstdint>

#include "grid/svcctl/consumer_tree.h"

// Operations of updNodeWeight.
#define WEIGHT_OP_USE 0
#define WEIGHT_OP_RESERVE 1
#define WEIGHT_OP_DECAY 2
#define WEIGHT_OP_COUNTA 3
#define WEIGHT_OP_DECAYED 4
#define WEIGHT_OP_FREE 5
#define WEIGHT_OP_COUNTB 6
#define WEIGHT_OP_LENT 7
#define WEIGHT_OP_BERESERVED 8

struct weight_update {
    int32_t value;
    int32_t op;      // WEIGHT_OP_*
    int32_t basket;  // BASKET_*
};

// Fractions of every sibling group of the tree (the root is in none); with
// withCounterpart each group is recomputed with recomputeweightDB. 0.
int treemath(consumer_tree *tree, int withCounterpart);
// The same for every group below the node, without the counterpart step. 0.
int subtreemath(consumer_treenode *node);
// The share and own fractions of the group that starts at first (right links).
// A share of 0 or less, or a group total of 0 or less, gives 0.0.
void computeweight2(consumer_treenode *first);
// The group's share fractions counting only siblings whose counterpart's
// current weight has a total-basket dbcount above 0. 0.
int recomputeweightDB(consumer_treenode *first);

// Applies one update to one basket; an index or operation out of range is a
// programming error and ends the process.
void updNodeWeight(consumer_weight *w, const weight_update *u);
// The node's weight, then every ancestor's up to the root. 0.
int updNodeParents(consumer_treenode *node, const weight_update *u);
int updBranchBaskets(consumer_treenode *node, int value, int op, int basket);
// By consumer name (every node of the name) or path (full or shortened),
// listing each updated node; -1 with a warning when the key names no node.
int updNodeParentsByPath(consumer_tree *tree, const char *key, const weight_update *u);

// Lists the node's weight figures at debug level (warning when
// adjustLogLevel is set), each line led by prefix. 0.
int pnode2(consumer_treenode *node, consumer_tree *tree, const char *prefix);
