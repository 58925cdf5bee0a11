/*
 * Keeps a binary search tree of string keys in strcmp order, without balancing, so its shape
 * follows the order of insertion. The root node is the caller's lasting handle: a null key in it
 * marks an empty tree, and only its count is maintained. Keys are copied and owned by the nodes,
 * while values are stored as bare pointers that the tree never frees. Removal cuts a node out and
 * inserts its descendants again from the root. The binary search over a string array at the end is
 * independent of the tree.
 */
#include "grid/transport/bin_tree.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "grid/transport/link_list.h"

namespace {

// The nodes of the subtree in post-order (children before parents); walked
// with an explicit stack, so a degenerate tree cannot exhaust the C stack.
std::vector<bt_t *> postorder(bt_t *node) {
    // The right child is pushed last and so popped first. For b with children a and c, out becomes
    // b, c, a, which reversed gives a, c, b.
    std::vector<bt_t *> out, stack;
    if (node != nullptr) stack.push_back(node);
    while (!stack.empty()) {
        bt_t *n = stack.back();
        stack.pop_back();
        out.push_back(n);
        if (n->left != nullptr) stack.push_back(n->left);
        if (n->right != nullptr) stack.push_back(n->right);
    }
    // out holds node, right, left ... reversed: left subtree, right subtree, node.
    return std::vector<bt_t *>(out.rbegin(), out.rend());
}

// Re-inserts the key and value of each node of the subtree and releases it.
void rminsert(bt_t *root, bt_t *subtree) {
    // The list is complete before the first node is freed, so no link of a released node is
    // followed. bt_insert makes its own copy of the key, hence the old one is freed. The shape
    // changes: a, c, b inserted into an emptied root puts a on top, c to its right and b to the
    // left of c.
    for (bt_t *n : postorder(subtree)) {
        bt_insert(root, n->key, n->value);
        free(n->key);
        free(n);
    }
}

}  // namespace

bt_t *bt_init(void) { return static_cast<bt_t *>(calloc(1, sizeof(bt_t))); }

// Returns the value now held under the key. For a duplicate that is the old value and the new one
// is not stored, so the caller still has to deal with its own. Null means failure, or a stored
// null value.
void *bt_insert(bt_t *root, const char *key, void *value) {
    if (root == nullptr || key == nullptr) return nullptr;
    if (root->key == nullptr) {
        root->key = strdup(key);
        if (root->key == nullptr) return nullptr;
        root->value = value;
        root->count++;
        return value;
    }
    bt_t *n = root;
    for (;;) {
        int c = strcmp(key, n->key);
        if (c == 0) return n->value;
        // Points at the link itself, so one piece of code descends and attaches on either side.
        bt_t **next = c < 0 ? &n->left : &n->right;
        if (*next == nullptr) {
            bt_t *node = static_cast<bt_t *>(calloc(1, sizeof(bt_t)));
            char *copy = strdup(key);
            // Both allocations are checked together before anything is linked, so a failure leaves
            // the tree unchanged.
            if (node == nullptr || copy == nullptr) {
                free(node);
                free(copy);
                return nullptr;
            }
            node->key = copy;
            node->value = value;
            *next = node;
            root->count++;
            return value;
        }
        n = *next;
    }
}

void *bt_lookup(bt_t *root, const char *key) {
    // The key test covers an empty root. key itself must not be null once the tree holds an entry.
    for (bt_t *n = root; n != nullptr && n->key != nullptr;) {
        int c = strcmp(key, n->key);
        if (c == 0) return n->value;
        n = c < 0 ? n->left : n->right;
    }
    return nullptr;
}

void *bt_remove(bt_t *root, const char *key) {
    if (root == nullptr || key == nullptr || root->key == nullptr) return nullptr;
    bt_t *parent = nullptr, *n = root;
    while (n != nullptr) {
        int c = strcmp(key, n->key);
        if (c == 0) break;
        parent = n;
        n = c < 0 ? n->left : n->right;
    }
    if (n == nullptr) return nullptr;
    // The inserts below raise the count again. Removing a node with two descendants from a tree of
    // five takes it to 7, so it is set to 5 - 1 = 4 at the end.
    int count = root->count;
    void *value = n->value;
    // Both links are saved before the node is freed or the root cleared; the descendants are
    // reachable only through them.
    bt_t *left = n->left, *right = n->right;
    if (parent == nullptr) {
        // The root is the caller's handle: it is emptied and refilled.
        free(root->key);
        // The null key lets the next bt_insert fill the root in place. If there are no
        // descendants, the tree simply stays empty.
        root->key = nullptr;
        root->value = nullptr;
        root->left = root->right = nullptr;
    } else {
        (parent->left == n ? parent->left : parent->right) = nullptr;
        free(n->key);
        free(n);
    }
    rminsert(root, left);
    rminsert(root, right);
    root->count = count - 1;
    return value;
}

// Recurses as deep as the tree is high. The callback's result is ignored, and an empty root still
// gets one call with a null key.
int bt_visitinorder(bt_t *node, bt_callback fn, void *arg) {
    if (node == nullptr) return 0;
    bt_visitinorder(node->left, fn, arg);
    fn(node->key, node->value, arg);
    bt_visitinorder(node->right, fn, arg);
    return 0;
}

int bt_visitpostorder(bt_t *node, bt_callback fn, void *arg) {
    if (node == nullptr) return 0;
    bt_visitpostorder(node->left, fn, arg);
    bt_visitpostorder(node->right, fn, arg);
    fn(node->key, node->value, arg);
    return 0;
}

// The stack holds nodes whose left side is being walked and which are still to be reported. After
// the last node the callback gets one more call with null key and value, so it must accept them.
int bt_visitsinorder(bt_t *root, bt_callback fn, void *arg) {
    link_t *stack = initLink();
    bt_t *cur = root;
    while (stack != nullptr) {
        if (cur != nullptr) {
            if (pushLink(stack, cur) != 0) break;
            cur = cur->left;
            continue;
        }
        bt_t *n = static_cast<bt_t *>(popLink(stack));
        if (n == nullptr) break;
        fn(n->key, n->value, arg);
        // Read after the callback, which therefore must not remove nodes from the tree.
        cur = n->right;
    }
    finLink(stack);
    fn(nullptr, nullptr, arg);
    return 0;
}

int bt_visitspreorder(bt_t *root, bt_callback fn, void *arg) {
    link_t *stack = initLink();
    bt_t *cur = root;
    while (stack != nullptr) {
        if (cur != nullptr) {
            // Reported on the way down, before the left side; the stack then serves only to find
            // the right subtrees.
            fn(cur->key, cur->value, arg);
            if (pushLink(stack, cur) != 0) break;
            cur = cur->left;
            continue;
        }
        bt_t *n = static_cast<bt_t *>(popLink(stack));
        if (n == nullptr) break;
        cur = n->right;
    }
    finLink(stack);
    fn(nullptr, nullptr, arg);
    return 0;
}

// Hands each entry to fn in key order so that it can release the value, then frees the node, the
// root included. The key is valid only during the call, and a closing call with nulls follows.
int bt_free(bt_t *root, bt_callback fn) {
    std::vector<bt_t *> stack;
    bt_t *cur = root;
    for (;;) {
        if (cur != nullptr) {
            stack.push_back(cur);
            cur = cur->left;
            continue;
        }
        if (stack.empty()) break;
        bt_t *n = stack.back();
        stack.pop_back();
        fn(n->key, n->value, nullptr);
        // Must be read before the node is freed two lines below.
        cur = n->right;
        free(n->key);
        free(n);
    }
    fn(nullptr, nullptr, nullptr);
    return 0;
}

int binsearch(int count, char **array, const char *key) {
    // A count of 0 makes high -1, so the loop is skipped and -1 returned.
    int low = 0, high = count - 1;
    while (low <= high) {
        int mid = (low + high) / 2;
        // First bytes compare as signed, so the array must be sorted that way: a leading 0xE9
        // counts as -23 and belongs before "a" (97). Only among equal first bytes does strcmp
        // order decide. With duplicates, whichever is met first is returned.
        signed char a = static_cast<signed char>(key[0]), b = static_cast<signed char>(array[mid][0]);
        if (a < b) {
            high = mid - 1;
        } else if (a > b) {
            low = mid + 1;
        } else {
            int c = strcmp(key, array[mid]);
            if (c == 0) return mid;
            if (c > 0)
                low = mid + 1;
            else
                high = mid - 1;
        }
    }
    return -1;
}
