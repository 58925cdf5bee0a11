// Consumer trees at a site's size: a policy file whose tree holds up to
// 80,000 consumers under one parent, the older hierarchy format naming the
// same consumers in two trees (merged by parent and name), and sorting a
// parent's 80,000 children. Each should grow about linearly.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "grid/svcctl/consumer_tree.h"
#include "grid/svcctl/tree_hierarchy.h"
#include "grid/svcctl/tree_policy_file.h"

namespace {

// Each consumer is named by its full path directly under T, such as "/T/c12", so the tree stays
// one level deep at any n. Shares cycle through 1 to 7: i = 6 gives 7 and i = 7 gives 1 again.
std::string policyFile(int n) {
    std::string x = "<DistributionPolicyConfiguration><Version>2</Version><DistributionTree DistributionTreeName=\"T\">";
    for (int i = 0; i < n; i++)
        x += "<Consumer ConsumerName=\"/T/c" + std::to_string(i) +
             "\"><DistributionPolicies><SharingPolicy><Shares>" + std::to_string(i % 7 + 1) +
             "</Shares></SharingPolicy></DistributionPolicies></Consumer>";
    return x + "</DistributionTree></DistributionPolicyConfiguration>";
}

// The XML is built once before the loop; each timed pass covers both the parse from memory and the
// release of the tree.
void BM_PolicyFileRead(benchmark::State &state) {
    std::string xml = policyFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        consumer_tree *t = xml_makepolicytrees(xml.c_str(), nullptr, 1, 0);
        if (t == nullptr) state.SkipWithError("read failed");
        tree_rm(t);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PolicyFileRead)->RangeMultiplier(8)->Range(1250, 80000)->Complexity()->Unit(benchmark::kMillisecond);

// Both trees carry the same n ConsumerIDs, so the reader meets 2n Consumer elements for n distinct
// names.
void BM_OlderHierarchyMerge(benchmark::State &state) {
    int n = static_cast<int>(state.range(0));
    std::string tree;
    for (int i = 0; i < n; i++) tree += "<Consumer ConsumerID=\"c" + std::to_string(i) + "\"><Admin>a</Admin></Consumer>";
    std::string xml = "<ConsumerTreeConfiguration><ConsumerTree>" + tree + "</ConsumerTree><ConsumerTree>" + tree +
                      "</ConsumerTree></ConsumerTreeConfiguration>";
    // mkstemp overwrites the X's in place, so this must be a writable array; afterwards it holds
    // the real file name.
    char path[] = "/tmp/hierbenchXXXXXX";
    int fd = mkstemp(path);
    FILE *f = fdopen(fd, "w");
    fputs(xml.c_str(), f);
    // Closing flushes the buffered text and closes fd, so the loop can read the whole file by its
    // path.
    fclose(f);
    for (auto _ : state) {
        consumer_tree *t = xml_makehierarchytree(path, nullptr);
        if (t == nullptr) state.SkipWithError("read failed");
        // The branch is cut first and root cleared, so treefreeroot receives a tree with no root.
        treecutHbranch(t->root);
        t->root = nullptr;
        treefreeroot(t);
    }
    remove(path);
    state.SetComplexityN(n);
}
BENCHMARK(BM_OlderHierarchyMerge)->RangeMultiplier(8)->Range(1250, 80000)->Complexity()->Unit(benchmark::kMillisecond);

// Names compare as text, not by number: "c10" sorts before "c2".
int byName(consumer_treenode *x, consumer_treenode *y) { return std::string(x->name).compare(y->name); }

void BM_SortChildren(benchmark::State &state) {
    int n = static_cast<int>(state.range(0));
    consumer_tree *t = treemaketree("T");
    t->root = treemakenode("T");
    for (int i = n; i > 0; i--) treeputchild(t->root, treemakenode(("c" + std::to_string(i)).c_str()));
    for (auto _ : state) {
        sortChildren(t->root, t, reinterpret_cast<void *>(byName));
        state.PauseTiming();
        // Puts the children in descending order off the clock; otherwise later passes would time
        // sorting an already sorted list. The unary plus turns the lambda into a plain function
        // pointer, which the cast needs.
        sortChildren(t->root, t, reinterpret_cast<void *>(+[](consumer_treenode *x, consumer_treenode *y) {
                         return -byName(x, y);
                     }));
        state.ResumeTiming();
    }
    tree_rm(t);
    state.SetComplexityN(n);
}
BENCHMARK(BM_SortChildren)->RangeMultiplier(8)->Range(1250, 80000)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace
