// Reads arbitrary bytes as ConsumerTrees.xml: the policy trees in memory and
// from a file with a parser log, the hierarchy, the parameter switches and
// the administrator list. Whatever is read is walked, copied and released.
#include <cstddef>
#include <cstdint>
#include <string>

#include "grid/svcctl/consumer_weight.h"
#include "grid/svcctl/tree_hierarchy.h"
#include "grid/svcctl/tree_policy_file.h"
#include "tests/fuzz/fuzz_scratch.h"

namespace {

// Prints each node and looks its path up again in the tree it came from, so the paths the parser
// built are used as keys.
int visit(consumer_treenode *n, consumer_tree *t, void *) {
    if (n != nullptr) {
        pnode2(n, t, "fuzz");
        tree_gimmenode(t, n->path);
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 65536) return 0;
    std::string text(reinterpret_cast<const char *>(data), size);
    // The switches are globals, set on each call so that no input inherits them from the one
    // before. The bytes stay part of the text: "<?x" is 60, 63, 120, which gives level 0,
    // borrow-only 1 and a last argument of 0.
    maxPreferenceLevel = size > 0 ? data[0] % 4 : 0;
    enableBorrowOnlyConsumer = size > 1 ? data[1] & 1 : 0;
    list_t *log = listmake("fuzz");
    consumer_tree *trees = xml_makepolicytrees(text.c_str(), log, 1, size > 2 ? data[2] & 1 : 0);
    for (consumer_tree *t = trees; t != nullptr; t = t->next) {
        tree_walk(t, visit, nullptr);
        consumer_tree *copy = tree_dup(t);
        tree_markOrder(copy);
        tree_rm(copy);
    }
    while (trees != nullptr) {
        // The link is read first because tree_rm releases the node that holds it.
        consumer_tree *next = trees->next;
        tree_rm(trees);
        trees = next;
    }
    const char *path = fuzzfile::scratchPath("tree_policy_file_fuzz");
    if (fuzzfile::writeScratch(path, data, size)) {
        consumer_tree *h = xml_makehierarchytree(path, log);
        if (h != nullptr) {
            treecutHbranch(h->root);
            // The branch is already cut, so the root is cleared before treefreeroot sees the tree.
            h->root = nullptr;
            treefreeroot(h);
        }
        // The entry with a null name ends the array.
        param_switch sw[] = {{"P", 0}, {"C", 0}, {nullptr, 0}};
        xml_getpolicyparams(path, sw, nullptr);
        xml_getclusterparams(path, sw, log);
        hashreffree(xml_getadmins(path, log, "ClusterAdmin"));
        consumer_tree *f = xml_makepolicytrees(path, nullptr, 0, 1);
        while (f != nullptr) {
            consumer_tree *next = f->next;
            tree_rm(f);
            f = next;
        }
    }
    // Released last, since the parser calls above share this log.
    free_xml_parser_error_log(log);
    return 0;
}
