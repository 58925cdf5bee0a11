// A host's hardware layout (the host, its NUMA nodes, sockets, caches, cores
// and processing units, and groupings above them) as a tree of typed nodes,
// each with a list of keyed, typed attributes; the operations on such trees
// (build, look up, copy, filter, trim to a CPU list, compare, count, print)
// and their XDR coding inside the information daemon's host replies.
//
// Ownership: a node owns its attributes (and their string values) and its
// whole subtree. An allocated node (xtree_new, xtree_duplicate, xtree_filter,
// xtree_trim, or a caller's malloc followed by xtree_init) is released with
// xtree_destroy; a node embedded in a caller's record is set up with
// xtree_init and released with xtree_fini.
//
// Int results are 0 on success and negative on failure (-12 when memory runs
// out) unless said otherwise. Nothing here sets vqerrno or keeps state
// between calls; a tree is used by one thread at a time.
#pragma once

#include <cstdarg>
#include <cstdint>

#include <rpc/xdr.h>

// ---- Node types (levels: a larger number is a deeper level) ----
#define XTREE_CLUSTER 1
#define XTREE_HOST 2
#define XTREE_NUMA 3
#define XTREE_SOCKET 4
#define XTREE_CACHE 5
#define XTREE_CORE 6
#define XTREE_PU 7
#define XTREE_GROUP 8

// ---- Attribute keys (20 bits on the wire) ----
#define XATTR_NAME 1
#define XATTR_FLAGS 2
#define XATTR_CACHE_SIZE 3
#define XATTR_NODE_MEMORY 4       // float: total memory of a Host or NUMA node
#define XATTR_NODE_USED_MEMORY 5  // float: used memory of a NUMA node
#define XATTR_L 6
#define XATTR_BIND_ENABLE 7
#define XATTR_NODE_INUSE 8        // int on a PU: 1 marks the PU in use

// ---- Value type codes ----
#define XDATA_UNKNOWN 0
#define XDATA_INT 1
#define XDATA_UINT 2
#define XDATA_FLOAT 3
#define XDATA_LONG64 4
#define XDATA_STRING 5
#define XDATA_NTYPES 6

// Decoding limits. A decoded tree has at most XTREE_MAX_DEPTH levels (the
// root is level 1); a node carries at most XTREE_MAX_COUNT attributes and
// XTREE_MAX_COUNT children; a string value holds at most XTREE_MAX_STRLEN
// bytes. All lie far above any real host's layout.
#define XTREE_MAX_DEPTH 32
#define XTREE_MAX_COUNT 65536
#define XTREE_MAX_STRLEN 0x20000000

// A typed value. `type` selects the member of `value` in use; a string
// value is owned.
struct xdata {
    int type;
    union {
        int32_t i;    // XDATA_INT
        uint32_t u;   // XDATA_UINT
        float f;      // XDATA_FLOAT
        int64_t l;    // XDATA_LONG64
        char *s;      // XDATA_STRING, NUL-terminated, or null
    } value;
};

// One row of the value-type table, indexed by the type code.
struct xdataType {
    const char *name;
    int (*assign)(xdata *d, int type, ...);
    void (*release)(xdata *d);
    int size;                            // fixed wire size of the value
    int (*xdrsize)(const xdata *d);      // wire size when not fixed, or null
    bool_t (*xdr)(XDR *xdrs, xdata *d);  // the value's coder
};
extern const xdataType xdataTypes[XDATA_NTYPES];

// A keyed attribute; owns its string value.
struct xattr {
    int key;
    xdata data;
};

// A growable array of elements of `elemSize` bytes, stored contiguously in
// `items` (null while nothing was allocated); element i lives at
// items + i * elemSize. New storage is not cleared: the initialiser prepares
// each element (a negative result refuses it), the finaliser undoes it.
struct xarray {
    int count;
    int capacity;
    int step;
    int elemSize;
    void *items;
    int (*initFn)(void *elem);
    int (*finiFn)(void *elem);
};

// A node of the tree.
struct xtree {
    int type;         // XTREE_*, 0 for a fresh node
    int index;        // core, socket, NUMA node or PU number
    xarray attrs;     // of xattr, step 5
    xarray children;  // of xtree *, step 5; each child owned
};

// Options of the printing operations.
#define XPRINT_HOSTTEXT 0x1  // append `text` to the Host line
#define XPRINT_DETAIL 0x4    // used memory of NUMA nodes, socket and core
                             // numbers, in-use marks in PU lists
struct xprint_opt {
    int flags;
    int indent;        // blanks before the outline's top level
    int unit;          // -1 or 0: whole numbers with "M"; 1-7: " KMGTPE" index
    const char *text;  // appended to the Host line with XPRINT_HOSTTEXT
};

// ---- Growable arrays ----

int xarray_init(xarray *arr, int step, int elemSize, int (*initFn)(void *), int (*finiFn)(void *));
// Grows the capacity by `step`; -12 with the array unchanged when that fails.
int xarray_increase_capacity(xarray *arr);
// Prepares the next element (growing when full) and hands it out; a negative
// initialiser result is returned and the count stays.
int xarray_new_obj(xarray *arr, void **elem);
// Copies elemSize bytes into the next element and counts it.
int xarray_add_obj(xarray *arr, const void *elem);
// Runs the finaliser on every element in use.
int xarray_kill_objs(xarray *arr);
// Finalises the elements and frees the storage: count and capacity 0, items
// null. Null is accepted.
int xarray_fini(xarray *arr);

// ---- Values and attributes ----

// Sets the type, then takes one argument of the type's form: an int (INT,
// UINT), a double stored as float (FLOAT), an int64_t (LONG64; pass an
// int64_t, not a plain int), a text copied into new storage (STRING; null
// stays null). Any other code sets only the type. -12 when the copy fails.
// The old value is not released.
int xdata_va_assign(xdata *d, int type, va_list ap);
int default_assign(xdata *d, int type, ...);
// Releases a string value and nulls the pointer; other types untouched.
void default_free(xdata *d);
int xattr_init(xattr *a);  // value type 0
int xattr_fini(xattr *a);  // releases a string value

// ---- Nodes ----

int xtree_init(xtree *node);  // type 0, index 0, empty arrays
// Releases the children (recursively, each freed) and the attributes; type
// and index stay and the node may be reused. Null is accepted.
int xtree_fini(xtree *node);
// xtree_fini, then frees the node. Null is accepted.
void xtree_destroy(xtree *node);
// Initialiser and finaliser of a child slot (an xtree * element): allocate
// and initialise a node into it (-12 on failure), destroy it and null it.
int xtree_new(void *slot);
int xtree_kill(void *slot);

// The first attribute with the key, or null.
xattr *xtree_get_attr(xtree *node, int key);
// Sets the first attribute with the key (appending one when none exists) to
// the value, as xdata_va_assign takes it; a string value it held is released
// first.
int xtree_new_attr(xtree *node, int key, int type, ...);
// The attribute or child at a position, null outside 0 .. count - 1.
xattr *xtree_nth_attr(xtree *node, int pos);
xtree *xtree_nth_child(xtree *node, int pos);
// Appends a new empty child and hands it out.
int xtree_new_child(xtree *node, xtree **child);
// Appends an allocated node; the parent owns it from then on.
int xtree_add_child(xtree *node, xtree *child);

// "Cluster" .. "Group" and "Name" .. "Node in-use"; "UNKNOWN" outside 1-8.
const char *xtree_objType2Name(int type);
const char *xtree_attrKey2Name(int key);

// The node of the type at sibling position n, searching through shallower
// levels; a deeper sibling ends the search of its level. Null when none.
xtree *xtree_getSpecificNode(xtree *tree, int n, int type);
// 1 for the types that filtering drops (Cluster, Cache, Group, anything
// outside Host..PU), else 0.
int xtree_ignoreObj(int type);
// Appends to `dst` the source's kept nodes, attaching the children of dropped
// ones to the nearest kept ancestor; a Host source is not copied itself.
// -1 for a null argument or a failed append.
int xtree_setNode(xtree *dst, xtree *src);
// A new tree without Cluster, Cache and Group nodes; null for a null tree or
// when the root cannot be allocated.
xtree *xtree_filter(xtree *tree);
// Copies the source's index, type and attributes (appended; string values
// copied, a null string as ""). Stops at the first failed append and returns
// its result. Nothing for a null source.
int xattr_copy(xtree *dst, xtree *src);
// xattr_copy, then a deep copy of every child; stops silently at the first
// child that cannot be appended.
int xnode_copy(xtree *dst, xtree *src);
// A new deep copy; null for a null tree or when the root cannot be allocated.
xtree *xtree_duplicate(xtree *tree);
// Calls the visitor (when not null) on every node, each before its children.
// -1 for a null tree.
int xtree_traverse(xtree *tree, void (*visitor)(xtree *node));
// Nodes of the type below the node, not descending below a match.
int xtree_getNodeAmt(xtree *tree, int type);
// 0 when the trees are equal (types, indices, child counts, the memory of
// Host and NUMA nodes within a relative 0.00001), 1 when not.
int xtree_compare(xtree *x, xtree *y);
// 1 when `len` is 2147483647 (every CPU) or the CPU is in the list.
int inCpuList(int cpu, const uint16_t *list, int len);
// Copies into `dst` the branches of `src` that lead to listed PUs; the
// number of kept items (children kept, plus one for a PU source), or -1.
int xnode_trim(xtree *dst, xtree *src, const uint16_t *list, int len);
// A new tree of the listed PUs and their ancestors; its root always carries
// the source root's fields. Null for a null tree or when the root cannot be
// allocated.
xtree *xtree_trim(xtree *tree, const uint16_t *list, int len);
// The float value of the first "Node Memory" attribute, else 0.0.
float xnode_get_mem(xtree *node);

// ---- Printing (to standard output) ----

// Room format_mem needs in its output.
#define XTREE_MEMTEXT_LEN 32
// The total (which 1) or used (else) memory as text into `out`, which holds
// XTREE_MEMTEXT_LEN bytes: "1536M" for unit -1 or 0, "1.5G" scaled from
// unit 2; "0" and the unit's letter when there is no positive value.
void format_mem(xtree *node, int unit, char *out, int which);
// The indices of the node's PU children ("4 5 6"; with detail, in-use ones
// marked "*") in new storage the caller frees. -12 when memory runs out
// (*list then null).
int format_pu(xtree *node, char **list, int detail);
// One node's outline line; nothing for null options or other nodes than
// Host, NUMA, Socket and core.
void print_attr(xtree *node, int depth, const xprint_opt *opt);
// The node's outline: its line, then its children's, indented 4 blanks per
// level.
void xtree_print(xtree *node, int depth, const xprint_opt *opt);

// ---- Coding ----
//
// Node: type, index, attribute count, the attributes, child count, the
// children (each subtree complete). Attribute: header word (value type
// * 2^20 + key & 0xFFFFF), then the value.
//
// Decoding appends to a node the caller has initialised. It refuses a
// negative count, a count above XTREE_MAX_COUNT or one the rest of a memory
// stream cannot hold, a tree deeper than XTREE_MAX_DEPTH levels, a value
// type outside 1-5 and a string length that is negative, above
// XTREE_MAX_STRLEN or beyond the stream; on any failure it releases what it
// appended, leaving the node as it was given (apart from type and index).
// Freeing through a stream is not supported: release trees with xtree_fini.

// False for a null node or a freeing stream.
bool_t xtree_xdr(XDR *xdrs, xtree *node);
bool_t xtree_encode(XDR *xdrs, xtree *node);
bool_t xtree_decode(XDR *xdrs, xtree *node);
bool_t xattr_xdr(XDR *xdrs, xattr *a);
// Coder of the int, unsigned, float and long64 values; false for others.
bool_t default_xdr(XDR *xdrs, xdata *d);
// A string value: length L, L bytes, zero bytes to a 4-byte boundary; a null
// string goes as length 0; a decoded string is cut at its first NUL byte.
bool_t xdata_xdr_string(XDR *xdrs, xdata *d);
// A 64-bit value as two words, high first. The form is lossy and kept so
// because the daemons speak it: -1 goes as high 0, low 0xFFFFFFFF; any other
// value as high = bits 32-62, low = bits 0-30 (bits 31 and 63 are dropped,
// so 2^31 arrives as 0). Decoding forms high * 2^32 OR the low word
// sign-extended.
bool_t xdr_LONG64(XDR *xdrs, int64_t *v);

// Exact encoded sizes; 0 for null (and for an attribute of value type 0).
int xtree_xdrsize(const xtree *node);
int xattr_xdrsize(const xattr *a);
// 4 + the length rounded up to 4 bytes for a string value, else 0.
int xdata_xdrsize_string(const xdata *d);
// Upper bounds in bytes of one host record of the host information reply
// (two texts, a count of words and a count of pairs) and of the load
// information reply (n indices).
int xdrsize_encodeHost_4HINFO(const char *s1, const char *s2, int n1, int n2);
int xdrsize_encodeHost_4LINFO(int n);
