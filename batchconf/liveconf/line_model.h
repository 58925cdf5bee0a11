// The live-reconfiguration engine's line model: every line of every
// configuration file the engine may rewrite, kept in file order (comments,
// empty lines, sections with their Begin, title and End lines, items and the
// lines of conditional blocks that do not hold), with an item table that
// finds an item by "<name>@<section>". Writing the model back line by line
// reproduces the file with edited items in their new form (model_writer.h).
//
// The reader keeps its state between calls and is not re-entrant; one
// thread uses the model.
#pragma once

#include <cstddef>

#include "base/runtime/hash_table.h"
#include "base/runtime/named_list.h"

struct confHandle;
struct confNode;

// Bucket count of the item table; size of an item name buffer with its
// terminator.
#define LIC_ITEM_TABLE_SIZE 10949
#define LIC_NAME_BUF_SIZE 4352

// Line kinds.
#define LINE_COMMENT 0
#define LINE_EMPTY 1
#define LINE_SECTION 2
#define LINE_BEGIN 3
#define LINE_TITLE 4
#define LINE_ITEM 5
#define LINE_END 6
#define LINE_OUTOFTIME 7

struct confMappingFile {
    struct hashTable itemTable;              // key -> itemElement
    struct namedList *listOfLineList;        // fileLineEntry
    struct namedList *listOfOperationTable;  // operationEntry
};

struct fileLineEntry : listEntry {
    int fileId;
    struct namedList *lineList;  // top-level lineEntry (kinds 0, 1, 2), owned
    int timebaseFlag;
    // 1 when the file was read beginning with a byte-order mark: the readers
    // read it as not there, no line of the model holds it, and the writer
    // puts it back in front of the first line.
    int byteOrderMark;
};

struct operationEntry : listEntry {
    int objectType;
    int reserved;  // not read by the engine
    char *sectionName;
    int fileId;
    char *fileName;
};

struct lineRaw;  // raw_lines.h

struct lineEntry : listEntry {
    int name;    // line kind
    void *data;  // text, item key (kind 5) or section (kind 2)
    // The file's bytes of the lines the entry was read from (owned); NULL for
    // entries an edit made and for lines fed without their bytes.
    struct lineRaw *raw;
};
typedef struct lineEntry sectionLineEntry;

struct section {
    char *name;
    char format;  // 'H', 'V'; 'T' while a title line is parsed
    struct namedList *titleList;
    struct namedList *lineList;
    int itemNum;
    int titleNum;
    struct namedList *fileLineList;  // not owned
    struct lineEntry *sectionEntry;  // not owned
};

struct itemElement {
    struct section *section;      // not owned
    struct lineEntry *lineEntry;  // not owned
    struct namedList *itemInfoList;
};

struct itemInfoEntry : listEntry {
    int name;         // info kind (item_values.h)
    char *titleName;  // column title in vertical sections
    void *data;       // text, or a "multiValueList" when multiValue is 1
    int multiValue;
};

struct orgLine : listEntry {
    char *text;
    int flag;
    int kind;
    struct lineRaw *raw;  // the file's bytes of the line (owned), or NULL
};

// The process-wide mapping root; NULL until LiC_confMappingInit.
extern struct confMappingFile *LiC_Psis_confMappingFile;
// Name hook for rows without a name: (section name, new-start flag, name
// buffer of LIC_NAME_BUF_SIZE) fills the buffer.
extern void (*LiC_Psis_getName4LimitV)(const char *sectionName, int newStart, char *nameBuf);
extern int LiC_Psis_newStart;

// Creates the empty root (no-op when it exists); 0, or -1 on allocation
// failure. LiC_confMappingFree (conf_mapping.h) releases it.
int LiC_createConfMappingRoot(void);
// Releases the root with the whole model and the reader's state.
void LiC_freeConfMappingRoot(void);
// Registers a file (its entry takes the line list) / an object kind (the
// engine takes the record). 0, or -1 without a root, list or record.
int LiC_registerLineList(int fileId, struct namedList *lineList);
int LiC_registerOperation(struct operationEntry *entry);
// Object kind of the section (name compared without case), -1 for none.
int LiC_getObjectType(const char *sectionName);
struct operationEntry *LiC_getOperationEntry(const char *sectionName);

// Feeds a file read by the conditional reader into the model. A line is fed
// with flag 1 when the readers see it: its block's condition holds and so do
// those of every block around it (flag 0 for a root that does not apply).
// Given the tree's root, the file's bytes are read as well and every physical
// line is fed in file order with them, also lines no reader sees; a file that
// no longer holds the lines the reader read, or whose bytes cannot be read,
// is refused (-1, persistence failure 8 or 1). What is left open at the end
// stays verbatim (LiC_endOfFileLines). Without a handle, which is what a file
// that could not be read whole gives, the engine is switched off
// (persistence failure 1). 0, -1, or the listener's first non-zero result.
int LiC_readFileByConf(int fileId, struct confHandle *conf, struct confNode *node, int flag);
int LiC_lineListenerFunc(int fileId, const char *line, int flag);
// LiC_lineListenerFunc with the line's bytes as the file holds them (with
// its newline), which the model keeps for writing the line back unchanged.
int LiC_lineListenerRaw(int fileId, const char *line, const char *raw, size_t rawLen, int flag);
// Ends a file: a section still open or a continued line still pending is
// kept in the model verbatim. 0, or -1 when memory runs out.
int LiC_endOfFileLines(int fileId);
int LiC_lineTypeCheck(const char *text);
const char *LiC_slashCheck(const char *line);
int LiC_putLineEntry(struct namedList *list, int kind, const char *text);
int LiC_putSectionEntry(struct fileLineEntry *file, int kind, struct namedList *orgLines);
struct lineEntry *LiC_createSectionEntry(struct namedList *orgLines, struct fileLineEntry *file);
sectionLineEntry *LiC_createSectionLineEntry(const char *text, int kind);
struct lineEntry *LiC_createCommentsEntry(const char *text);
struct lineEntry *LiC_createEmptyEntry(const char *text);
int LiC_createSectionTitleList(const char *text, struct section *sec);
struct lineEntry *LiC_createItemEntry(const char *text, int kind, struct section *sec,
                                      struct namedList *orgLines, int fileId);
// The new key (owned by the caller, who stores it in the line entry), or NULL.
char *LiC_putItemToTable(const char *name, const char *sectionName, struct itemElement *elem, int fileId);
struct hashTable *LiC_getItemTable(void);
void LiC_setTimebaseFlag(int fileId);
int LiC_getTimebaseFlag(int fileId);
struct fileLineEntry *LiC_getFileLineListEntry(int fileId);
struct namedList *LiC_getFileLineList(int fileId);
// Drops a half-read section or pending continuation (between files, tests).
void LiC_resetLineReader(void);
