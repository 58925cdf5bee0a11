// The PSET integration's options: the section PSET[...] with CELLS, PTILE
// and CELL_LIST (any case). Its section locator also serves the Cray
// checkers.
#pragma once

#include <cstdint>

struct confParamEnt;

struct psetExtSchedOpt {
    int32_t psetFlags;   // 0x1: CELL_LIST given empty
    int32_t psetPtile;   // 0 not given, -1 given empty
    int32_t psetCells;   // 0 not given, -1 given empty; above 2147483647 held as that
    char *psetCellList;  // owned; null when not given or given empty
};

#define PSET_CELL_LIST_EMPTY 0x1

// 1 accepted, 0 no PSET section (or a null string), negative refused (text:
// psetStrError). With `out` and 1, the values are copied into it (a new
// psetCellList the caller frees). The processor-per-cell limit is
// VQB_PSET_MAXPTILE of `params` (64 when unset or below 1).
int psetSyntaxCheck(const char *options, psetExtSchedOpt *out, confParamEnt *params);

// The text of a result code in a process-wide 512-byte buffer.
char *psetStrError(int code);

// The section of `keyword` ("PSET[", "X1[", ...): 1 with a heap copy of the
// text from after '[' to the first ']' in *section; 0 none; -1 no memory;
// -2 no ']' after a counting occurrence; -3 no place for the result; -100 a
// glued occurrence ("XPSET[") with no ']' after it.
int getExtSection(const char *options, const char *keyword, char **section);
int getPsetSection(const char *options, char **section);
