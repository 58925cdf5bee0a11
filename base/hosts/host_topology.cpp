/*
 * Holds a host's hardware layout as a tree of nodes and builds, searches, copies, trims, compares,
 * prints and XDR-codes it. Each node keeps two growable arrays, attributes by value and children
 * by pointer, whose init and finalise callbacks tie an element's life to its slot: making a child
 * slot allocates a node, and dropping one frees the subtree. Values carry a type code that selects
 * how they are assigned, freed, sized and coded. The encoder, the decoder and the size functions
 * describe one wire layout and must change together. Filtering, duplicating and trimming build a
 * new tree and leave the source as it was.
 */
#include "base/hosts/host_topology.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "base/runtime/str_util.h"
#include "base/runtime/units.h"
#include "base/wire/xdr_prim.h"

namespace {

const int kNoMem = -12;
// Slots added at each growth, so a node's sixth attribute or child causes the second allocation.
const int kStep = 5;

// The address holds only until the array next grows, since growth may move the block. Attribute
// pointers therefore go stale after another attribute is added to the same node, while child
// nodes, allocated one by one, stay put.
char *elemAt(const xarray *arr, int i) {
    return static_cast<char *>(arr->items) + static_cast<size_t>(i) * static_cast<size_t>(arr->elemSize);
}

xattr *attrAt(const xtree *node, int i) { return reinterpret_cast<xattr *>(elemAt(&node->attrs, i)); }
xtree *childAt(const xtree *node, int i) { return *reinterpret_cast<xtree **>(elemAt(&node->children, i)); }

int attrInit(void *elem) { return xattr_init(static_cast<xattr *>(elem)); }
int attrFini(void *elem) { return xattr_fini(static_cast<xattr *>(elem)); }

// Finalises the elements from position n on and counts only the first n.
void xarrayTruncate(xarray *arr, int n) {
    // The count drops before the element is finalised, so a finalised element is never counted.
    // The block keeps its capacity for later adds.
    while (arr->count > n) {
        --arr->count;
        if (arr->finiFn != nullptr) arr->finiFn(elemAt(arr, arr->count));
    }
}

// Strings are the one value type that owns heap memory; the others live inside the union.
void releaseValue(xdata *d) {
    if (d->type == XDATA_STRING) default_free(d);
}

const xdataType *typeRow(int type) {
    if (type < 0 || type >= XDATA_NTYPES) return nullptr;
    return &xdataTypes[type];
}

}  // namespace

// A row's position is its type code, so the order is fixed by the XDATA_ constants. The fourth
// column is the wire size of a fixed-size value; the string row has 0 there and a size function
// beside it.
const xdataType xdataTypes[XDATA_NTYPES] = {
    {"unknown", nullptr, nullptr, 0, nullptr, default_xdr},
    {"int", default_assign, default_free, 4, nullptr, default_xdr},
    {"unsigned int", default_assign, default_free, 4, nullptr, default_xdr},
    {"float", default_assign, default_free, 4, nullptr, default_xdr},
    {"long64", default_assign, default_free, 8, nullptr, default_xdr},
    {"string", default_assign, default_free, 0, xdata_xdrsize_string, xdata_xdr_string},
};

// ---- Growable arrays ----

int xarray_init(xarray *arr, int step, int elemSize, int (*initFn)(void *), int (*finiFn)(void *)) {
    // Nothing is allocated until the first add. An items pointer already present is overwritten,
    // not freed, so the array must be new or finished.
    arr->count = 0;
    arr->capacity = 0;
    arr->step = step;
    arr->elemSize = elemSize;
    arr->items = nullptr;
    arr->initFn = initFn;
    arr->finiFn = finiFn;
    return 0;
}

int xarray_increase_capacity(xarray *arr) {
    // A step or element size that is not positive makes an array that cannot grow. The limit is
    // tested by subtraction so that the test itself cannot overflow an int.
    if (arr->step <= 0 || arr->elemSize <= 0 ||
        arr->capacity > std::numeric_limits<int>::max() - arr->step)
        return kNoMem;
    const size_t newCap = static_cast<size_t>(arr->capacity) + static_cast<size_t>(arr->step);
    // The result goes to a separate pointer because a failed realloc leaves the old block valid,
    // and the array must still own it.
    void *p = realloc(arr->items, newCap * static_cast<size_t>(arr->elemSize));
    if (p == nullptr) return kNoMem;
    arr->items = p;
    arr->capacity = static_cast<int>(newCap);
    return 0;
}

int xarray_new_obj(xarray *arr, void **elem) {
    if (arr->count >= arr->capacity) {
        int rc = xarray_increase_capacity(arr);
        if (rc < 0) return rc;
    }
    char *e = elemAt(arr, arr->count);
    // The element is counted only after its init succeeds, so a failed init leaves a spare slot
    // that will not be finalised.
    if (arr->initFn != nullptr) {
        int rc = arr->initFn(e);
        if (rc < 0) return rc;
    }
    ++arr->count;
    if (elem != nullptr) *elem = e;
    return 0;
}

// Copies the element's bytes without calling initFn, yet finiFn will run on it later: whatever the
// element points to belongs to the array from here on.
int xarray_add_obj(xarray *arr, const void *elem) {
    if (arr->count >= arr->capacity) {
        int rc = xarray_increase_capacity(arr);
        if (rc < 0) return rc;
    }
    memcpy(elemAt(arr, arr->count), elem, static_cast<size_t>(arr->elemSize));
    ++arr->count;
    return 0;
}

// Finalises the elements but keeps count and memory. Both finalisers used in the nodes null the
// pointer they free, so a second run over the same slots does nothing.
int xarray_kill_objs(xarray *arr) {
    if (arr->finiFn != nullptr)
        for (int i = 0; i < arr->count; ++i) arr->finiFn(elemAt(arr, i));
    return 0;
}

int xarray_fini(xarray *arr) {
    if (arr == nullptr) return 0;
    xarray_kill_objs(arr);
    free(arr->items);
    // Step, element size and callbacks survive, so the emptied array can be filled again without
    // another init.
    arr->items = nullptr;
    arr->count = 0;
    arr->capacity = 0;
    return 0;
}

// ---- Values and attributes ----

int xdata_va_assign(xdata *d, int type, va_list ap) {
    // An unlisted type is recorded with the value left untouched, and the call still returns 0.
    d->type = type;
    switch (type) {
    case XDATA_INT:
        d->value.i = va_arg(ap, int);
        break;
    case XDATA_UINT:
        d->value.u = va_arg(ap, unsigned int);
        break;
    case XDATA_FLOAT:
        // A float passed through variable arguments arrives as a double, so it must be read as
        // one.
        d->value.f = static_cast<float>(va_arg(ap, double));
        break;
    case XDATA_LONG64:
        // The caller must pass a true 64-bit value here; a plain int argument would not match what
        // is read.
        d->value.l = va_arg(ap, int64_t);
        break;
    case XDATA_STRING: {
        const char *s = va_arg(ap, const char *);
        // Null is stored first so that a failed copy leaves a string value that can still be
        // released. A null argument is kept as null and counts as success.
        d->value.s = nullptr;
        if (s != nullptr) {
            d->value.s = strdup(s);
            if (d->value.s == nullptr) return kNoMem;
        }
        break;
    }
    default:
        break;
    }
    return 0;
}

// Overwrites the value without releasing a string already there; xtree_new_attr releases the old
// one before assigning.
int default_assign(xdata *d, int type, ...) {
    va_list ap;
    va_start(ap, type);
    int rc = xdata_va_assign(d, type, ap);
    va_end(ap);
    return rc;
}

void default_free(xdata *d) {
    if (d->type == XDATA_STRING) {
        free(d->value.s);
        d->value.s = nullptr;
    }
}

int xattr_init(xattr *a) {
    a->key = 0;
    a->data.type = XDATA_UNKNOWN;
    a->data.value.l = 0;
    return 0;
}

int xattr_fini(xattr *a) {
    releaseValue(&a->data);
    return 0;
}

// ---- Nodes ----

int xtree_init(xtree *node) {
    node->type = 0;
    node->index = 0;
    xarray_init(&node->attrs, kStep, sizeof(xattr), attrInit, attrFini);
    // The slots hold pointers, and these callbacks make and destroy the nodes behind them. That is
    // what makes finishing a node recurse through its whole subtree.
    xarray_init(&node->children, kStep, sizeof(xtree *), xtree_new, xtree_kill);
    return 0;
}

// Frees what the node holds but not the node, so it also suits a node that was not allocated by
// malloc; xtree_destroy is for those that were.
int xtree_fini(xtree *node) {
    if (node == nullptr) return 0;
    xarray_fini(&node->children);
    xarray_fini(&node->attrs);
    return 0;
}

void xtree_destroy(xtree *node) {
    if (node == nullptr) return;
    xtree_fini(node);
    free(node);
}

int xtree_new(void *slot) {
    auto *node = static_cast<xtree *>(malloc(sizeof(xtree)));
    if (node == nullptr) return kNoMem;
    xtree_init(node);
    *static_cast<xtree **>(slot) = node;
    return 0;
}

int xtree_kill(void *slot) {
    auto **p = static_cast<xtree **>(slot);
    xtree_destroy(*p);
    *p = nullptr;
    return 0;
}

xattr *xtree_get_attr(xtree *node, int key) {
    if (node == nullptr) return nullptr;
    for (int i = 0; i < node->attrs.count; ++i)
        if (attrAt(node, i)->key == key) return attrAt(node, i);
    return nullptr;
}

// Sets the key's value, replacing an existing one, so keys added through here stay unique within a
// node. If copying a string fails, the attribute remains with a null string.
int xtree_new_attr(xtree *node, int key, int type, ...) {
    xattr *a = xtree_get_attr(node, key);
    if (a == nullptr) {
        void *e = nullptr;
        int rc = xarray_new_obj(&node->attrs, &e);
        if (rc < 0) return rc;
        a = static_cast<xattr *>(e);
        a->key = key;
    } else {
        // The old string is freed before the new one is copied, so the new text must not be the
        // attribute's present one.
        releaseValue(&a->data);
    }
    va_list ap;
    va_start(ap, type);
    int rc = xdata_va_assign(&a->data, type, ap);
    va_end(ap);
    return rc;
}

xattr *xtree_nth_attr(xtree *node, int pos) {
    if (node == nullptr || pos < 0 || pos >= node->attrs.count) return nullptr;
    return attrAt(node, pos);
}

xtree *xtree_nth_child(xtree *node, int pos) {
    if (node == nullptr || pos < 0 || pos >= node->children.count) return nullptr;
    return childAt(node, pos);
}

int xtree_new_child(xtree *node, xtree **child) {
    void *e = nullptr;
    int rc = xarray_new_obj(&node->children, &e);
    if (rc < 0) return rc;
    // The node's own address is handed out, not the slot's, so it stays valid when the children
    // array grows.
    if (child != nullptr) *child = *static_cast<xtree **>(e);
    return 0;
}

// The parent owns the child afterwards and destroys it with itself, so the child must come from
// malloc. On failure the caller still owns it.
int xtree_add_child(xtree *node, xtree *child) { return xarray_add_obj(&node->children, &child); }

const char *xtree_objType2Name(int type) {
    static const char *const names[] = {"Cluster", "Host", "NUMA", "Socket", "Cache", "core", "PU", "Group"};
    if (type < 1 || type > 8) return "UNKNOWN";
    return names[type - 1];
}

const char *xtree_attrKey2Name(int key) {
    static const char *const names[] = {"Name", "Flags", "Cache Size", "Node Memory",
                                        "Node Used Memory", "L", "Bind Enable", "Node in-use"};
    if (key < 1 || key > 8) return "UNKNOWN";
    return names[key - 1];
}

// Searches depth first for a child of the type standing at position n among its own siblings, not
// for the nth such node of the tree. With n = 1, a first socket holding one core gives nothing,
// and the search goes on to the second socket's core at position 1.
xtree *xtree_getSpecificNode(xtree *tree, int n, int type) {
    if (tree == nullptr) return nullptr;
    for (int i = 0; i < tree->children.count; ++i) {
        xtree *c = childAt(tree, i);
        if (c == nullptr) continue;
        if (c->type == type) {
            if (i == n) return c;
        } else if (c->type > type) {
            // Relies on type codes growing with depth: below a node of a higher type the asked one
            // cannot occur. Only this parent is given up; the caller goes on with its next
            // sibling.
            return nullptr;
        } else {
            xtree *r = xtree_getSpecificNode(c, n, type);
            if (r != nullptr) return r;
        }
    }
    return nullptr;
}

int xtree_ignoreObj(int type) { return (type < XTREE_HOST || type > XTREE_PU || type == XTREE_CACHE) ? 1 : 0; }

// Appends the attributes without looking for equal keys, so the target should have none yet, or
// they would be doubled.
int xattr_copy(xtree *dst, xtree *src) {
    if (src == nullptr || dst == nullptr) return 0;
    dst->index = src->index;
    dst->type = src->type;
    for (int i = 0; i < src->attrs.count; ++i) {
        const xattr *s = attrAt(src, i);
        void *e = nullptr;
        int rc = xarray_new_obj(&dst->attrs, &e);
        if (rc < 0) return rc;
        auto *d = static_cast<xattr *>(e);
        d->key = s->key;
        d->data = s->data;
        if (s->data.type == XDATA_STRING) {
            // The struct copy above made both nodes share one string. It is replaced by the
            // target's own copy, or by null on failure, so the two never free the same text.
            d->data.value.s = putstr_(s->data.value.s);
            if (d->data.value.s == nullptr) return kNoMem;
        }
    }
    return 0;
}

int xtree_setNode(xtree *dst, xtree *src) {
    if (dst == nullptr || src == nullptr) return -1;
    xtree *parent = dst;
    // Hosts and ignored types get no node of their own; their children move up to dst. For
    // example, cores under a cache under a socket end directly under the socket.
    if (src->type != XTREE_HOST && !xtree_ignoreObj(src->type)) {
        xtree *c = nullptr;
        if (xtree_new_child(dst, &c) < 0) return -1;
        xattr_copy(c, src);
        parent = c;
    }
    for (int i = 0; i < src->children.count; ++i)
        if (xtree_setNode(parent, childAt(src, i)) == -1) return -1;
    return 0;
}

xtree *xtree_filter(xtree *tree) {
    if (tree == nullptr) return nullptr;
    auto *root = static_cast<xtree *>(malloc(sizeof(xtree)));
    if (root == nullptr) return nullptr;
    xtree_init(root);
    xattr_copy(root, tree);
    // The root is copied by the line above, and a host passed here is not added again; only what
    // lies below it is.
    xtree_setNode(root, tree);
    return root;
}

int xnode_copy(xtree *dst, xtree *src) {
    int rc = xattr_copy(dst, src);
    if (src == nullptr || dst == nullptr) return rc;
    for (int i = 0; i < src->children.count; ++i) {
        xtree *c = nullptr;
        if (xtree_new_child(dst, &c) < 0) break;
        xnode_copy(c, childAt(src, i));
    }
    return rc;
}

xtree *xtree_duplicate(xtree *tree) {
    if (tree == nullptr) return nullptr;
    auto *root = static_cast<xtree *>(malloc(sizeof(xtree)));
    if (root == nullptr) return nullptr;
    xtree_init(root);
    xnode_copy(root, tree);
    return root;
}

// Visits a node before its children, which are read from it afterwards, so the visitor must leave
// the node alive.
int xtree_traverse(xtree *tree, void (*visitor)(xtree *node)) {
    if (tree == nullptr) return -1;
    if (visitor != nullptr) visitor(tree);
    for (int i = 0; i < tree->children.count; ++i) xtree_traverse(childAt(tree, i), visitor);
    return 0;
}

int xtree_getNodeAmt(xtree *tree, int type) {
    if (tree == nullptr) return 0;
    int n = 0;
    for (int i = 0; i < tree->children.count; ++i) {
        xtree *c = childAt(tree, i);
        if (c == nullptr) continue;
        // A match is counted without looking below it, and the root itself is not counted.
        n += (c->type == type) ? 1 : xtree_getNodeAmt(c, type);
    }
    return n;
}

int xtree_compare(xtree *x, xtree *y) {
    if (x == nullptr && y == nullptr) return 0;
    if (x == nullptr || y == nullptr) return 1;
    if (x->type != y->type || x->index != y->index || x->children.count != y->children.count) return 1;
    if (x->type == XTREE_HOST || x->type == XTREE_NUMA) {
        const float mx = xnode_get_mem(x);
        const float my = xnode_get_mem(y);
        const float diff = std::fabs(my - mx);
        const float mag = std::fabs(my);
        // The tolerance is relative to y: at 64000 a difference up to 0.64 passes, while at 0 only
        // an exact 0 does. Apart from this memory figure, attributes are not compared.
        if (static_cast<double>(diff) > static_cast<double>(mag) * 0.00001) return 1;
    }
    for (int i = 0; i < x->children.count; ++i) {
        xtree *cx = childAt(x, i);
        xtree *cy = childAt(y, i);
        if (cx == nullptr || cy == nullptr) {
            if (cx != cy) return 1;
            continue;
        }
        if (cx->type != cy->type || cx->index != cy->index) return 1;
        if (xtree_compare(cx, cy) != 0) return 1;
    }
    return 0;
}

int inCpuList(int cpu, const uint16_t *list, int len) {
    // The largest int as length stands for every CPU, and the list is then not read. Otherwise a
    // null list holds none.
    if (len == std::numeric_limits<int>::max()) return 1;
    if (list == nullptr) return 0;
    for (int i = 0; i < len; ++i)
        if (list[i] == cpu) return 1;
    return 0;
}

// Copies only branches that end in a listed PU. The result counts the children kept, plus one for
// a PU itself, and 0 tells the caller to drop the node. With list {1}, a core with PUs 0 and 1
// returns 1 and stays; a core with only PU 0 returns 0 and goes.
int xnode_trim(xtree *dst, xtree *src, const uint16_t *list, int len) {
    if (src == nullptr) return 0;
    int kept = 0;
    for (int i = 0; i < src->children.count; ++i) {
        xtree *c = childAt(src, i);
        if (c == nullptr) continue;
        if (c->type == XTREE_PU && !inCpuList(c->index, list, len)) continue;
        xtree *nc = nullptr;
        if (xtree_new_child(dst, &nc) < 0) return -1;
        if (xnode_trim(nc, c, list, len) > 0) {
            ++kept;
        } else {
            // The new child is the last one: drop it again.
            xarrayTruncate(&dst->children, dst->children.count - 1);
        }
    }
    if (src->type == XTREE_PU) ++kept;
    // Attributes wait until the node is known to stay, so none are copied for branches about to be
    // dropped.
    if (kept > 0) xattr_copy(dst, src);
    return kept;
}

xtree *xtree_trim(xtree *tree, const uint16_t *list, int len) {
    if (tree == nullptr) return nullptr;
    auto *root = static_cast<xtree *>(malloc(sizeof(xtree)));
    if (root == nullptr) return nullptr;
    xtree_init(root);
    // When something was kept, xnode_trim has already filled the root; copying again would double
    // its attributes. When nothing was, the result is the bare root without children.
    if (xnode_trim(root, tree, list, len) <= 0) xattr_copy(root, tree);
    return root;
}

float xnode_get_mem(xtree *node) {
    xattr *a = xtree_get_attr(node, XATTR_NODE_MEMORY);
    if (a == nullptr || a->data.type != XDATA_FLOAT) return 0.0f;
    return a->data.value.f;
}

// ---- Printing ----

namespace {

// The letter of a unit index in " KMGTPE"; none for 7 (the end of that
// text) and above, the blank of index 0 for -1 and below.
std::string unitLetter(int unit) {
    static const char letters[] = " KMGTPE";
    if (unit < 0) return " ";
    if (unit >= 7) return "";
    return std::string(1, letters[unit]);
}

}  // namespace

void format_mem(xtree *node, int unit, char *out, int which) {
    if (out == nullptr) return;
    float v = 0.0f;
    xattr *a = xtree_get_attr(node, which == 1 ? XATTR_NODE_MEMORY : XATTR_NODE_USED_MEMORY);
    if (a != nullptr && a->data.type == XDATA_FLOAT) v = a->data.value.f;
    // The upper bound is 2 to the 31st, the first float that no longer fits an int, so the cast
    // below is defined. A NaN fails both tests and prints as 0.
    if (v > 0.0f && v < 2147483648.0f) {
        const int whole = static_cast<int>(v);
        if (unit == 0 || unit == -1) {
            snprintf(out, XTREE_MEMTEXT_LEN, "%dM", whole);
        } else {
            float scaled = 0.0f;
            int idx = unit;
            adjScaledInt2Float(whole, unit, &scaled, &idx);
            snprintf(out, XTREE_MEMTEXT_LEN, "%g%s", static_cast<double>(scaled), unitLetter(idx).c_str());
        }
    } else {
        snprintf(out, XTREE_MEMTEXT_LEN, "0%s", unitLetter(unit).c_str());
    }
}

// Writes the indexes of the direct PU children into a malloc'd text the caller must free, empty
// when there are none. With detail, PUs 0 and 1 of which only 1 is in use give "0 *1".
int format_pu(xtree *node, char **list, int detail) {
    if (list == nullptr) return -1;
    *list = nullptr;
    if (node == nullptr) return -1;
    // String growth can throw; the exception is turned into a null list and an error code.
    try {
        std::string text;
        text.reserve(512);
        for (int i = 0; i < node->children.count; ++i) {
            xtree *c = childAt(node, i);
            if (c == nullptr || c->type != XTREE_PU) continue;
            const char *mark = "";
            if (detail) {
                xattr *u = xtree_get_attr(c, XATTR_NODE_INUSE);
                if (u != nullptr && (u->data.type == XDATA_INT || u->data.type == XDATA_UINT) && u->data.value.i == 1)
                    mark = "*";
            }
            text += mark;
            text += std::to_string(c->index);
            text += ' ';
        }
        xtree *last = node->children.count > 0 ? childAt(node, node->children.count - 1) : nullptr;
        if (last != nullptr && last->type == XTREE_PU && !text.empty()) text.pop_back();
        *list = strdup(text.c_str());
    } catch (...) {
        *list = nullptr;
    }
    return *list == nullptr ? kNoMem : 0;
}

void print_attr(xtree *node, int depth, const xprint_opt *opt) {
    if (node == nullptr || opt == nullptr) return;
    const int t = node->type;
    if (t != XTREE_HOST && t != XTREE_NUMA && t != XTREE_SOCKET && t != XTREE_CORE) return;
    const int width = opt->indent + 4 * depth;
    const bool detail = (opt->flags & XPRINT_DETAIL) != 0;
    xtree *first = xtree_nth_child(node, 0);
    // The first child alone decides whether a PU list is shown.
    const bool hasPus = first != nullptr && first->type == XTREE_PU;
    char *pus = nullptr;
    if (hasPus) format_pu(node, &pus, detail ? 1 : 0);
    // A list that could not be built prints as empty, and freeing the null pointer at the end does
    // nothing.
    const char *puText = pus != nullptr ? pus : "";
    char total[XTREE_MEMTEXT_LEN];
    char used[XTREE_MEMTEXT_LEN];
    format_mem(node, opt->unit, total, 1);
    format_mem(node, opt->unit, used, 0);
    const std::string idx = detail ? std::to_string(node->index) : std::string();

    switch (t) {
    case XTREE_HOST: {
        const char *host = ((opt->flags & XPRINT_HOSTTEXT) && opt->text != nullptr) ? opt->text : "";
        if (hasPus)
            printf("%*s%s[%s](%s) %s\n", width, "", "Host", total, puText, host);
        else
            printf("%*s%s[%s] %s\n", width, "", "Host", total, host);
        break;
    }
    case XTREE_NUMA:
        if (hasPus && detail)
            printf("%*s%s[%d: %s / %s] (%s)\n", width, "", "NUMA", node->index, used, total, puText);
        else if (hasPus)
            printf("%*s%s[%d: %s] (%s)\n", width, "", "NUMA", node->index, total, puText);
        else if (detail)
            printf("%*s%s[%d: %s / %s]\n", width, "", "NUMA", node->index, used, total);
        else
            printf("%*s%s[%d: %s]\n", width, "", "NUMA", node->index, total);
        break;
    case XTREE_SOCKET:
        if (hasPus)
            printf("%*s%s%s (%s)\n", width, "", "Socket", idx.c_str(), puText);
        else
            printf("%*s%s%s\n", width, "", "Socket", idx.c_str());
        break;
    default:  // core
        if (hasPus)
            printf("%*s%s%s(%s)\n", width, "", "core", idx.c_str(), puText);
        else
            printf("%*s%s%s\n", width, "", "core", idx.c_str());
        break;
    }
    free(pus);
}

void xtree_print(xtree *node, int depth, const xprint_opt *opt) {
    if (node == nullptr) return;
    print_attr(node, depth, opt);
    for (int i = 0; i < node->children.count; ++i) {
        xtree *c = childAt(node, i);
        if (c == nullptr) continue;
        // PUs are already listed on their parent's line, so the first one ends the walk.
        if (c->type == XTREE_PU) break;
        if (c->type == XTREE_CORE)
            print_attr(c, depth + 1, opt);
        else if (c->type == XTREE_CACHE)
            xtree_print(c, depth, opt);
        else
            xtree_print(c, depth + 1, opt);
    }
}

// ---- Coding ----

bool_t xdr_LONG64(XDR *xdrs, int64_t *v) {
    if (xdrs == nullptr || v == nullptr) return FALSE;
    int32_t high = 0;
    int32_t low = 0;
    if (xdrs->x_op == XDR_ENCODE) {
        // Lossy on purpose: the daemons send and expect exactly this form.
        if (*v == -1) {
            high = 0;
            low = -1;
        } else {
            // Bit 31 of each half is cleared: 3000000000 goes out as 0 and 852516352. A low word
            // sent this way is never negative, which leaves that form to -1.
            const uint64_t u = static_cast<uint64_t>(*v);
            high = static_cast<int32_t>((u >> 32) & 0x7FFFFFFFu);
            low = static_cast<int32_t>(u & 0x7FFFFFFFu);
        }
    }
    if (!xdr_int(xdrs, &high) || !xdr_int(xdrs, &low)) return FALSE;
    if (xdrs->x_op == XDR_DECODE) {
        // The low word is sign-extended before the merge, so the pair 0 and -1 fills the upper
        // half with ones and gives -1 again.
        const uint64_t u = (static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) |
                           static_cast<uint64_t>(static_cast<int64_t>(low));
        *v = static_cast<int64_t>(u);
    }
    return TRUE;
}

bool_t default_xdr(XDR *xdrs, xdata *d) {
    switch (d->type) {
    case XDATA_INT:
        return xdr_int(xdrs, &d->value.i);
    case XDATA_UINT:
        return xdr_u_int(xdrs, &d->value.u);
    case XDATA_FLOAT:
        return xdr_float(xdrs, &d->value.f);
    case XDATA_LONG64:
        return xdr_LONG64(xdrs, &d->value.l);
    default:
        return FALSE;
    }
}

bool_t xdata_xdr_string(XDR *xdrs, xdata *d) {
    if (d->type != XDATA_STRING) return FALSE;
    if (xdrs->x_op == XDR_ENCODE) {
        const size_t n = vq_strlen(d->value.s);
        // Checked before the length is written, so an overlong text puts nothing in the stream.
        if (n > XTREE_MAX_STRLEN) return FALSE;
        int len = static_cast<int>(n);
        if (!xdr_int(xdrs, &len)) return FALSE;
        return len == 0 || xdr_opaque(xdrs, d->value.s, static_cast<u_int>(len));
    }
    if (xdrs->x_op != XDR_DECODE) return FALSE;
    // Cleared before the first possible failure, so that releasing the value after a failed decode
    // frees nothing stray.
    d->value.s = nullptr;
    int len = 0;
    if (!xdr_int(xdrs, &len)) return FALSE;
    if (len < 0 || len > XTREE_MAX_STRLEN) return FALSE;
    // XDR pads bytes to a multiple of four: a length of 5 takes 8. The stream is asked for that
    // many before any memory is reserved.
    const uint64_t padded = (static_cast<uint64_t>(len) + 3) & ~static_cast<uint64_t>(3);
    if (!xdrStreamHolds(xdrs, padded)) return FALSE;
    auto *buf = static_cast<char *>(calloc(static_cast<size_t>(len) + 5, 1));
    if (buf == nullptr) return FALSE;
    if (len > 0 && !xdr_opaque(xdrs, buf, static_cast<u_int>(len))) {
        free(buf);
        return FALSE;
    }
    // The zeroed buffer ends the text, and the copy stops at the first NUL, so a text with one
    // inside is cut there. Length 0 gives an empty string, not null.
    d->value.s = strdup(buf);
    free(buf);
    return d->value.s != nullptr;
}

bool_t xattr_xdr(XDR *xdrs, xattr *a) {
    if (xdrs == nullptr || a == nullptr) return FALSE;
    if (xdrs->x_op == XDR_ENCODE) {
        if (a->data.type < 1 || a->data.type > 5) return FALSE;
        // The header packs the type above a 20-bit key: type 5 with key 1 is 0x500001. Higher key
        // bits are dropped.
        u_int word = (static_cast<u_int>(a->data.type) << 20) + (static_cast<u_int>(a->key) & 0xFFFFFu);
        if (!xdr_u_int(xdrs, &word)) return FALSE;
        return xdataTypes[a->data.type].xdr(xdrs, &a->data);
    }
    if (xdrs->x_op != XDR_DECODE) return FALSE;
    u_int word = 0;
    if (!xdr_u_int(xdrs, &word)) return FALSE;
    const int type = static_cast<int>(word >> 20);
    // The type indexes the row table below, so it must be checked first.
    if (type < 1 || type > 5) return FALSE;
    a->key = static_cast<int>(word & 0xFFFFFu);
    a->data.type = type;
    // Zeroing the union leaves a null string pointer if decoding the value fails. Any earlier
    // value is overwritten unreleased, so the attribute must be fresh.
    a->data.value.l = 0;
    return xdataTypes[type].xdr(xdrs, &a->data);
}

// Writes type, index, attribute count, attributes, child count, then each child in the same form.
// decodeNode reads in exactly this order. A null child makes the whole encoding fail, with the
// part before it already written.
bool_t xtree_encode(XDR *xdrs, xtree *node) {
    if (xdrs == nullptr || node == nullptr) return FALSE;
    if (!xdr_int(xdrs, &node->type) || !xdr_int(xdrs, &node->index)) return FALSE;
    int n = node->attrs.count;
    if (!xdr_int(xdrs, &n)) return FALSE;
    for (int i = 0; i < n; ++i)
        if (!xattr_xdr(xdrs, attrAt(node, i))) return FALSE;
    int m = node->children.count;
    if (!xdr_int(xdrs, &m)) return FALSE;
    for (int i = 0; i < m; ++i)
        if (!xtree_encode(xdrs, childAt(node, i))) return FALSE;
    return TRUE;
}

namespace {

// Smallest wire sizes: an attribute (header and a 4-byte value) and a node
// without attributes and children.
const uint64_t kMinAttrBytes = 8;
const uint64_t kMinNodeBytes = 16;

bool_t decodeNode(XDR *xdrs, xtree *node, int level) {
    if (!xdr_int(xdrs, &node->type) || !xdr_int(xdrs, &node->index)) return FALSE;
    int n = 0;
    if (!xdr_int(xdrs, &n)) return FALSE;
    // Rejects a count the remaining bytes cannot back before anything is allocated. Three
    // attributes need at least 28 bytes: 8 each, plus 4 for the child count that follows.
    if (n < 0 || n > XTREE_MAX_COUNT || !xdrStreamHolds(xdrs, static_cast<uint64_t>(n) * kMinAttrBytes + 4))
        return FALSE;
    for (int i = 0; i < n; ++i) {
        void *e = nullptr;
        // The element joins the node before it is decoded, so on failure xtree_decode finds it
        // counted and releases it.
        if (xarray_new_obj(&node->attrs, &e) < 0) return FALSE;
        if (!xattr_xdr(xdrs, static_cast<xattr *>(e))) return FALSE;
    }
    int m = 0;
    if (!xdr_int(xdrs, &m)) return FALSE;
    if (m < 0 || m > XTREE_MAX_COUNT || !xdrStreamHolds(xdrs, static_cast<uint64_t>(m) * kMinNodeBytes))
        return FALSE;
    // Bounds the recursion; a node at the deepest level is accepted if it has no children.
    if (m > 0 && level >= XTREE_MAX_DEPTH) return FALSE;
    for (int i = 0; i < m; ++i) {
        xtree *c = nullptr;
        if (xtree_new_child(node, &c) < 0) return FALSE;
        if (!decodeNode(xdrs, c, level + 1)) return FALSE;
    }
    return TRUE;
}

}  // namespace

// Appends to what the node already holds. On failure it removes just the added attributes and
// children, but type and index may already have been overwritten.
bool_t xtree_decode(XDR *xdrs, xtree *node) {
    if (xdrs == nullptr || node == nullptr || xdrs->x_op != XDR_DECODE) return FALSE;
    const int attrsBefore = node->attrs.count;
    const int childrenBefore = node->children.count;
    if (decodeNode(xdrs, node, 1)) return TRUE;
    xarrayTruncate(&node->children, childrenBefore);
    xarrayTruncate(&node->attrs, attrsBefore);
    return FALSE;
}

bool_t xtree_xdr(XDR *xdrs, xtree *node) {
    if (xdrs == nullptr || node == nullptr) return FALSE;
    if (xdrs->x_op == XDR_DECODE) return xtree_decode(xdrs, node);
    if (xdrs->x_op == XDR_ENCODE) return xtree_encode(xdrs, node);
    return FALSE;
}

int xdata_xdrsize_string(const xdata *d) {
    if (d == nullptr || d->type != XDATA_STRING) return 0;
    const size_t n = vq_strlen(d->value.s);
    // The length word plus the text rounded up to four: 5 characters take 12 bytes, an empty text
    // 4.
    return static_cast<int>(4 + ((n + 3) & ~static_cast<size_t>(3)));
}

int xattr_xdrsize(const xattr *a) {
    if (a == nullptr) return 0;
    const xdataType *row = typeRow(a->data.type);
    if (row == nullptr || a->data.type == XDATA_UNKNOWN) return 0;
    // The 4 is the header word, so an int attribute takes 8 bytes.
    return 4 + (row->xdrsize != nullptr ? row->xdrsize(&a->data) : row->size);
}

int xtree_xdrsize(const xtree *node) {
    if (node == nullptr) return 0;
    // Type, index and the two counts, four bytes each. A leaf with one int attribute comes to 24.
    int size = 16;
    for (int i = 0; i < node->attrs.count; ++i) size += xattr_xdrsize(attrAt(node, i));
    for (int i = 0; i < node->children.count; ++i) size += xtree_xdrsize(childAt(node, i));
    return size;
}

namespace {
// Never less than the length word plus the padded text: 5 characters give 12, the exact size,
// while 4 give 12 where 8 would do. A null text counts 8.
int hostTextSize(const char *s) {
    if (s == nullptr) return 8;
    return static_cast<int>((vq_strlen(s) + 1) & ~static_cast<size_t>(3)) + 8;
}
}  // namespace

// With both texts null, n1 = 2 and n2 = 1 this gives 298 + 8 + 8 + 16 = 330.
int xdrsize_encodeHost_4HINFO(const char *s1, const char *s2, int n1, int n2) {
    return 298 + 4 * n1 + 8 * n2 + hostTextSize(s1) + hostTextSize(s2);
}

int xdrsize_encodeHost_4LINFO(int n) { return 288 + 8 * n; }
