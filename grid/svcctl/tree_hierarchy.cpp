/*
 * Reads consumers and their user settings from an XML document into one tree, and applies named
 * on/off parameters from such a document to a switch table. xml_makehierarchytree makes the root
 * first, then picks a reader by the Version child: none or 1.0 goes to the merging 1.0 reader,
 * other values to eatconsumerhierarchy. Both readers recurse once per nesting level and attach
 * nodes through newHnode. The path and name hashes are built after the last node is attached, and
 * a failed read releases the whole tree. The 1.0 reader shares childIndex, so two such reads must
 * not overlap.
 */
#include "grid/svcctl/tree_hierarchy.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <syslog.h>
#include <unordered_map>

#include <libxml/parser.h>

#include "grid/kernel/vem_errno.h"
#include "grid/svcctl/tree_policy_file.h"
#include "grid/transport/grid_log.h"

namespace {

// The 1.0 reader's index of the nodes made so far, by parent and name, so
// that merging a consumer named again under its parent is no scan of the
// parent's children. Live only inside xml_make10hierarchy.
std::unordered_map<std::string, consumer_treenode *> *childIndex = nullptr;

// The parent's address is part of the key, so equal names under different parents stay apart. An
// address identifies a parent only while the node lives, so nodes must not be freed while the
// index is in use.
std::string childKey(const consumer_treenode *parent, const char *name) {
    char p[32];
    snprintf(p, sizeof(p), "%p/", static_cast<const void *>(parent));
    return std::string(p) + name;
}

// Nodes of the hierarchy tree keep user properties in weight, where the policy trees keep a
// consumer_weight, so the cast is valid only for nodes made by newHnode.
consumer_userprop *propsOf(consumer_treenode *n) { return static_cast<consumer_userprop *>(n->weight); }

// The node joins parent only once it has its properties, so a failed allocation leaves parent
// unchanged. A null parent gives a detached node, which is how the root is made.
consumer_treenode *newHnode(consumer_treenode *parent, const char *name) {
    consumer_treenode *n = treemakenode(name);
    if (n == nullptr) return nullptr;
    if ((n->weight = makeuserprop()) == nullptr) {
        treefreeHnode(n);
        return nullptr;
    }
    if (parent != nullptr) treeputchild(parent, n);
    return n;
}

// Admin, User and ExecutionUser, shared by both formats.
void eatPerson(xmlNode *c, consumer_userprop *p) {
    hashtab_t *tab = treeIsElement(c, "Admin") ? p->admins : treeIsElement(c, "User") ? p->users : nullptr;
    if (tab == nullptr && !treeIsElement(c, "ExecutionUser")) return;
    char *text = treeNodeText(c, 1);
    if (text == nullptr || text[0] == 0) {
        free(text);
        return;
    }
    if (tab != nullptr) {
        if (hashlookup(tab, text) == nullptr) hashinstall(tab, text, reinterpret_cast<void *>(1));
        free(text);
    } else if (p->executionUser == nullptr) {
        // The first ExecutionUser wins and its text passes to the properties. This also holds when
        // the 1.0 reader merges a consumer that appears again.
        p->executionUser = text;
    } else {
        free(text);
    }
}

void releaseHierarchy(consumer_tree *tree) {
    if (tree == nullptr) return;
    treecutHbranch(tree->root);
    tree->root = nullptr;
    treefreeroot(tree);
}

}  // namespace

int eatconsumerprop(xmlNode *element, consumer_treenode *node) {
    consumer_userprop *p = propsOf(node);
    for (xmlNode *c = element->children; c != nullptr; c = c->next) {
        if (treeIsElement(c, "Admin") || treeIsElement(c, "User") || treeIsElement(c, "ExecutionUser")) {
            eatPerson(c, p);
        } else if (treeIsElement(c, "ReclamationTimeout") || treeIsElement(c, "SLABreachAlertTimeout") ||
                   treeIsElement(c, "SLABreachAlertMinimum")) {
            int v = xmlatoi_(c);
            // xmlatoi_ returns -1 for empty, non-numeric, negative or oversized content. The field
            // then keeps the value it had, and the remaining children are still read.
            if (v < 0) continue;
            if (treeIsElement(c, "ReclamationTimeout"))
                p->reclaimTimeout = v;
            else if (treeIsElement(c, "SLABreachAlertTimeout"))
                p->slaBreachAlertTimeout = v;
            else
                p->slaBreachAlertMinimum = v;
        } else if (treeIsElement(c, "Rebalance")) {
            char *text = treeNodeText(c, 1);
            // Exactly false, in lower case and without surrounding space, turns rebalancing off.
            // Other text leaves the flag as it was, since no branch sets it on.
            if (text != nullptr && strcmp(text, "false") == 0) p->rebalance = 0;
            free(text);
        }
    }
    return 0;
}

// A consumer without a usable name returns 0, so it is left out with its whole subtree while its
// siblings are still read; -1 comes from a node that could not be made and ends the read. Unlike
// in the 1.0 reader, a name repeated under one parent makes a second node.
int eatconsumerhierarchy(xmlNode *element, consumer_treenode *parent) {
    char *full = treeAttr(element, "ConsumerName");
    if (full == nullptr) {
        vem_syslog(LOG_DEBUG, "%s: In the hierarchy tree, a child consumer of node %s does not have a name.",
                   "eatconsumerhierarchy()", parent->name);
        return 0;
    }
    const char *name = treeLastSegment(full);
    if (strcmp(name, "LOST_AND_FOUND") == 0) {
        vem_syslog(LOG_WARNING,
                   "%s: cannot create child consumer of node %s with name LOST_AND_FOUND, this name is a keyword "
                   "reserved for internal system use, create the consumer with a different name.",
                   "eatconsumerhierarchy()", parent->name);
        free(full);
        return 0;
    }
    if (strchr(name, ' ') != nullptr) {
        vem_syslog(LOG_WARNING,
                   "%s: cannot create consumer '%s' due to space in its name, this name is invalid, create the "
                   "consumer with a different name.",
                   "eatconsumerhierarchy()", name);
        free(full);
        return 0;
    }
    consumer_treenode *node = newHnode(parent, name);
    free(full);
    if (node == nullptr) return -1;
    for (xmlNode *c = element->children; c != nullptr; c = c->next) {
        if (treeIsElement(c, "ConsumerProperties"))
            eatconsumerprop(c, node);
        else if (treeIsElement(c, "Consumer") && eatconsumerhierarchy(c, node) < 0)
            return -1;
    }
    return 0;
}

// Consumers are merged: one named again under the same parent adds its people and nested consumers
// to the existing node. Only the last segment of ConsumerID counts, so the position comes from the
// nesting of the elements.
int eat10hierarchy(xmlNode *element, consumer_treenode *parent) {
    for (xmlNode *c = element->children; c != nullptr; c = c->next) {
        if (!treeIsElement(c, "Consumer")) continue;
        char *id = treeAttr(c, "ConsumerID");
        if (id == nullptr) continue;
        const char *name = treeLastSegment(id);
        consumer_treenode *node = nullptr;
        if (childIndex != nullptr) {
            auto it = childIndex->find(childKey(parent, name));
            if (it != childIndex->end()) node = it->second;
        } else {
            for (consumer_treenode *k = parent->firstchild; k != nullptr && node == nullptr; k = k->right)
                if (strcmp(k->name, name) == 0) node = k;
        }
        if (node == nullptr) {
            if ((node = newHnode(parent, name)) == nullptr) {
                free(id);
                return -1;
            }
            if (childIndex != nullptr) (*childIndex)[childKey(parent, name)] = node;
        }
        char *rt = treeAttr(c, "reclaimTimeout");
        if (rt != nullptr) {
            // atoi gives 0 for text without a leading number, and -5 is logged and stored as 0. A
            // consumer without the attribute skips this block, so on a merge the last element that
            // has the attribute decides.
            int v = atoi(rt);
            if (v < 0) {
                vem_syslog(LOG_DEBUG, "eat10hierarchy(): invalid %s reclaimTimeout specified for consumer %s, feature disabled",
                           rt, node->name);
                v = 0;
            }
            propsOf(node)->reclaimTimeout = v;
            free(rt);
        }
        free(id);
        for (xmlNode *k = c->children; k != nullptr; k = k->next) eatPerson(k, propsOf(node));
        if (eat10hierarchy(c, node) < 0) return -1;
    }
    return 0;
}

int xml_make10hierarchy(xmlDoc *document, consumer_tree *tree) {
    xmlNode *root = xmlDocGetRootElement(document);
    if (!treeIsElement(root, "ConsumerTreeConfiguration") || tree == nullptr) return -1;
    std::unordered_map<std::string, consumer_treenode *> index;
    // index lives on this stack frame, so the shared pointer must be cleared before returning.
    // That is why a failure stops the loop through rc instead of returning from inside it.
    childIndex = &index;
    int rc = 0;
    // Every ConsumerTree element feeds the same root, so consumers with the same path in two of
    // them end up as one node.
    for (xmlNode *c = root->children; rc == 0 && c != nullptr; c = c->next)
        if (treeIsElement(c, "ConsumerTree")) rc = eat10hierarchy(c, tree->root);
    childIndex = nullptr;
    if (rc < 0) return -1;
    if (treemakehashes(tree) < 0) {
        vem_syslog(LOG_ERR, "xml_make10hierarchy(): faile to make path/name hashes for hierarchy tree.");
        return -1;
    }
    return 0;
}

consumer_tree *xml_makehierarchytree(const char *path, list_t *log) {
    consumer_tree *tree = treemaketree("consumers");
    if (tree == nullptr) return nullptr;
    if ((tree->root = newHnode(nullptr, "consumers")) == nullptr) {
        treefreeroot(tree);
        return nullptr;
    }
    tree->root->tree = tree;
    xmlDoc *doc = treeReadDocument(path, log, 0);
    if (doc == nullptr) {
        releaseHierarchy(tree);
        return nullptr;
    }
    xmlNode *root = xmlDocGetRootElement(doc);
    bool ok = true;
    xmlNode *vnode = treeChildNamed(root, "Version");
    char *version = vnode != nullptr ? treeNodeText(vnode, 1) : nullptr;
    if (vnode == nullptr) {
        vem_syslog(LOG_DEBUG, "%s: No version info found in ConsumerTrees.xml. Treat it as RUK 1.0 configuration.",
                   "xml_makehierarchytree()");
        version = strdup("1.0");
        ok = version != nullptr;
    } else if (version == nullptr) {
        vem_syslog(LOG_DEBUG, "%s: Empty version element in ConsumerTrees.xml.", "xml_makehierarchytree()");
        ok = false;
    }
    tree->version = version;
    // The comparison is exact: 1, or 1.0 followed by a space, selects the versioned reader.
    if (ok && strcmp(version, "1.0") == 0) {
        ok = xml_make10hierarchy(doc, tree) == 0;
    } else if (ok) {
        ok = treeIsElement(root, "DistributionPolicyConfiguration");
        // A missing ConsumerHierarchy is no failure: the loop has nothing to visit and the result
        // is a tree with its root alone. A wrong root element does fail.
        xmlNode *h = ok ? treeChildNamed(root, "ConsumerHierarchy") : nullptr;
        for (xmlNode *c = h != nullptr ? h->children : nullptr; ok && c != nullptr; c = c->next) {
            if (treeIsElement(c, "Consumer") && eatconsumerhierarchy(c, tree->root) < 0) {
                vem_syslog(LOG_ERR, "%s: failed to parse consumer hierarchy information", "xml_makehierarchytree()");
                ok = false;
            }
        }
        if (ok && treemakehashes(tree) < 0) {
            vem_syslog(LOG_ERR, "%s: faile to make path/name hashes for hierarchy tree.", "xml_makehierarchytree()");
            ok = false;
        }
    }
    xmlFreeDoc(doc);
    xmlCleanupParser();
    if (!ok) {
        releaseHierarchy(tree);
        return nullptr;
    }
    tree_walk(tree, pconsumer, nullptr);
    return tree;
}

int setpolicyparams(param_switch *switches, const char *name, const char *value) {
    if (switches == nullptr || name == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    if (value == nullptr) return 0;
    int on = strncasecmp(value, "enable", 6) == 0 ? 1 : 0;
    // The scan goes on after a match, so entries that share a name change together. Names must
    // match in letter case, unlike the value, and a name the table lacks still returns 0.
    for (param_switch *s = switches; s->name != nullptr; s++)
        if (strcmp(s->name, name) == 0) s->enabled = on;
    return 0;
}

int setclusterparams(param_switch *switches, const char *name, const char *value) {
    return setpolicyparams(switches, name, value);
}

int xml_getparams(const char *path, param_switch *switches, list_t *log, const char *elementName) {
    xmlDoc *doc = treeReadDocument(path, log, 0);
    if (doc == nullptr) return 0;
    xmlNode *root = xmlDocGetRootElement(doc);
    if (elementName != nullptr &&
        (treeIsElement(root, "DistributionPolicyConfiguration") || treeIsElement(root, "ConsumerTreeConfiguration"))) {
        for (xmlNode *c = root->children; c != nullptr; c = c->next) {
            if (!treeIsElement(c, elementName)) continue;
            char *name = treeAttr(c, "ParameterName");
            char *value = treeNodeText(c, 1);
            // An element without ParameterName is refused inside this call, which sets vemerrno,
            // and the loop goes on. An empty element reads as an empty string rather than null, so
            // it disables the switch.
            setpolicyparams(switches, name, value);
            free(name);
            free(value);
        }
    }
    xmlFreeDoc(doc);
    return 0;
}

int xml_getpolicyparams(const char *path, param_switch *switches, list_t *log) {
    return xml_getparams(path, switches, log, "PolicyParameter");
}

int xml_getclusterparams(const char *path, param_switch *switches, list_t *log) {
    return xml_getparams(path, switches, log, "ClusterParameter");
}
