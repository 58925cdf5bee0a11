// The RMS integration's options: a section RMS[...] or, without one, items
// anywhere in the ';'-separated option string: a scheme (RMS_SLOAD,
// RMS_SNODE, RMS_MCONT or ALPHASC_MCONT), a size (ptile or nodes), rails
// (rails or railmask) and a base. Without a section the string is an RMS
// string only through a scheme keyword.
#pragma once

#include <cstdint>

struct confParamEnt;

struct rmsExtSchedOpt {
    int32_t rmsScheme;    // 0 none, 1 RMS_SLOAD, 2 RMS_SNODE, 3 RMS_MCONT/ALPHASC_MCONT
    int32_t rmsSizeKind;  // 0 none, 1 ptile, 2 nodes
    int32_t rmsSize;
    int32_t rmsHasBase;
    char rmsBase[256];
    int32_t rmsRailsKind;  // 0 none, 1 rails, 2 railmask
    int32_t rmsRails;      // rails, or the low 32 bits of railmask
};

// The result codes: 1 acceptable RMS options, 0 none; negative refusals.
#define RMS_ERR_BAD_ITEM (-1)
#define RMS_ERR_NODES_AND_PTILE (-2)
#define RMS_ERR_RAILS_AND_RAILMASK (-3)
#define RMS_ERR_BAD_NODES (-4)
#define RMS_ERR_BAD_PTILE (-5)
#define RMS_ERR_BAD_RAILS (-6)
#define RMS_ERR_BAD_RAILMASK (-7)
#define RMS_ERR_NODES_SYNTAX (-8)
#define RMS_ERR_PTILE_SYNTAX (-9)
#define RMS_ERR_RAILS_SYNTAX (-10)
#define RMS_ERR_RAILMASK_SYNTAX (-11)
#define RMS_ERR_BASE_SYNTAX (-12)
#define RMS_ERR_BASE_TOO_LONG (-13)
#define RMS_ERR_SCHEMES (-14)
#define RMS_ERR_NO_TABLE (-20)
#define RMS_ERR_NO_MEM (-21)
#define RMS_ERR_BRACKETS (-22)

// Checks the string with a record of its own; a negative code also sets the
// text getRmsErrStr gives. The limits VQB_RMS_MAXNUMRAILS (32),
// VQB_RMS_MAXPTILE (32) and VQB_RMS_MAXNUMNODES (1024) come from `params`.
int rmsSyntaxCheck(const char *options, confParamEnt *params);

// The RMS checker's last refusal (process-wide, 512 bytes).
char *getRmsErrStr(void);

// Parses into `opt` (zero-filled by the caller); empties the error text and
// writes none. Same codes.
int parseRmsOptions(const char *options, rmsExtSchedOpt *opt, confParamEnt *params);
