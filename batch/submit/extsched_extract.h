// Finding one integration's section in an external scheduler option string
// ("CPUSET[...];SLURM[nodes=2]"), and the texts of the extraction and SLURM
// result codes.
//
// A section starts with the keyword followed at once by '[' (exact case),
// standing at the start of the string, after ';' (white space between
// allowed) or after white space only; "XSLURM[" is no section start.
#pragma once

// 1: found; *section receives a heap copy of the text between the section's
// brackets (nested brackets are counted), which the caller frees. 0: the
// option string is null or holds no such section. -2 no memory; -3 a null
// keyword or result place (tested after the option string); -4 the
// section's brackets do not close.
int extractExtschedOptions(char **section, const char *keyword, const char *options);

// The text between the brackets of the first occurrence of the keyword's
// section, ended by the first ']' (no nesting), in a process-wide 512-byte
// buffer overwritten by the next call; null when there is none or the
// brackets of the whole string do not pair.
char *getExtSchedOptions(const char *options, const char *keyword);

// The text of an extraction or SLURM result code (-1 to -6, -51 to -60) in
// a process-wide 512-byte buffer; empty for any other code.
char *extschedStrError(int code);
