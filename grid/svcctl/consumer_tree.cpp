/*
 * Builds trees of consumer nodes from calloc'ed records, links them through parent, child and
 * sibling pointers, and derives from those links two lookup tables and a leaf list. Nodes are
 * linked first; treemakehashes then walks the links, gives each node its path and fills the
 * tables, which tree_gimmenode and the hash walks read, while tree_dup needs the paths. Later
 * linking, sorting or trimming changes the pointers alone, so the tables and leaf list must be
 * rebuilt or kept up by the caller. Path building shares two static buffers. Releasing follows the
 * child links, with one release routine per kind of record held in a node's weight.
 */
#include "grid/svcctl/consumer_tree.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <syslog.h>
#include <vector>

#include "grid/transport/grid_log.h"

int maxPreferenceLevel = 0;
int enableBorrowOnlyConsumer = 0;
int adjustLogLevel = 0;

namespace {

// Path building of makepaths: the path buffer and the ancestor chain.
char namebuf[TREE_MAX_PATH + 1];
// Filled from the node up to the root, so index 0 is the node itself. The 256 entries hold the
// root and 255 levels below it.
consumer_treenode *v[TREE_MAX_DEPTH + 1];

char *dupText(const char *s) { return s != nullptr ? strdup(s) : nullptr; }

// The loop ends at the first null popLink returns, so an entry in the list must be a non-null
// malloc'ed text.
void freeTexts(link_t *list) {
    if (list == nullptr) return;
    void *p;
    while ((p = popLink(list)) != nullptr) free(p);
    finLink(list);
}

void freeBaskets(link_t *list) {
    if (list == nullptr) return;
    void *p;
    while ((p = popLink(list)) != nullptr) {
        auto *b = static_cast<weight_basket *>(p);
        // The name belongs to the entry, while its node pointer is just a reference and is left
        // alone.
        free(b->name);
        free(b);
    }
    finLink(list);
}

// Releases every list of a name index; the table stays, emptied. One walk:
// popping entries one by one searches the buckets from the first each time.
void dropNameLists(hashtab_t *tab) {
    if (tab == nullptr || tab->nent == 0) return;
    hashwalk_t w;
    hashwalkstart(tab, &w);
    void *p;
    while ((p = hashwalk(&w)) != nullptr) finLink(static_cast<link_t *>(p));
    // The entries must go once their lists are finished, or a later lookup would return a released
    // list.
    hashempty(tab);
}

void freePolicies(link_t *list, void (*rm)(consumer_weight *)) {
    if (list == nullptr) return;
    void *p;
    while ((p = popLink(list)) != nullptr) rm(static_cast<consumer_weight *>(p));
    finLink(list);
}

// Does not unlink the node: siblings, parent and indexes may still point at it, so the caller
// trims it first or has never linked it. The weight may be null, since the release function
// returns at once on null.
void freeNodeWith(consumer_treenode *n, void (*rm)(consumer_weight *)) {
    if (n == nullptr) return;
    rm(static_cast<consumer_weight *>(n->weight));
    freePolicies(n->policies, rm);
    free(n->name);
    free(n->path);
    free(n);
}

// Releases a subtree bottom up without recursion: the nodes in breadth-first
// order, then released last to first, so children go before their parents.
void cutBranch(consumer_treenode *n, void (*release)(consumer_treenode *)) {
    if (n == nullptr) return;
    std::vector<consumer_treenode *> all{n};
    for (size_t i = 0; i < all.size(); i++)
        for (consumer_treenode *c = all[i]->firstchild; c != nullptr; c = c->right) all.push_back(c);
    // Unlinking reads the parent and siblings of n and so comes before any release. It leaves the
    // child links below n alone, and the node list is already collected.
    treetrim(n);
    for (size_t i = all.size(); i-- > 0;) release(all[i]);
}

// The breadth-first walk shared by tree_walk and its twins; fn is called
// through call(node, tree).
template <typename Call>
int walkBreadth(consumer_tree *tree, Call call) {
    // The callback runs before the node's children are queued, so it may reorder them and the walk
    // follows the new order, but it must not release the node. A tree without a root gives -1.
    if (tree == nullptr || tree->root == nullptr) return -1;
    link_t *queue = initLink();
    if (queue == nullptr) return -1;
    int rc = 0;
    enqueueLink(queue, tree->root);
    void *p;
    while ((p = popLink(queue)) != nullptr) {
        auto *n = static_cast<consumer_treenode *>(p);
        rc = call(n, tree);
        if (rc < 0) break;
        for (consumer_treenode *c = n->firstchild; c != nullptr; c = c->right) enqueueLink(queue, c);
    }
    finLink(queue);
    // A stopped walk skips the end call. After a complete walk the result is that of the end call,
    // not of the last node; positive results do not stop anything.
    if (rc < 0) return rc;
    return call(nullptr, nullptr);
}

int printName(consumer_treenode *n) {
    if (n != nullptr) printf("%s\n", n->name != nullptr ? n->name : "");
    return 0;
}

int printWalk(consumer_tree *tree) {
    if (tree == nullptr || tree->root == nullptr) return -1;
    // The vector serves as both queue and visited list: the index moves forward while children are
    // appended behind it. Unlike walkBreadth there is no end call.
    std::vector<consumer_treenode *> all{tree->root};
    for (size_t i = 0; i < all.size(); i++) {
        printName(all[i]);
        for (consumer_treenode *c = all[i]->firstchild; c != nullptr; c = c->right) all.push_back(c);
    }
    return 0;
}

// Post-order over one subtree with one callback, children in the given order.
int postOrder(consumer_treenode *n, consumer_tree *tree, treeNodeFunc fn, void *arg, bool reverse) {
    // The next sibling is read after the child's callback has returned, so a callback must not
    // release the node it is given. Recursion goes as deep as the subtree.
    for (consumer_treenode *c = reverse ? n->lastchild : n->firstchild; c != nullptr;
         c = reverse ? c->left : c->right) {
        int rc = postOrder(c, tree, fn, arg, reverse);
        if (rc < 0) return rc;
    }
    return fn(n, tree, arg);
}

// Copies one node without linking or indexing it. The order and counterpart fields stay zero, and
// a missing source path stays null in the copy.
consumer_treenode *copyNode(consumer_tree *copy, consumer_treenode *src) {
    consumer_treenode *n = treemakenode(src->name);
    if (n == nullptr) return nullptr;
    n->tree = copy;
    n->preferenceLevel = src->preferenceLevel;
    if (src->path != nullptr && (n->path = strdup(src->path)) == nullptr) {
        treefreenode(n);
        return nullptr;
    }
    // The copy gets a weight even when the source has none; it then keeps the defaults of
    // makeweight.
    auto *w = makeweight();
    if (w == nullptr) {
        treefreenode(n);
        return nullptr;
    }
    if (src->weight != nullptr) wcp(w, static_cast<consumer_weight *>(src->weight));
    n->weight = w;
    cptimew(n, src);
    return n;
}

}  // namespace

// ---- Records ----

consumer_tree *treemaketree(const char *name) {
    // Zeroed memory leaves the fields not yet set at null, which lets the failure branch hand a
    // half-built record to treefreeroot.
    auto *t = static_cast<consumer_tree *>(calloc(1, sizeof(consumer_tree)));
    if (t == nullptr) return nullptr;
    t->name = dupText(name != nullptr ? name : "");
    t->nodebyname = hashmake(111);
    t->nodebypath = hashmake(10);
    t->leafs = initLink();
    t->resgroups = initLink();
    if (t->name == nullptr || t->leafs == nullptr || t->resgroups == nullptr) {
        treefreeroot(t);
        return nullptr;
    }
    return t;
}

// The new node has no weight, path or tree yet: the caller attaches the weight, and makepaths
// fills in the other two.
consumer_treenode *treemakenode(const char *name) {
    auto *n = static_cast<consumer_treenode *>(calloc(1, sizeof(consumer_treenode)));
    if (n == nullptr) return nullptr;
    n->name = dupText(name != nullptr ? name : "");
    n->policies = initLink();
    if (n->name == nullptr || n->policies == nullptr) {
        treefreenode(n);
        return nullptr;
    }
    return n;
}

consumer_weight *makeweight(void) {
    auto *w = static_cast<consumer_weight *>(calloc(1, sizeof(consumer_weight)));
    if (w == nullptr) return nullptr;
    w->engineList1 = initLink();
    w->engineList2 = initLink();
    w->borrowFrom = initLink();
    w->engineList3 = initLink();
    w->lendTo = initLink();
    w->engineTable = hashmake(11);
    w->lentTo = hashmake(11);
    if (w->engineList1 == nullptr || w->engineList2 == nullptr || w->borrowFrom == nullptr ||
        w->engineList3 == nullptr || w->lendTo == nullptr) {
        rmweight(w);
        return nullptr;
    }
    // Each of these limits belongs to one basket and must start as unlimited, because calloc would
    // otherwise leave it at 0. The same fields in the other baskets stay 0.
    w->baskets[BASKET_SHARE].shareLimit = TREE_NO_LIMIT;
    w->baskets[BASKET_BORROW].borrowLimit = TREE_NO_LIMIT;
    w->baskets[BASKET_LEND].lendingLimit = TREE_NO_LIMIT;
    return w;
}

consumer_userprop *makeuserprop(void) {
    auto *p = static_cast<consumer_userprop *>(calloc(1, sizeof(consumer_userprop)));
    if (p == nullptr) return nullptr;
    p->admins = hashmake(11);
    p->users = hashmake(11);
    // The one property that does not start at zero or null, apart from the two tables.
    p->rebalance = 1;
    return p;
}

// Nothing else references the borrowFrom texts (copies leave them behind),
// so both releases free them; a weight read from a file would leak them
// otherwise.
void rmweight(consumer_weight *w) {
    if (w == nullptr) return;
    // The engine lists are finished without freeing their entries, unlike borrowFrom and lendTo,
    // whose entries belong to the weight.
    finLink(w->engineList1);
    finLink(w->engineList2);
    freeTexts(w->borrowFrom);
    finLink(w->engineList3);
    // The two tables need different releases: the values in engineTable are owned and go with it,
    // while those in lentTo are references and must survive.
    hashfree(w->engineTable, nullptr);
    hashreffree(w->lentTo);
    freeBaskets(w->lendTo);
    free(w->when);
    free(w);
}

void rmweight2(consumer_weight *w) { rmweight(w); }

void rmuserprop(consumer_userprop *p) {
    if (p == nullptr) return;
    // The values are mere markers, so the tables are released without freeing them.
    hashreffree(p->admins);
    hashreffree(p->users);
    free(p->executionUser);
    free(p);
}

// ---- Linking ----

consumer_treenode *treeputchild(consumer_treenode *parent, consumer_treenode *child) {
    // Appends the child and returns the sibling now before it, or the parent when it is the first
    // child. The child's old parent and sibling links are overwritten without unlinking, so it
    // must not hang elsewhere. Its tree field is not set here.
    child->parent = parent;
    child->right = nullptr;
    consumer_treenode *last = parent->lastchild;
    child->left = last;
    if (last == nullptr) {
        parent->firstchild = parent->lastchild = child;
        return parent;
    }
    last->right = child;
    parent->lastchild = child;
    return last;
}

// The mirror of treeputchild: puts the child in front and returns the former first child, or the
// parent when there was none.
consumer_treenode *treeputchild3(consumer_treenode *parent, consumer_treenode *child) {
    child->parent = parent;
    child->left = nullptr;
    consumer_treenode *first = parent->firstchild;
    child->right = first;
    if (first == nullptr) {
        parent->firstchild = parent->lastchild = child;
        return parent;
    }
    first->left = child;
    parent->firstchild = child;
    return first;
}

// Expects the siblings to be in compare order already. The child goes before the first one it
// compares strictly below, so equals keep arrival order: into 1, 3, 3 a new 2 lands before the
// first 3 and returns that node, while a new 3 goes last and returns the former last child.
consumer_treenode *treeputchild2(consumer_treenode *parent, consumer_treenode *child, treeCompareFunc compare) {
    if (parent->firstchild == nullptr) {
        treeputchild(parent, child);
        return parent;
    }
    for (consumer_treenode *x = parent->firstchild; x != nullptr; x = x->right) {
        if (compare(child, x) < 0) {
            child->parent = parent;
            treeAddNodeToLeft(child, x);
            return x;
        }
    }
    consumer_treenode *last = parent->lastchild;
    treeputchild(parent, child);
    return last;
}

void treeaddchild(consumer_treenode *parent, consumer_treenode *child) {
    treeputchild(parent, child);
    // Must be set before indexing, since makepaths writes to the tables of the tree it is handed.
    // The parent therefore has to belong to a tree already. Only the child is indexed here, not
    // nodes below it.
    child->tree = parent->tree;
    makepaths(child, child->tree, nullptr);
}

// Inserts node directly before sibling and returns sibling. The parent's lastchild needs no
// change, because something always follows the new node.
consumer_treenode *treeAddNodeToLeft(consumer_treenode *node, consumer_treenode *sibling) {
    if (node == nullptr || sibling == nullptr) return nullptr;
    consumer_treenode *parent = sibling->parent;
    node->parent = parent;
    node->left = sibling->left;
    node->right = sibling;
    if (sibling->left != nullptr)
        sibling->left->right = node;
    else if (parent != nullptr)
        parent->firstchild = node;
    sibling->left = node;
    return sibling;
}

// Puts repl in the place of old and returns old, which stays unreleased and keeps its own parent
// and sibling pointers. Children are not moved: each node keeps its own. The indexes are not
// updated.
consumer_treenode *treereplacenode(consumer_treenode *parent, consumer_treenode *old, consumer_treenode *repl) {
    if (parent == nullptr || old == nullptr || repl == nullptr || old->parent != parent) return nullptr;
    repl->left = old->left;
    repl->right = old->right;
    repl->parent = parent;
    if (old->left != nullptr)
        old->left->right = repl;
    else
        parent->firstchild = repl;
    if (old->right != nullptr)
        old->right->left = repl;
    else
        parent->lastchild = repl;
    return old;
}

// Unlinks n from its parent and siblings but leaves n's own pointers as they were, and the indexes
// too. For an only child both parent branches apply, so firstchild and lastchild both become null.
void treetrim(consumer_treenode *n) {
    if (n == nullptr) return;
    consumer_treenode *p = n->parent;
    if (p != nullptr && p->firstchild == n) {
        assert(n->left == NULL);
        p->firstchild = n->right;
    }
    if (p != nullptr && p->lastchild == n) {
        assert(n->right == NULL);
        p->lastchild = n->left;
    }
    if (n->left != nullptr) n->left->right = n->right;
    if (n->right != nullptr) n->right->left = n->left;
}

// ---- Indexes ----

int treemakehashes(consumer_tree *tree) {
    if (tree == nullptr) return 0;
    void *p;
    // All three indexes are emptied first, because makepaths rejects a name it already finds in
    // the table and adds to the leaf list without looking for duplicates. On failure the walk
    // stops and the indexes hold just the nodes reached so far.
    while ((p = popLink(tree->leafs)) != nullptr) {
    }
    hashempty(tree->nodebypath);
    dropNameLists(tree->nodebyname);
    return tree_walk(tree, makepaths, nullptr);
}

// Breadth-first callback of treemakehashes, also called directly for one node by treeaddchild. The
// end call, with a null node, just clears the path buffer.
int makepaths(consumer_treenode *n, consumer_tree *r, void *) {
    if (n == nullptr) {
        namebuf[0] = 0;
        return 0;
    }
    n->tree = r;
    // The root is neither checked for duplicates nor indexed, so a consumer may bear the root's
    // name.
    if (n->parent != nullptr) {
        if (hashlookup(r->nodebyname, n->name) != nullptr) {
            vem_syslog(LOG_ERR, "makepaths(): duplicated consumer name %s", n->name);
            return -1;
        }
    }
    // An existing path is reused as it is. A node that was moved or renamed therefore keeps its
    // old path until that is freed and set to null before indexing.
    if (n->path == nullptr) {
        // The chain is bounded: a deeper node or a longer path fails the index.
        int depth = 0;
        for (consumer_treenode *a = n; a != nullptr; a = a->parent) {
            if (depth > TREE_MAX_DEPTH) return -1;
            v[depth++] = a;
        }
        size_t len = 0;
        namebuf[0] = 0;
        // Walks the chain from the root down. For b under a under root R the chain is b, a, R;
        // each name adds 2 characters, so len goes 2, 4, 6 and the buffer ends as "/R/a/b".
        for (int i = depth - 1; i >= 0; i--) {
            size_t add = strlen(v[i]->name) + 1;
            // Checked before writing. The buffer has one byte more than TREE_MAX_PATH, so a path
            // of exactly that length still has room for its terminator.
            if (len + add > TREE_MAX_PATH) return -1;
            namebuf[len] = '/';
            memcpy(namebuf + len + 1, v[i]->name, add - 1);
            len += add;
            namebuf[len] = 0;
        }
        if ((n->path = strdup(namebuf)) == nullptr) return -1;
    }
    if (n->parent != nullptr) {
        link_t *list = initLink();
        if (list == nullptr || enqueueLink(list, n) != 0) {
            finLink(list);
            return -1;
        }
        hashinstall(r->nodebyname, n->name, list);
        assert((hashlookup(r->nodebypath, n->path) == NULL));
        hashinstall(r->nodebypath, n->path, n);
        // Finds the second slash, which cuts off the root's name: "/R/a/b" is also filed as
        // "/a/b". The search cannot fail for a path built here, since a node below the root has at
        // least two slashes.
        const char *ptr = strchr(n->path + 1, '/');
        assert(ptr);
        hashinstall(r->nodebypath, ptr, n);
        vem_syslog(LOG_DEBUG, "node %s path %s in table", n->name, n->path);
        // The root is not counted as a leaf even when it has no children, the same rule as in
        // makeleafs.
        if (n->firstchild == nullptr) pushLink(r->leafs, n);
    }
    return 0;
}

// A null or empty key or "/" gives the root, a key without a slash is looked up as a name, and
// anything else as a path. The root is in neither table, so its own name or full path, such as
// "/R", does not find it.
consumer_treenode *tree_gimmenode(consumer_tree *tree, const char *key) {
    if (tree == nullptr) return nullptr;
    if (key == nullptr || key[0] == 0 || strcmp(key, "/") == 0) return tree->root;
    if (strchr(key, '/') == nullptr) {
        auto *list = static_cast<link_t *>(hashlookup(tree->nodebyname, key));
        return list != nullptr ? static_cast<consumer_treenode *>(visitLink(list)) : nullptr;
    }
    return static_cast<consumer_treenode *>(hashlookup(tree->nodebypath, key));
}

// The null check lets the end call of a walk pass through without effect.
int makeleafs(consumer_treenode *n, consumer_tree *tree, void *) {
    if (n != nullptr && tree != nullptr && n->parent != nullptr && n->firstchild == nullptr)
        enqueueLink(tree->leafs, n);
    return 0;
}

int tree_remakeleafs(consumer_tree *tree) {
    if (tree == nullptr) return -1;
    while (popLink(tree->leafs) != nullptr) {
    }
    // Pre-order lists the leaves from left to right as they hang in the tree: with a1 and a2 under
    // A, and B beside A, the order is a1, a2, B, where a breadth-first walk would meet B first.
    tree_walkpreorder(tree, makeleafs, nullptr);
    return 0;
}

// ---- Walks ----

int tree_walk(consumer_tree *tree, treeWalkFunc fn, void *arg) {
    if (fn == nullptr) return printWalk(tree);
    return walkBreadth(tree, [&](consumer_treenode *n, consumer_tree *t) { return fn(n, t, arg); });
}

int tree_walk2(consumer_tree *tree, treeWalkFunc fn, void *arg) { return tree_walk(tree, fn, arg); }

int tree_walk_3(consumer_tree *tree, treeWalkFunc3 fn, void *a, void *b, void *c) {
    if (fn == nullptr) return printWalk(tree);
    return walkBreadth(tree, [&](consumer_treenode *n, consumer_tree *t) { return fn(n, t, a, b, c); });
}

// Unlike tree_walk, it returns -1 for any negative callback result, drops the result of the end
// call, and fails instead of printing when there is no callback.
int tree_walkpreorder(consumer_tree *tree, treeWalkFunc fn, void *arg) {
    if (tree == nullptr || tree->root == nullptr || fn == nullptr) return -1;
    std::vector<consumer_treenode *> stack{tree->root};
    while (!stack.empty()) {
        consumer_treenode *n = stack.back();
        stack.pop_back();
        if (fn(n, tree, arg) < 0) return -1;
        // Pushed last to first so that the first child is on top of the stack and its whole
        // subtree comes before the next sibling.
        for (consumer_treenode *c = n->lastchild; c != nullptr; c = c->left) stack.push_back(c);
    }
    fn(nullptr, nullptr, arg);
    return 0;
}

// Children come before their parent and the root last. There is no end call, and a positive result
// from the callback is returned as 0.
int tree_walkdepthfirst(consumer_tree *tree, treeWalkFunc fn, void *arg) {
    if (tree == nullptr || tree->root == nullptr) return -1;
    if (fn == nullptr) return 0;
    int rc = postOrder(tree->root, tree, fn, arg, false);
    return rc < 0 ? rc : 0;
}

// Each callback visits every node of the subtree once: calling both halves
// again at every level below would visit a node at depth d 2^d times.
int node_walkdepthfirst(consumer_treenode *node, consumer_tree *tree, treeNodeFunc forward,
                        treeNodeFunc backward, void *arg) {
    if (node == nullptr) return 0;
    // The forward pass finishes over the whole subtree before the backward one starts, and a
    // failure in it skips the second. For n with children a and b the calls are forward a, b, n,
    // then backward b, a, n: the parent stays last in both.
    if (forward != nullptr) {
        int rc = postOrder(node, tree, forward, arg, false);
        if (rc < 0) return rc;
    }
    if (backward != nullptr) {
        int rc = postOrder(node, tree, backward, arg, true);
        if (rc < 0) return rc;
    }
    return 0;
}

// Calls back for direct children alone, neither for the node itself nor for anything deeper. The
// next sibling is read after the callback, so the callback must not release its node.
int node_walkchildren(consumer_treenode *node, consumer_tree *tree, treeNodeFunc forward, treeNodeFunc backward,
                      void *arg) {
    if (node == nullptr) return 0;
    if (forward != nullptr)
        for (consumer_treenode *c = node->firstchild; c != nullptr; c = c->right) {
            int rc = forward(c, tree, arg);
            if (rc < 0) return rc;
        }
    if (backward != nullptr)
        for (consumer_treenode *c = node->lastchild; c != nullptr; c = c->left) {
            int rc = backward(c, tree, arg);
            if (rc < 0) return rc;
        }
    return 0;
}

// Visits nodes in table order, which says nothing about their place in the tree. The root is not
// in the name table and so is not visited. A negative result ends the walk without the end call.
int tree_walkhashnodes(consumer_tree *tree, treeWalkFunc fn, void *arg) {
    if (tree == nullptr) return -1;
    hashwalk_t w;
    hashwalkstart(tree->nodebyname, &w);
    void *p;
    while ((p = hashwalk(&w)) != nullptr) {
        link_t *cur;
        traverseInit(static_cast<link_t *>(p), &cur);
        void *d;
        while ((d = traverseLink(&cur)) != nullptr) {
            auto *n = static_cast<consumer_treenode *>(d);
            if (fn == nullptr) {
                printName(n);
                continue;
            }
            int rc = fn(n, tree, arg);
            if (rc < 0) return rc;
        }
    }
    return fn != nullptr ? fn(nullptr, nullptr, arg) : 0;
}

// A node indexed by makepaths is filed under its full and its shortened path, so the callback gets
// it twice and must tolerate that.
int tree_walkhashpaths(consumer_tree *tree, treeWalkFunc fn, void *arg) {
    if (tree == nullptr) return -1;
    hashwalk_t w;
    hashwalkstart(tree->nodebypath, &w);
    void *p;
    while ((p = hashwalk(&w)) != nullptr) {
        auto *n = static_cast<consumer_treenode *>(p);
        if (fn == nullptr) {
            printf("%s\n", n->path != nullptr ? n->path : "");
            continue;
        }
        int rc = fn(n, tree, arg);
        if (rc < 0) return rc;
    }
    return fn != nullptr ? fn(nullptr, nullptr, arg) : 0;
}

// ---- Ordering ----

// A stable sort gives the order of the insertion sort (each child placed in
// front of the first earlier child it compares below) without its square
// cost on a parent of many children.
int sortChildren(consumer_treenode *node, consumer_tree *, void *compare) {
    // The end call of the walk arrives here with a null node and must do nothing.
    if (node == nullptr || compare == nullptr) return 0;
    auto cmp = reinterpret_cast<treeCompareFunc>(compare);
    std::vector<consumer_treenode *> kids;
    for (consumer_treenode *c = node->firstchild; c != nullptr; c = c->right) kids.push_back(c);
    if (kids.size() < 2) return 0;
    // The comparison has to be a consistent strict ordering, as std::stable_sort requires.
    // Children that compare equal keep their present order.
    std::stable_sort(kids.begin(), kids.end(),
                     [cmp](consumer_treenode *x, consumer_treenode *y) { return cmp(x, y) < 0; });
    node->firstchild = kids.front();
    node->lastchild = kids.back();
    // Relinks from the sorted vector. The two ends get null, which the sibling loops and the
    // asserts in treetrim rely on.
    for (size_t i = 0; i < kids.size(); i++) {
        kids[i]->left = i > 0 ? kids[i - 1] : nullptr;
        kids[i]->right = i + 1 < kids.size() ? kids[i + 1] : nullptr;
    }
    return 0;
}

// Sorts the children of every node: each callback sorts one sibling list before the walk queues
// it. The result is 0 even for a null tree.
int tree_simplesort(consumer_tree *tree, treeCompareFunc compare) {
    tree_walk2(tree, sortChildren, reinterpret_cast<void *>(compare));
    return 0;
}

// Numbers nodes breadth-first from 0 at the root: with children A and B, and a under A, the
// numbers are 1, 2 and 3. A root without children is left unnumbered. Sort first if the numbers
// are to follow the sorted order.
void tree_markOrder(consumer_tree *tree) {
    if (tree == nullptr || tree->root == nullptr || tree->root->firstchild == nullptr) return;
    int order = 0;
    walkBreadth(tree, [&](consumer_treenode *n, consumer_tree *) {
        if (n != nullptr) n->order = order++;
        return 0;
    });
}

// ---- Copying ----

void wcp(consumer_weight *dst, const consumer_weight *src) {
    dst->priority = src->priority;
    // The borrow and lend baskets, the lists and the tables of dst are not touched. The struct
    // copy shares the basket's name and node pointers, which rmweight does not free for these
    // embedded baskets.
    for (int b : {BASKET_TOTAL, BASKET_OWN, BASKET_SHARE}) dst->baskets[b] = src->baskets[b];
    // Drops the window dst had, so a weight can be copied into repeatedly. The two must be
    // different weights, since copying one onto itself would lose its window.
    free(dst->when);
    dst->when = nullptr;
    if (src->when != nullptr) {
        dst->when = static_cast<windoz_t *>(malloc(sizeof(windoz_t)));
        assert(dst->when && "w2->when");
        *dst->when = *src->when;
    }
}

// Appends copies in source order to whatever policies dst already has. On failure the copies made
// so far stay in dst and go when it is released.
int cptimew(consumer_treenode *dst, consumer_treenode *src) {
    link_t *cur;
    traverseInit(src->policies, &cur);
    void *p;
    while ((p = traverseLink(&cur)) != nullptr) {
        consumer_weight *w = makeweight();
        if (w == nullptr) return -1;
        wcp(w, static_cast<consumer_weight *>(p));
        enqueueLink(dst->policies, w);
    }
    return 0;
}

// Needs a source whose nodes have paths, because parents in the copy are found by path. Of the
// tree record itself just the name and flags are carried over.
consumer_tree *tree_dup(consumer_tree *src) {
    if (src == nullptr || src->root == nullptr || src->root->path == nullptr) return nullptr;
    consumer_tree *copy = treemaketree(src->name);
    if (copy == nullptr) return nullptr;
    copy->flags = src->flags;
    consumer_treenode *root = copyNode(copy, src->root);
    if (root == nullptr) {
        tree_rm(copy);
        return nullptr;
    }
    // Attached before any child is made, so that tree_rm in the failure branches reaches
    // everything linked so far.
    copy->root = root;
    std::vector<consumer_treenode *> queue{src->root};
    for (size_t qi = 0; qi < queue.size(); qi++) {
        // The copied root is not in the path table and is taken directly. Any other queued node
        // was copied and filed while its own parent was handled: copying R files A under "/R/A",
        // and A's turn finds it there to hang a1 below it.
        consumer_treenode *parent =
            qi == 0 ? root : static_cast<consumer_treenode *>(hashlookup(copy->nodebypath, queue[qi]->path));
        if (parent == nullptr) {
            tree_rm(copy);
            return nullptr;
        }
        for (consumer_treenode *c = queue[qi]->firstchild; c != nullptr; c = c->right) {
            if (c->firstchild != nullptr) queue.push_back(c);
            consumer_treenode *n = copyNode(copy, c);
            // The new node is not linked yet, so it is released separately from the tree.
            // Rejecting a missing path here also means that queued nodes have one to look up.
            if (n == nullptr || n->path == nullptr) {
                treefreenode(n);
                tree_rm(copy);
                return nullptr;
            }
            if (c->firstchild == nullptr) pushLink(copy->leafs, n);
            hashinstall(copy->nodebypath, n->path, n);
            auto *list = static_cast<link_t *>(hashlookup(copy->nodebyname, n->name));
            // Nodes sharing a name share one list here, where makepaths would reject the second.
            if (list == nullptr) hashinstall(copy->nodebyname, n->name, list = initLink());
            pushLink(list, n);
            treeputchild(parent, n);
        }
    }
    return copy;
}

// ---- Releasing ----

void treefreeroot(consumer_tree *tree) {
    // Releases the tree record, its indexes and its texts but no node, so the nodes must be
    // released before or belong elsewhere. Trees chained through next are left alone.
    if (tree == nullptr) return;
    free(tree->name);
    free(tree->version);
    // The name lists belong to the tree even when its nodes are released
    // elsewhere.
    dropNameLists(tree->nodebyname);
    // Frees the tables without their values. The values are nodes, or name lists that the previous
    // step has already released.
    hashreffree(tree->nodebyname);
    hashreffree(tree->nodebypath);
    finLink(tree->leafs);
    freeTexts(tree->resgroups);
    free(tree);
}

void freetrees(consumer_tree *tree) {
    while (tree != nullptr) {
        // Read before the record holding it is freed. As with treefreeroot, no nodes are released.
        consumer_tree *next = tree->next;
        treefreeroot(tree);
        tree = next;
    }
}

void treefreenode(consumer_treenode *node) { freeNodeWith(node, rmweight); }

void treefreenode2(consumer_treenode *node) { freeNodeWith(node, rmweight2); }

void treefreeHnode(consumer_treenode *n) {
    if (n == nullptr) return;
    // In the hierarchy tree the weight field holds a consumer_userprop, so such a node must come
    // here and not to treefreenode, which would release it as a consumer_weight.
    rmuserprop(static_cast<consumer_userprop *>(n->weight));
    freePolicies(n->policies, rmweight);
    free(n->name);
    free(n->path);
    free(n);
}

void treecutbranch(consumer_treenode *node) { cutBranch(node, treefreenode); }

void treecutbranch2(consumer_treenode *node) { cutBranch(node, treefreenode2); }

// The variant for branches whose nodes hold consumer_userprop; the two above are for nodes holding
// consumer_weight.
void treecutHbranch(consumer_treenode *node) { cutBranch(node, treefreeHnode); }

// Released through the child links rather than the name index, so a tree
// whose indexes are stale or incomplete (a failed read) loses nothing and
// frees nothing twice.
void tree_rm(consumer_tree *tree) {
    if (tree == nullptr) return;
    dropNameLists(tree->nodebyname);
    // Treats each node's weight as a consumer_weight, so this is not for the hierarchy tree. The
    // path table still points at the released nodes until treefreeroot drops it without following
    // them.
    treecutbranch(tree->root);
    tree->root = nullptr;
    treefreeroot(tree);
}

// ---- Listings ----

int pnode(consumer_treenode *node, consumer_tree *, void *) {
    if (node != nullptr) vem_syslog(LOG_DEBUG, "%s: node %s %p", "pnode()", node->name, static_cast<void *>(node));
    return 0;
}

void tree_print(consumer_tree *tree, const char *label) {
    if (tree == nullptr || tree->root == nullptr) {
        vem_syslog(LOG_INFO, "tree_print(): no root");
        return;
    }
    if (tree->root->firstchild == nullptr) {
        vem_syslog(LOG_INFO, "tree_print(): no child");
        return;
    }
    char buf[2048];
    size_t len = 0;
    buf[0] = 0;
    walkBreadth(tree, [&](consumer_treenode *n, consumer_tree *) {
        // Once the buffer is full the remaining names are left out, though the walk goes on to its
        // end.
        if (n == nullptr || len >= sizeof(buf) - 1) return 0;
        int w = snprintf(buf + len, sizeof(buf) - len, " %s ", n->name);
        // snprintf returns the length it wanted to write, not what fitted. At len 2040 a
        // 20-character name gives 22, and the sum 2062 is cut to 2047, so the remaining size
        // passed to snprintf cannot wrap around.
        if (w > 0) len = std::min(sizeof(buf) - 1, len + static_cast<size_t>(w));
        return 0;
    });
    vem_syslog(LOG_WARNING, "tree_print(): %s, %s", label != nullptr ? label : "", buf);
}

int pconsumer(consumer_treenode *node, consumer_tree *, void *) {
    if (node == nullptr) return 0;
    // Reads the weight as properties, so this is a callback for nodes of the hierarchy tree only.
    auto *p = static_cast<consumer_userprop *>(node->weight);
    vem_syslog(LOG_INFO, "%s: consumer %s %s:", "pconsumer()", node->name, node->path != nullptr ? node->path : "");
    if (p == nullptr) return 0;
    char name[255];
    // Pairs each table with its heading so that one loop prints both. Each title is used as a
    // format string and must take a text and then an int.
    struct {
        hashtab_t *tab;
        const char *title;
    } lists[] = {{p->admins, "%s: Number of admins is %d"}, {p->users, "%s: Number of users is %d"}};
    for (auto &l : lists) {
        if (l.tab == nullptr || l.tab->nent == 0) continue;
        vem_syslog(LOG_INFO, l.title, "pconsumer()", l.tab->nent);
        hashwalk_t w;
        hashwalkstart(l.tab, &w);
        while (hashwalk2(&w, name, sizeof(name)) != nullptr) vem_syslog(LOG_INFO, "%s: %s", "pconsumer()", name);
    }
    if (p->executionUser != nullptr) vem_syslog(LOG_INFO, "%s: Execution user is %s", "pconsumer()", p->executionUser);
    return 0;
}

int treecomputesize(consumer_tree *) { return 0; }
