// Decodes arbitrary bytes as a host topology tree. A tree that decodes is
// encoded again (the size estimate must match exactly), copied, filtered,
// trimmed, compared and its memory and PU texts formed; everything is then
// released.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/hosts/host_topology.h"

namespace {

void texts(xtree *node) {
    char mem[XTREE_MEMTEXT_LEN];
    format_mem(node, 2, mem, 1);
    format_mem(node, 0, mem, 0);
    char *pus = nullptr;
    format_pu(node, &pus, 1);
    free(pus);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<char> in(data, data + size);
    XDR xdrs;
    xdrmem_create(&xdrs, in.data(), static_cast<u_int>(in.size()), XDR_DECODE);
    xtree tree;
    xtree_init(&tree);
    const bool ok = xtree_xdr(&xdrs, &tree);
    xdr_destroy(&xdrs);
    if (!ok) {
        if (tree.attrs.count != 0 || tree.children.count != 0) abort();
        xtree_fini(&tree);
        return 0;
    }

    const int want = xtree_xdrsize(&tree);
    std::vector<char> out(static_cast<size_t>(want) + 8);
    XDR enc;
    xdrmem_create(&enc, out.data(), static_cast<u_int>(out.size()), XDR_ENCODE);
    if (!xtree_xdr(&enc, &tree) || xdr_getpos(&enc) != static_cast<u_int>(want)) abort();
    xdr_destroy(&enc);

    xtree *dup = xtree_duplicate(&tree);
    if (xtree_compare(&tree, dup) != 0) abort();
    xtree *filtered = xtree_filter(&tree);
    const uint16_t cpus[] = {0, 1, 3};
    xtree *trimmed = xtree_trim(&tree, cpus, 3);
    xtree_traverse(&tree, texts);
    (void)xtree_getSpecificNode(&tree, 1, XTREE_NUMA);
    (void)xtree_getNodeAmt(&tree, XTREE_PU);
    (void)xtree_compare(filtered, trimmed);
    xtree_destroy(dup);
    xtree_destroy(filtered);
    xtree_destroy(trimmed);
    xtree_fini(&tree);
    return 0;
}
