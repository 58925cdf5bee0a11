// The SLURM integration's options: the section SLURM[...] of an external
// scheduler option string, checked against the eight keywords nodes,
// mincpus, mem, tmp, constraint, nodelist, exclude and contiguous (any case).
#pragma once

#include <cstdint>

// Parsed SLURM options. Numbers: 0 not given, -1 given empty; strings: null
// not given, "EXTSCH_OPTION_DISABLE" given empty. Numbers above 2147483647
// are held as 2147483647.
struct slurmExtOpts {
    int32_t minNodes;  // nodes, or its lower bound
    int32_t maxNodes;  // upper bound of a nodes range; 0 for one number
    int32_t mincpus;
    int32_t mem;
    int32_t tmp;
    char *constraint;
    char *nodelist;
    char *exclude;
    int32_t contiguous;  // 1 yes; -1 no or empty
};

// 1 parsed; 0 no SLURM section (or a null string); -2 no memory; -3 a null
// argument; -4 the section's brackets do not close; -6 a word without '=';
// -51 unknown keyword; -52 keyword repeated; -53 to -60 a bad value of
// nodes, mincpus, mem, tmp, constraint (also a repeated one), nodelist,
// exclude, contiguous. Texts: extschedStrError. With `out` (expected
// cleared) and result 1, the values are copied into it, the strings as
// fresh heap copies.
int slurmSyntaxCheck(const char *options, slurmExtOpts *out);

// Frees a heap-allocated record and its three strings; null is ignored.
void freeSlurmExtOptions(slurmExtOpts *opts);
