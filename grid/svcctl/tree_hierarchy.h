// The consumer hierarchy of ConsumerTrees.xml (every consumer with its
// administrators, users, execution user and service settings) read into one
// consumer tree named "consumers" whose nodes carry consumer_userprop
// records, and the file's named on/off parameters applied to a caller's
// switch table. Document reading is that of grid/svcctl/tree_policy_file.h.
#pragma once

#include <cstdint>

#include <libxml/tree.h>

#include "grid/svcctl/consumer_tree.h"
#include "grid/transport/grid_list.h"

// One switch of a caller's table; the table ends with a null name.
struct param_switch {
    const char *name;
    int32_t enabled;
};

// The hierarchy tree, or null. The caller releases it with treecutHbranch on
// its root and treefreeroot.
consumer_tree *xml_makehierarchytree(const char *path, list_t *log);
int eatconsumerhierarchy(xmlNode *element, consumer_treenode *parent);
int eatconsumerprop(xmlNode *element, consumer_treenode *node);
int xml_make10hierarchy(xmlDoc *document, consumer_tree *tree);
int eat10hierarchy(xmlNode *element, consumer_treenode *parent);

// Applies every root child named elementName; 0 (a file that cannot be read
// changes nothing).
int xml_getparams(const char *path, param_switch *switches, list_t *log, const char *elementName);
int xml_getpolicyparams(const char *path, param_switch *switches, list_t *log);
int xml_getclusterparams(const char *path, param_switch *switches, list_t *log);
// Every entry named name is enabled when value starts with "enable" in any
// letter case, else disabled; no value changes nothing. -1 with grid error 1
// for a null table or name.
int setpolicyparams(param_switch *switches, const char *name, const char *value);
int setclusterparams(param_switch *switches, const char *name, const char *value);
