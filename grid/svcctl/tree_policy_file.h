// The consumer-tree policy file, ConsumerTrees.xml: its distribution trees
// and their per-consumer policies (priority, owned slots, shares, limits,
// lending and borrowing, optional weekly time windows) read into consumer
// trees (grid/svcctl/consumer_tree.h), in the versioned format (root
// "DistributionPolicyConfiguration" with a Version other than "1.0") and the
// older 1.0 format. Also the number readers every reader of the file uses and
// the capture of the XML parser's messages into a caller's log.
//
// Everything is reported through the grid client log. The file is read with
// network access, DTD loading and external entities off, and the element
// texts are taken without expanding entity references: a policy file names
// consumers and numbers, nothing that needs entities.
//
// Not re-entrant: the message capture formats into one static buffer and
// libxml2's generic error handler is process-wide.
#pragma once

#include <libxml/tree.h>

#include "grid/svcctl/consumer_tree.h"
#include "grid/transport/grid_list.h"
#include "grid/transport/time_window.h"

// One message of a parser error log (a list_t of grid/transport/grid_list.h
// made by the caller with listmake). New items are entered with listenque,
// so the oldest message is at the list's back.
struct parser_log_item {
    parser_log_item *forw;
    parser_log_item *back;
    char *msg;  // owned
};

// The trees of the file at source (or, with inMemory, of the document text
// source), chained through next; null on failure or when the file holds no
// tree. With log, libxml2's messages are appended to it. With adjustShare
// every tree of the versioned format gets TREE_F_ADJUST. The caller releases
// each tree with tree_rm.
consumer_tree *xml_makepolicytrees(const char *source, list_t *log, int inMemory, int adjustShare);

// The texts of the root's children named elementName, each once with the
// value (void *)1; null on failure. Released with hashreffree (the values
// are no memory).
hashtab_t *xml_getadmins(const char *path, list_t *log, const char *elementName);

// The element's text as a non-negative int32 (strtol base 0, leading blanks
// allowed, nothing after the number), or -1 with a log line. A value beyond
// int32 is not an integer.
int xmlatoi_(xmlNode *element);
// The same for a non-negative decimal number; -1.0 on failure.
double xmlatof_(xmlNode *element);

// libxml2's generic error handler: appends one message (at most 511
// characters, one final newline removed) to the log in the parser
// context's _private.
void captureXMLParserError(void *context, const char *format, ...);
void _free_parser_log_item(void *item);
void free_xml_parser_error_log(list_t *log);

// Document reading shared by every reader of the file: with a log through a
// parser context that captures the messages, else directly. The document
// (free with xmlFreeDoc), or null when it cannot be read or has no root.
xmlDoc *treeReadDocument(const char *source, list_t *log, int inMemory);
// The text of an element. With deep: the text and CDATA of every
// descendant, entity references left out, the empty text for an element
// without any. Without deep: the text of its direct children with internal
// entities substituted, null when there is none. Null without memory.
// Released with free.
char *treeNodeText(xmlNode *element, int deep);
// First child element of the given name, or null.
xmlNode *treeChildNamed(xmlNode *parent, const char *name);
// Whether n is an element of the given name (false for null).
bool treeIsElement(const xmlNode *n, const char *name);
// An attribute's value (heap, free with free), or null when absent.
char *treeAttr(xmlNode *n, const char *name);
// The part of a configured consumer name after its last "/".
const char *treeLastSegment(const char *name);

// Readers; 0 or -1.
int eattree(xmlNode *firstChild, consumer_tree *tree);
int eatconsumerpolicy(xmlNode *element, consumer_treenode *parent);
int eatpolicy(xmlNode *element, consumer_treenode *node);
int eatown(xmlNode *element, consumer_weight *policy);
int eatshare(xmlNode *element, consumer_weight *policy);
int eatlend(xmlNode *element, consumer_weight *policy);
int eatlendbasket(xmlNode *element, weight_basket *entry);
int eatborrow(xmlNode *element, consumer_weight *policy);
// The six-text window definition of the element's attributes, or null.
windoz_def *eatTimeSpec(xmlNode *element);
// Keeps a copy of name as the tree's resource group unless one is kept. 0.
int treemakeres(consumer_tree *tree, const char *name);
// Walk callback reconciling a node's policies with the tree's hybrid flags.
int validateHybrid(consumer_treenode *node, consumer_tree *tree, void *arg);
consumer_tree *xml_make10policy(xmlDoc *document);
int eat10tree(xmlNode *first, consumer_treenode *parent);
int eat10policy(xmlNode *element, consumer_treenode *node);
void phony(void);
