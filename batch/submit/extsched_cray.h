// The Cray checkers: X1[MSP] or X1[SSP] chooses the processor unit of the
// job; CRAYLINUX[...] carries options passed on unchanged (only found and
// kept). Both locate their section like the PSET checker.
#pragma once

#include <cstdint>

struct confParamEnt;

// X1 processor units.
#define X1_MODE_NONE 0
#define X1_MODE_MSP 1
#define X1_MODE_SSP 2

struct craylinuxExtSchedOpt {
    char *craylinuxOptions;  // owned; the section text
};

// 1 accepted, 0 no X1 section (or a null or empty string), negative
// refused (text: crayX1StrError). With `mode` and 1, *mode gets the unit.
// The parameter table is not read.
int crayX1SyntaxCheck(const char *options, int32_t *mode, confParamEnt *params);

// The text of an X1 result code (process-wide 512-byte buffer).
char *crayX1StrError(int code);

// 1 found, 0 no CRAYLINUX section (or a null string), -1 no memory, -2 no
// ']', -3 a null argument, -100 a glued occurrence without ']'. With `out`
// and 1, out->craylinuxOptions gets a new copy of the section text.
int craylinuxSyntaxCheck(const char *options, craylinuxExtSchedOpt *out, confParamEnt *params);

// The text of a Cray Linux result code (its own process-wide buffer).
char *craylinuxStrError(int code);
