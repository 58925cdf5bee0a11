// The private copy of the cluster information record that the hosts and
// queues readers work on: its resource table reordered so that the dynamic
// resources (the load indices) come first, then the others, each group in
// table order.
#pragma once

struct vqInfo;

// Owns the copy and its table; both are freed with the holder.
struct reorderedInfo {
    vqInfo *info = nullptr;
    reorderedInfo() = default;
    reorderedInfo(const reorderedInfo &) = delete;
    reorderedInfo &operator=(const reorderedInfo &) = delete;
    ~reorderedInfo();
};

// Fills `out` from `from`. false when memory ran out (logged under fn with
// the size asked for).
bool reorderInfo(const vqInfo *from, reorderedInfo &out, const char *fn);
