// Checks of one -R argument of a submission: its normal form, whether it is
// compound or multi-phase (neither may be combined with a second -R), and
// the rules for the order and rusage sections.
#pragma once

// A new string (null for null or when memory runs out): the text without
// surrounding white space (trimmed in place), "select[]" when that is empty,
// "type == any" for "-".
char *replaceDashwithTypeEqualAny(char *text);

// 1 when the text holds both "{" and "}".
int chkCompoundResReq(const char *text);

// 1 when a "(" stands between the first "rusage" and the next "]".
int isPhasedResReq(const char *text);

// 1 unless merging and the compound or phased flag are both set; then the
// refusal (message 465) goes to *errMsg when given, else standard error, and
// the result is 0.
int chkRepeatedResReq(int merging, int compound, int phased, char **errMsg);

// 1 when the word slots stands alone (start, white space, ":", "|" or ","
// before it; end, white space or "=" after it).
int hasSlotsKeyword(const char *text);

// 1 when the text has no "!" or a single one as its first character. With
// leading given, it receives 1 for a single leading "!", else 0.
int chkOrderExclamation(const char *text, int *leading);
