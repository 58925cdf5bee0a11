// Sections of a resource requirement string (select[...] order[...] ...):
// splitting one string, folding several strings section by section (a job
// may be given -R more than once) and writing the folded sections back.
// Section texts are not interpreted: they travel to the master unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#define RESREQ_NSECTIONS 8

// Section indexes, in the order every folded string lists them.
enum {
    RESREQ_SELECT = 0,
    RESREQ_ORDER = 1,
    RESREQ_RUSAGE = 2,
    RESREQ_FILTER = 3,
    RESREQ_SPAN = 4,
    RESREQ_SAME = 5,
    RESREQ_CU = 6,
    RESREQ_AFFINITY = 7,
};

// The keyword of a section index.
extern const char *const resReqKeywords[RESREQ_NSECTIONS];

// State of one folding sequence. Start it with initResReqMerge and end it
// with freeResReqMerge (safe after a failed fold).
struct resReqMerge {
    char *sections[RESREQ_NSECTIONS];      // owned folded texts, or null
    int32_t firstMerge[RESREQ_NSECTIONS];  // 1 once stored, 0 once folded, -1 at start
    int32_t counts[RESREQ_NSECTIONS];      // strings that named the section
    std::vector<std::string> rusageAlternatives;
};

void initResReqMerge(resReqMerge *m);
void freeResReqMerge(resReqMerge *m);

// 1 when the text is null, empty or white space only.
int isFakeResString(const char *text);

// Splits `str` into the eight section texts (pointing into one process-wide
// buffer, valid until the next split; the empty text for an absent section)
// and adds one to counts[i] for each section named with its keyword. A bare
// text before the first keyword is the select text when no select keyword is
// given. 0; -1 for a null string or a missing "]"; -5 when memory runs out.
// Sets no batch error number.
int parseResReqSections(const char *str, char *sections[RESREQ_NSECTIONS], int32_t counts[RESREQ_NSECTIONS]);

// Folds one more string into the state. 0, or a negative value with vqberrno
// 35 (no state), 95 (the split failed: its result; or filter, span, cu or
// affinity named a second time: -1, with the syntax-error message on standard
// error) or 55 (-1). A failure releases the state's section texts.
int sortBySections(const char *str, resReqMerge *m);

// The folded string: " keyword[text]" per stored section, " keyword[]" per
// section named without a text, in table order. A new string, or null with
// vqberrno 55.
char *mergeSections(const resReqMerge *m);

// The two strings folded (one null: a copy of the other; both null: null).
// A new string, or null with vqberrno set by the fold.
char *getMergedResReq(const char *first, const char *second);

// Releases the splitter buffer. For tests and the library clean-up.
void resetResReqSections_(void);
