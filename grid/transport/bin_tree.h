// An unbalanced binary search tree from strings to caller pointers, with
// recursive and stack-driven walks, and a binary search over a sorted array
// of strings. The tree's handle is its root node; an empty tree is a root
// without a key. The tree copies keys, never values.
#pragma once

struct bt_t {
    bt_t *left;
    bt_t *right;
    int count;  // keys in the tree; kept in the root only
    char *key;
    void *value;
};

// Called as fn(key, value, argument); the final call of the stack-driven
// walks and of bt_free passes null key and value.
typedef int (*bt_callback)(const char *key, void *value, void *arg);

bt_t *bt_init(void);
// Adds key with value; the stored value (the old one when key was present,
// nothing changed), or null for a null root or no memory.
void *bt_insert(bt_t *root, const char *key, void *value);
void *bt_lookup(bt_t *root, const char *key);
// Removes key and returns its value, or null when absent. The root stays the
// caller's handle, also when its own key is the one removed.
void *bt_remove(bt_t *root, const char *key);
int bt_visitinorder(bt_t *node, bt_callback fn, void *arg);
int bt_visitpostorder(bt_t *node, bt_callback fn, void *arg);
int bt_visitsinorder(bt_t *root, bt_callback fn, void *arg);
int bt_visitspreorder(bt_t *root, bt_callback fn, void *arg);
// Calls fn(key, value, null) in order for each node and frees the tree, the
// root included; then fn(null, null, null). 0.
int bt_free(bt_t *root, bt_callback fn);

// Index of key in the ascending (strcmp) array of count strings, or -1.
int binsearch(int count, char **array, const char *key);
