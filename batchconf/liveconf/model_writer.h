// Writing and releasing the line model. The display routines have two
// modes: with no output file they log a description of each entry (debug
// level 3, live-reconfiguration class); with an output file they write the
// text each entry stands for, unchanged, and set LiC_Psis_writeFailed on a
// short write (writing goes on).
#pragma once

#include <cstdio>

#include "batchconf/liveconf/line_model.h"

extern int LiC_Psis_writeFailed;

// A line entry by its kind: comments, empty line, section, item, else a
// common line (the routines below, which take the entry of their kind).
void LiC_displayLineEntry(struct lineEntry *entry, FILE *out);
// Comment, empty and common lines (a conditional-block line, an "End" line,
// any other): the stored text.
void LiC_displayCommentsEntry(struct lineEntry *entry, FILE *out);
void LiC_displayEmptyEntry(struct lineEntry *entry, FILE *out);
void LiC_displayCommonEntry(struct lineEntry *entry, FILE *out);
// A section entry: its section's line list.
void LiC_displaySectionEntry(struct lineEntry *entry, FILE *out);
// An item entry: the texts of the item's info entries, found by the entry's
// key in the item table; nothing when the key is absent.
void LiC_displayItemEntry(struct lineEntry *entry, FILE *out);
void LiC_displaySection(struct section *sec, FILE *out);
void LiC_displayItemInfoList(struct namedList *list, FILE *out);
void LiC_displayItemTable(struct hashTable *table);
void LiC_displayFileLineList(int fileId);
// Writes a file's whole model; 0, or -1 when the file is not registered or
// a write fell short. Lines the model holds as they were read are written
// with the file's own bytes, after the byte-order mark the file began with.
int LiC_writeFileLineList(int fileId, FILE *out);
// The same for a file's line list (the mark when the list is a file's).
int LiC_writeLineList(struct namedList *list, FILE *out);

void LiC_freeOrgLineList(void *entry);
void LiC_freeSectionLineEntry(void *entry);
void LiC_freeSection(struct section *sec);
// The text of a comment or empty line entry (the entry itself stays), and
// the section a section entry holds.
void LiC_freeCommentsEntry(struct lineEntry *entry);
void LiC_freeEmptyEntry(struct lineEntry *entry);
void LiC_freeSectionEntry(struct lineEntry *entry);
// A line entry of any kind with what it holds.
void LiC_freeLineEntry(void *entry);
void LiC_freeItemInTable(void *element);
void LiC_freeFileLineEntry(void *entry);
void LiC_freeItemTable(struct hashTable *table);
void LiC_freeOperationEntry(void *entry);
