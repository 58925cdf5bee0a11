#include "grid/svcctl/consumer_weight.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <syslog.h>
#include <vector>

#include "grid/transport/grid_log.h"

namespace {

int first = 1;
double fdecay = 0.0;

consumer_weight *weightOf(consumer_treenode *n) {
    return n != nullptr ? static_cast<consumer_weight *>(n->weight) : nullptr;
}

// Breadth first from the children of start: each group once, then the
// groups of its members that have children.
void groupsBelow(consumer_treenode *start, bool counterpart) {
    std::vector<consumer_treenode *> queue{start};
    for (size_t i = 0; i < queue.size(); i++) {
        consumer_treenode *group = queue[i]->firstchild;
        if (group == nullptr) continue;
        computeweight2(group);
        if (counterpart) recomputeweightDB(group);
        for (consumer_treenode *c = group; c != nullptr; c = c->right)
            if (c->firstchild != nullptr) queue.push_back(c);
    }
}

double fraction(int32_t part, int64_t total) {
    return part >= 1 && total > 0 ? static_cast<double>(part) / static_cast<double>(total) : 0.0;
}

// Counters are added in 64 bits and clamped to the 32-bit field, so that an
// update at the limits saturates instead of wrapping.
void addClamped(int32_t &field, int32_t value) {
    int64_t sum = static_cast<int64_t>(field) + value;
    if (sum > INT32_MAX) sum = INT32_MAX;
    if (sum < INT32_MIN) sum = INT32_MIN;
    field = static_cast<int32_t>(sum);
}

void applyUp(consumer_treenode *node, const weight_update *u, bool list) {
    for (consumer_treenode *n = node; n != nullptr; n = n->parent) {
        consumer_weight *w = weightOf(n);
        if (w != nullptr) updNodeWeight(w, u);
        if (list) pnode2(n, nullptr, nullptr);
    }
}

}  // namespace

int treemath(consumer_tree *tree, int withCounterpart) {
    if (tree != nullptr && tree->root != nullptr) groupsBelow(tree->root, withCounterpart != 0);
    return 0;
}

int subtreemath(consumer_treenode *node) {
    if (node != nullptr) groupsBelow(node, false);
    return 0;
}

// The sums are kept in 64 bits so that a large site's shares cannot wrap.
void computeweight2(consumer_treenode *firstSibling) {
    int64_t totalShare = 0, totalOwn = 0;
    for (consumer_treenode *c = firstSibling; c != nullptr; c = c->right) {
        consumer_weight *w = weightOf(c);
        if (w == nullptr) continue;
        totalShare += w->baskets[BASKET_SHARE].share;
        totalOwn += w->baskets[BASKET_OWN].share;
    }
    for (consumer_treenode *c = firstSibling; c != nullptr; c = c->right) {
        consumer_weight *w = weightOf(c);
        if (w == nullptr) continue;
        w->baskets[BASKET_SHARE].dshare = fraction(w->baskets[BASKET_SHARE].share, totalShare);
        w->baskets[BASKET_OWN].dshare = fraction(w->baskets[BASKET_OWN].share, totalOwn);
    }
}

int recomputeweightDB(consumer_treenode *firstSibling) {
    if (firstSibling == nullptr || firstSibling->counterpart == nullptr) return 0;
    auto active = [](consumer_treenode *c) {
        consumer_weight *cw = weightOf(c->counterpart);
        return cw != nullptr && cw->baskets[BASKET_TOTAL].dbcount > 0;
    };
    int64_t total = 0;
    for (consumer_treenode *c = firstSibling; c != nullptr; c = c->right)
        if (weightOf(c) != nullptr && active(c)) total += weightOf(c)->baskets[BASKET_SHARE].share;
    for (consumer_treenode *c = firstSibling; c != nullptr; c = c->right) {
        consumer_weight *w = weightOf(c);
        if (w == nullptr) continue;
        weight_basket &b = w->baskets[BASKET_SHARE];
        b.dshare = 0.0;
        if (active(c) && b.share > 0) b.dshare = fraction(b.share, total);
        vem_syslog(LOG_DEBUG, "%s: node %s shares %d dshares %4.2f total of shares %d", "recomputeweightDB()",
                   c->name, b.share, b.dshare, static_cast<int>(total));
    }
    return 0;
}

void updNodeWeight(consumer_weight *w, const weight_update *u) {
    if (first) {
        fdecay = pow(10.0, -1.0 / 20.0);
        first = 0;
    }
    if (u->basket < 0 || u->basket >= BASKET_NUM) abort();
    weight_basket &b = w->baskets[u->basket];
    switch (u->op) {
    case WEIGHT_OP_USE:
        addClamped(b.use, u->value);
        if (u->value > 0) b.decayed += u->value;
        break;
    case WEIGHT_OP_RESERVE:
        addClamped(b.reserve, u->value);
        if (b.reserve < 0) b.reserve = 0;
        break;
    case WEIGHT_OP_DECAY:
        b.decayed *= fdecay;
        break;
    case WEIGHT_OP_COUNTA:
        addClamped(b.countA, u->value);
        break;
    case WEIGHT_OP_DECAYED:
        b.decayed += u->value;
        break;
    case WEIGHT_OP_FREE:
        addClamped(b.free, u->value);
        break;
    case WEIGHT_OP_COUNTB:
        addClamped(b.countB, u->value);
        break;
    case WEIGHT_OP_LENT:
        addClamped(b.lent, u->value);
        break;
    case WEIGHT_OP_BERESERVED:
        addClamped(b.beReserved, u->value);
        if (b.beReserved < 0) b.beReserved = 0;
        break;
    default:
        abort();
    }
}

int updNodeParents(consumer_treenode *node, const weight_update *u) {
    applyUp(node, u, false);
    return 0;
}

int updBranchBaskets(consumer_treenode *node, int value, int op, int basket) {
    weight_update u = {value, op, basket};
    return updNodeParents(node, &u);
}

int updNodeParentsByPath(consumer_tree *tree, const char *key, const weight_update *u) {
    if (tree == nullptr || key == nullptr) return -1;
    vem_syslog(LOG_DEBUG, "%s: tree %s by path %s", "updNodeParentsByPath()", tree->name, key);
    if (strchr(key, '/') == nullptr) {
        auto *list = static_cast<link_t *>(hashlookup(tree->nodebyname, key));
        if (list == nullptr) {
            vem_syslog(LOG_WARNING, "%s: node %s unknown by configuration, ignored", "updNodeParentsByPath()", key);
            return -1;
        }
        link_t *cur;
        traverseInit(list, &cur);
        void *p;
        while ((p = traverseLink(&cur)) != nullptr) applyUp(static_cast<consumer_treenode *>(p), u, true);
        return 0;
    }
    auto *n = static_cast<consumer_treenode *>(hashlookup(tree->nodebypath, key));
    if (n == nullptr) {
        vem_syslog(LOG_WARNING, "%s: path %s unknown by configuration, ignored", "updNodeParentsByPath()", key);
        return -1;
    }
    applyUp(n, u, true);
    return 0;
}

int pnode2(consumer_treenode *node, consumer_tree *, const char *prefix) {
    consumer_weight *w = weightOf(node);
    if (w == nullptr) return 0;
    int level = adjustLogLevel ? LOG_WARNING : LOG_DEBUG;
    const char *p = prefix != nullptr ? prefix : "";
    const char *path = node->path != nullptr ? node->path : "";
    vem_syslog(level, "%s: %s %s priority %d", p, node->name, path, w->priority);
    const weight_basket &t = w->baskets[BASKET_TOTAL];
    if (node->parent == nullptr) vem_syslog(level, "%s: total slots %d use %d free %d", p, t.total, t.use, t.total - t.use);
    const weight_basket &o = w->baskets[BASKET_OWN];
    vem_syslog(level, "%s: own %d free %d use %d total %d", p, o.configured, o.free, o.use, o.total);
    const weight_basket &s = w->baskets[BASKET_SHARE];
    vem_syslog(level,
               "%s: share %d dshare %4.2f planned %d dplanned %4.2f used %d free %d reserve %d beReserved %d "
               "boostForExclusive %d total %d",
               p, s.share, s.dshare, s.planned, s.dplanned, s.use, s.free, s.reserve, s.beReserved,
               s.boostForExclusive, s.free + s.use);
    vem_syslog(level, "%s: borrow %d use", p, w->baskets[BASKET_BORROW].use);
    link_t *cur;
    traverseInit(w->lendTo, &cur);
    void *e;
    while ((e = traverseLink(&cur)) != nullptr) {
        auto *rec = static_cast<weight_basket *>(hashlookup(w->lentTo, path));
        if (rec == nullptr) continue;
        vem_syslog(level, "%s: lent2 %s lend %d lent %d recalled %d", p,
                   rec->node != nullptr && rec->node->path != nullptr ? rec->node->path : "", rec->lendLimit,
                   rec->lent, rec->reserve);
    }
    return 0;
}
