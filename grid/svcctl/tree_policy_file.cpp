/*
 * Turns policy XML into a linked list of consumer trees and holds the document, text and number
 * helpers used on the way. xml_makepolicytrees parses the source, picks the versioned or the 1.0
 * reader by the Version child, then walks, hashes and finishes each tree. Consumers become nodes
 * depth first, and a policy element becomes a weight that is queued on its node only when it was
 * read in full. Hybrid rules run after a whole tree is read, because they depend on its flags.
 * Parsing swaps libxml2's global entity loader and captured messages share one buffer, so parses
 * must not overlap.
 */
#include "grid/svcctl/tree_policy_file.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <syslog.h>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include "base/runtime/os_shim.h"
#include "grid/svcctl/consumer_weight.h"
#include "grid/transport/grid_log.h"

namespace {

const char *const kReserved = "LOST_AND_FOUND";

// Shared by every captured message, so captureXMLParserError copies out of it at once; a longer
// message is cut to 511 characters.
char errmsg[512];

// Appends text in document order. For an element holding x, a child element with y, then z, a deep
// read gives xyz and a shallow one xz. Entity references are nodes of their own and add nothing
// here. any tells an element without text nodes from one whose text is empty.
void collectText(const xmlNode *n, std::string &out, bool deep, bool &any) {
    for (const xmlNode *c = n->children; c != nullptr; c = c->next) {
        if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
            any = true;
            if (c->content != nullptr) out += reinterpret_cast<const char *>(c->content);
        } else if (deep && c->type == XML_ELEMENT_NODE) {
            collectText(c, out, deep, any);
        }
    }
}

// External entities and DTDs are never fetched, whatever the document says.
xmlParserInputPtr refuseEntity(const char *, const char *, xmlParserCtxtPtr) { return nullptr; }

// Entity substitution is not asked for, so a reference to a declared entity stays a separate node
// in the parsed tree: xmlNodeListGetString resolves it in a shallow treeNodeText, while
// collectText passes over it.
int readOptions() { return XML_PARSE_NONET; }

// A policy file is small; anything past this is refused rather than read.
const long kMaxFile = 256L * 1024 * 1024;

// The whole file; false when it cannot be opened or read, is not a regular
// file (a FIFO would hang the read), or is too large.
bool readWhole(const char *path, std::string &out) {
    FILE *f = osFopenRegular_(path);
    if (f == nullptr) return false;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0) {
        out.append(buf, n);
        // Testing inside the loop bounds the text held to the limit plus one buffer. The break
        // alone reports nothing; the same test below turns it into failure, next to ferror, which
        // tells a read error from the end of the file.
        if (static_cast<long>(out.size()) > kMaxFile) break;
    }
    bool ok = !ferror(f) && static_cast<long>(out.size()) <= kMaxFile;
    fclose(f);
    return ok;
}

void dropWeight(consumer_weight *w) { rmweight(w); }

// Releases every tree of the list with all its nodes.
void releaseTrees(consumer_tree *list) {
    while (list != nullptr) {
        consumer_tree *next = list->next;
        tree_rm(list);
        list = next;
    }
}

void appendTree(consumer_tree **list, consumer_tree *t) {
    consumer_tree **at = list;
    while (*at != nullptr) at = &(*at)->next;
    *at = t;
}

// A tree with its root node, whose current weight has share 1.
consumer_tree *newTree(const char *name) {
    consumer_tree *t = treemaketree(name);
    if (t == nullptr) return nullptr;
    consumer_treenode *root = treemakenode(name);
    consumer_weight *w = root != nullptr ? makeweight() : nullptr;
    if (w == nullptr) {
        treefreenode(root);
        treefreeroot(t);
        return nullptr;
    }
    w->baskets[BASKET_SHARE].share = 1;
    root->weight = w;
    root->tree = t;
    t->root = root;
    return t;
}

// A child node with a fresh current weight, appended to parent; null
// without memory.
consumer_treenode *newChild(consumer_treenode *parent, const char *name) {
    consumer_treenode *n = treemakenode(name);
    if (n == nullptr) return nullptr;
    if ((n->weight = makeweight()) == nullptr) {
        treefreenode(n);
        return nullptr;
    }
    treeputchild(parent, n);
    return n;
}

// The time window of a policy element: 0 (none wanted or made), or -1 with
// the label's message.
int timeWindow(xmlNode *element, consumer_treenode *node, consumer_weight *w, const char *label) {
    // Without startTime the policy has no window and the weight's when is not touched. Once
    // startTime is present, an unusable specification fails the whole policy element.
    if (xmlHasProp(element, BAD_CAST "startTime") == nullptr) return 0;
    windoz_def *def = eatTimeSpec(element);
    if (def == nullptr) {
        vem_syslog(LOG_DEBUG, "%s: Node %s has bad time-based policy configuration.", label, node->name);
        return -1;
    }
    windoz_t *win = mkwindoz_(def);
    shutwindozdef(def);
    if (win == nullptr) {
        vem_syslog(LOG_DEBUG,
                   "%s: Unable to create time window for node %s. Either the definition is invalid or the system "
                   "does not have enough memory.",
                   label, node->name);
        return -1;
    }
    w->when = win;
    return 0;
}

// Each entry owns its name, so both are freed. The loop leaves the queue empty but in place, and
// the weight can still be released as usual.
void clearLendTo(consumer_weight *w) {
    void *p;
    while ((p = popLink(w->lendTo)) != nullptr) {
        auto *b = static_cast<weight_basket *>(p);
        free(b->name);
        free(b);
    }
}

void clearBorrowFrom(consumer_weight *w) {
    void *p;
    while ((p = popLink(w->borrowFrom)) != nullptr) free(p);
}

// Three cases follow from the tree's flags. Without the hybrid flag, owned slots and any reserve
// are cleared: owned 5 with reserve 2 becomes ratio 0 with reserve 0. Hybrid without the adjust
// flag clears kind, share and reserve together. With both flags, owned 5 and reserve 2 stay, and a
// ratio share of 3 becomes 0.
void hybridRule(consumer_weight *w, consumer_treenode *node, consumer_tree *tree) {
    weight_basket &s = w->baskets[BASKET_SHARE];
    bool hybrid = (tree->flags & TREE_F_HYBRID) != 0, adjust = (tree->flags & TREE_F_ADJUST) != 0;
    if (!hybrid) {
        if (s.configured == SHARE_KIND_OWNED) {
            vem_syslog(LOG_INFO,
                       "%s: cannot define hybrid owned slots for node %s in tree %s, the policy is share ratio, the "
                       "configuration is ignored.",
                       "validateHybrid", node->name, tree->name);
            s.configured = SHARE_KIND_RATIO;
            s.share = 0;
        }
        // Tested apart from the kind, because eatshare accepts a Reserve without owned slots.
        if (s.reserveConf != 0) {
            vem_syslog(LOG_INFO,
                       "%s: cannot define reserve for for node %s in tree %s, the policy is share ratio, the "
                       "configuration is ignored.",
                       "validateHybrid", node->name, tree->name);
            s.reserveConf = 0;
        }
    } else if (!adjust) {
        s.configured = 0;
        s.reserveConf = 0;
        s.share = 0;
    } else if (s.share > 0 && s.configured == SHARE_KIND_RATIO) {
        vem_syslog(LOG_INFO,
                   "%s: cannot define share ratio for node %s in tree %s, the policy is hybrid, the configuration "
                   "is ignored.",
                   "validateHybrid", node->name, tree->name);
        s.share = 0;
    }
}

// The versioned trees of the document.
int readVersioned(xmlNode *root, const char *version, int adjustShare, consumer_tree **list) {
    for (xmlNode *c = root->children; c != nullptr; c = c->next) {
        if (!treeIsElement(c, "DistributionTree")) continue;
        char *name = treeAttr(c, "DistributionTreeName");
        if (name == nullptr) return -1;
        consumer_tree *t = newTree(name);
        free(name);
        if (t == nullptr) return -1;
        // The flag has to be set before eattree runs: its EnableHybrid warning and the hybrid
        // rules at its end both read it.
        if (adjustShare) t->flags |= TREE_F_ADJUST;
        if ((t->version = strdup(version)) == nullptr || eattree(c->children, t) < 0) {
            vem_syslog(LOG_ERR, "%s: parsing consumer tree failed", "xml_makepolicytrees()");
            // This tree is not in the list yet, so it is released here. The trees appended before
            // it stay in the caller's list, and the caller releases them.
            tree_rm(t);
            return -1;
        }
        appendTree(list, t);
    }
    return 0;
}

int pnodeWalk(consumer_treenode *n, consumer_tree *t, void *a) { return pnode(n, t, a); }

}  // namespace

void phony(void) {}

// ---- Parser messages ----

void captureXMLParserError(void *context, const char *format, ...) {
    auto *ctxt = static_cast<xmlParserCtxtPtr>(context);
    if (ctxt == nullptr || ctxt->_private == nullptr || format == nullptr) return;
    auto *log = static_cast<list_t *>(ctxt->_private);
    auto *item = static_cast<parser_log_item *>(calloc(1, sizeof(parser_log_item)));
    if (item == nullptr) return;
    va_list ap;
    va_start(ap, format);
    vsnprintf(errmsg, sizeof(errmsg), format, ap);
    va_end(ap);
    size_t len = strlen(errmsg);
    // One trailing newline goes. Each call makes its own item, so a report that libxml2 delivers
    // in several calls spans several items.
    if (len > 0 && errmsg[len - 1] == '\n') errmsg[len - 1] = 0;
    if ((item->msg = strdup(errmsg)) == nullptr) {
        free(item);
        return;
    }
    // The cast treats the item as a list link, so parser_log_item must begin with the list's link
    // fields.
    listenque(log, reinterpret_cast<list_t *>(item));
}

void _free_parser_log_item(void *item) {
    auto *i = static_cast<parser_log_item *>(item);
    if (i == nullptr) return;
    free(i->msg);
    free(i);
}

void free_xml_parser_error_log(list_t *log) { listfree(log, _free_parser_log_item); }

// ---- Documents and texts ----

// The file is read here and parsed from memory, so that the external-entity
// loader can refuse every fetch, the main document included (and libxml2
// never inflates a compressed file on its own).
xmlDoc *treeReadDocument(const char *source, list_t *log, int inMemory) {
    // source is a path, or the XML text itself when inMemory is set. The caller frees the document
    // with xmlFreeDoc; null covers an unreadable file, malformed XML, too much text and a lack of
    // memory alike.
    if (source == nullptr) return nullptr;
    std::string text;
    if (!inMemory) {
        if (!readWhole(source, text)) return nullptr;
    } else {
        text = source;
    }
    // In-memory text never went through readWhole, so the limit is applied here too. It also keeps
    // the cast to int below exact: 256 MiB is 268435456, well under a 32-bit INT_MAX.
    if (static_cast<long>(text.size()) > kMaxFile) return nullptr;
    const char *url = inMemory ? nullptr : source;
    int size = static_cast<int>(text.size());
    // The loader is global to libxml2, so the one in force is kept and put back on every way out
    // after this point.
    xmlExternalEntityLoader saved = xmlGetExternalEntityLoader();
    xmlSetExternalEntityLoader(refuseEntity);
    xmlDoc *doc = nullptr;
    if (log != nullptr) {
        xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
        if (ctxt == nullptr) {
            xmlSetExternalEntityLoader(saved);
            return nullptr;
        }
        ctxt->_private = log;
        xmlSetGenericErrorFunc(ctxt, captureXMLParserError);
        doc = xmlCtxtReadMemory(ctxt, text.data(), size, url, nullptr, readOptions());
        // The list and the handler are detached before the context is freed, as libxml2 would
        // otherwise keep a pointer to it. The null pair installs libxml2's default handler, not
        // one that was set before the call.
        ctxt->_private = nullptr;
        xmlSetGenericErrorFunc(nullptr, nullptr);
        xmlFreeParserCtxt(ctxt);
    } else {
        doc = xmlReadMemory(text.data(), size, url, nullptr, readOptions());
    }
    xmlSetExternalEntityLoader(saved);
    // A document without a root element counts as unreadable, so callers get either null or a
    // document with a root.
    if (doc != nullptr && xmlDocGetRootElement(doc) == nullptr) {
        xmlFreeDoc(doc);
        doc = nullptr;
    }
    return doc;
}

char *treeNodeText(xmlNode *element, int deep) {
    // The two modes differ on an element without text: deep returns an empty string, shallow
    // returns null when there are no children. A null from a deep read therefore means a null
    // element or no memory, and callers that refuse empty text must test for both. The caller
    // frees the result.
    if (element == nullptr) return nullptr;
    if (!deep) {
        // The children's text with internal entities substituted; an external
        // entity was never loaded and adds nothing.
        if (element->children == nullptr) return nullptr;
        xmlChar *v = xmlNodeListGetString(element->doc, element->children, 1);
        if (v == nullptr) return nullptr;
        char *copy = strdup(reinterpret_cast<char *>(v));
        xmlFree(v);
        return copy;
    }
    std::string text;
    bool any = false;
    collectText(element, text, deep != 0, any);
    if (!deep && !any) return nullptr;
    return strdup(text.c_str());
}

bool treeIsElement(const xmlNode *n, const char *name) {
    // The element's own name is compared, with letter case but without the namespace. A null node
    // gives false, so a missing root or child can be passed straight in.
    return n != nullptr && n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, BAD_CAST name) == 0;
}

char *treeAttr(xmlNode *n, const char *name) {
    xmlChar *v = xmlGetProp(n, BAD_CAST name);
    if (v == nullptr) return nullptr;
    char *copy = strdup(reinterpret_cast<char *>(v));
    xmlFree(v);
    return copy;
}

const char *treeLastSegment(const char *name) {
    // The result points into name and lives as long as it: /A/B gives B, A gives A, and A/ gives
    // an empty string. Callers therefore free the full name only after the node is made.
    const char *slash = strrchr(name, '/');
    return slash != nullptr ? slash + 1 : name;
}

xmlNode *treeChildNamed(xmlNode *parent, const char *name) {
    if (parent == nullptr) return nullptr;
    for (xmlNode *c = parent->children; c != nullptr; c = c->next)
        if (treeIsElement(c, name)) return c;
    return nullptr;
}

// ---- Numbers ----

int xmlatoi_(xmlNode *element) {
    char *text = treeNodeText(element, 1);
    if (text == nullptr || text[0] == 0) {
        free(text);
        vem_syslog(LOG_ERR, "xmlatoi_: no content  ...");
        return -1;
    }
    // strtol sets errno on failure but does not clear it, so an old ERANGE would otherwise reject
    // a good number.
    errno = 0;
    char *end = nullptr;
    // Base 0 lets the prefix choose: 0x10 is 16, 010 is 8 and 10 is 10. Leading spaces are
    // accepted; trailing ones leave end short of the terminator and fail. Where long is wider than
    // int, the INT_MAX test refuses 2147483648 before the cast.
    long v = strtol(text, &end, 0);
    bool bad = end == text || *end != 0 || errno == ERANGE || v < 0 || v > INT_MAX;
    free(text);
    if (bad) {
        vem_syslog(LOG_ERR, "xmlatoi_: the content is not a integer");
        return -1;
    }
    return static_cast<int>(v);
}

double xmlatof_(xmlNode *element) {
    char *text = treeNodeText(element, 1);
    if (text == nullptr || text[0] == 0) {
        free(text);
        vem_syslog(LOG_ERR, "%s: no content  ...", "xmlatof_()");
        return -1.0;
    }
    // Decimal only: strtod alone would also take hexadecimal, "inf" and "nan".
    const char *digits = text + strspn(text, " \t\n\r\f\v");
    // Every character after leading white space must come from this set, so 0x1p3 fails at the x.
    // The set alone would accept 1-2, which strtod stops at the minus; the end test below then
    // refuses it. 1.5e3 passes both and gives 1500.
    bool decimal = digits[strspn(digits, "0123456789.eE+-")] == 0;
    char *end = nullptr;
    double v = strtod(text, &end);
    if (!decimal || end == text || *end != 0 || v < 0) {
        vem_syslog(LOG_ERR, "%s: the content %s is not a floating point number", "xmlatof_()", text);
        free(text);
        return -1.0;
    }
    free(text);
    return v;
}

// ---- Versioned format ----

int treemakeres(consumer_tree *tree, const char *name) {
    // The first resource group name of a tree wins, and later ones are ignored. The result is 0 in
    // each case, so it does not tell whether the name was stored.
    if (tree == nullptr || name == nullptr || tree->resgroups->count > 0) return 0;
    char *copy = strdup(name);
    if (copy != nullptr) enqueueLink(tree->resgroups, copy);
    return 0;
}

int eattree(xmlNode *first, consumer_tree *tree) {
    for (xmlNode *c = first; c != nullptr; c = c->next) {
        if (treeIsElement(c, "ResourceGroupName")) {
            char *text = treeNodeText(c, 1);
            if (text == nullptr) {
                vem_syslog(LOG_DEBUG, "%s: in tree %s configuration, empty content for %s", "eattree()", tree->name,
                           "ResourceGroupName");
                continue;
            }
            treemakeres(tree, text);
            free(text);
        } else if (treeIsElement(c, "PolicyParameter")) {
            char *name = treeAttr(c, "ParameterName");
            char *value = treeNodeText(c, 1);
            if (name != nullptr && value != nullptr) {
                if (strcasecmp(name, "DistributeBy") == 0) {
                    if (strcasecmp(value, "EqualFreeSlot") == 0) {
                        tree->distributeBy = 1;
                        vem_syslog(LOG_INFO,
                                   "%s: Policy Parameter DistributeBy is configured as EqualFreeSlot in "
                                   "DistributionTree %s",
                                   "eattree()", tree->name);
                    } else if (strcasecmp(value, "Exclusive") == 0) {
                        tree->distributeBy = 2;
                        vem_syslog(LOG_INFO,
                                   "%s: Policy Parameter DistributeBy is configured as Exclusive in DistributionTree "
                                   "%s",
                                   "eattree()", tree->name);
                    }
                } else if (strcasecmp(name, "EnableHybrid") == 0) {
                    if (strcasecmp(value, "Y") == 0) {
                        // The flag is set even when the adjust flag is missing. hybridRule then
                        // takes its middle case and clears the share settings of the policies in
                        // this tree.
                        tree->flags |= TREE_F_HYBRID;
                        if ((tree->flags & TREE_F_ADJUST) == 0)
                            vem_syslog(LOG_WARNING,
                                       "%s: cannot define hybrid for all nodes in tree %s, "
                                       "RUK_ADJUST_SHARE_TO_WORKLOAD is not configured in ruk.conf, the "
                                       "configuration is ignored.",
                                       "eattree()", tree->name);
                    }
                    vem_syslog(LOG_INFO, "%s: Policy Parameter EnableHybrid is configured as %s in DistributionTree %s",
                               "eattree()", value, tree->name);
                }
            }
            free(name);
            free(value);
        } else if (treeIsElement(c, "Consumer")) {
            if (eatconsumerpolicy(c, tree->root) < 0) return -1;
        }
    }
    // The rules run after the loop because EnableHybrid may follow the consumers in the document,
    // and the flags must be final before the policies are judged.
    tree_walk(tree, validateHybrid, nullptr);
    return 0;
}

int eatconsumerpolicy(xmlNode *element, consumer_treenode *parent) {
    char *full = treeAttr(element, "ConsumerName");
    if (full == nullptr) {
        vem_syslog(LOG_DEBUG, "%s: A child consumer of node %s does not have a name.", "eatconsumerpolicy()",
                   parent->name);
        return 0;
    }
    const char *name = treeLastSegment(full);
    if (strcmp(name, kReserved) == 0) {
        vem_syslog(LOG_WARNING,
                   "%s: cannot create child consumer of node %s with name LOST_AND_FOUND, this name is a keyword "
                   "reserved for internal system use, create a consumer with a different name.",
                   "eatconsumerpolicy()", parent->name);
        free(full);
        return 0;
    }
    consumer_treenode *node = newChild(parent, name);
    free(full);
    if (node == nullptr) return -1;
    for (xmlNode *c = element->children; c != nullptr; c = c->next) {
        if (treeIsElement(c, "DistributionPolicies")) {
            // The result is not used: a policy that fails is dropped by eatpolicy itself, and the
            // consumer stays with its other policies.
            eatpolicy(c, node);
        } else if (treeIsElement(c, "Consumer")) {
            if (eatconsumerpolicy(c, node) < 0) return -1;
        } else if (treeIsElement(c, "PreferenceLevel")) {
            int v = xmlatoi_(c);
            // The level is held within 0 and maxPreferenceLevel. With a maximum of 10, 15 becomes
            // 10, and unreadable text, which xmlatoi_ returns as -1, becomes 0; both are logged.
            int set = v;
            if (v < 0)
                set = 0;
            else if (v > maxPreferenceLevel)
                set = maxPreferenceLevel;
            if (set != v)
                vem_syslog(LOG_ERR, "%s: Node %s has bad PreferenceLevel configuration (%d), set it to (%d).",
                           "eatconsumerpolicy()", node->name, v, set);
            node->preferenceLevel = set;
        }
    }
    return 0;
}

// The weight is filled on the side and queued on the node as the last step, so node->policies
// never receives a half-read policy. The readers called here may leave partial values in it on
// failure, since it is dropped as a whole.
int eatpolicy(xmlNode *element, consumer_treenode *node) {
    consumer_weight *w = makeweight();
    if (w == nullptr) return -1;
    int rc = timeWindow(element, node, w, "eatpolicy()");
    for (xmlNode *c = element->children; rc == 0 && c != nullptr; c = c->next) {
        if (treeIsElement(c, "Priority")) {
            int v = xmlatoi_(c);
            if (v < 0) {
                vem_syslog(LOG_DEBUG, "%s: Node %s has bad priority configuration.", "eatpolicy()", node->name);
                rc = -1;
            } else {
                w->priority = v;
            }
        } else if (treeIsElement(c, "OwnershipPolicy")) {
            rc = eatown(c, w);
        } else if (treeIsElement(c, "SharingPolicy")) {
            rc = eatshare(c, w);
        } else if (treeIsElement(c, "LendingPolicy")) {
            rc = eatlend(c, w);
        } else if (treeIsElement(c, "BorrowingPolicy")) {
            rc = eatborrow(c, w);
        }
    }
    if (rc < 0 || enqueueLink(node->policies, w) != 0) {
        dropWeight(w);
        return -1;
    }
    return 0;
}

int eatown(xmlNode *element, consumer_weight *w) {
    for (xmlNode *c = element->children; c != nullptr; c = c->next) {
        if (!treeIsElement(c, "Ownership")) continue;
        int v = xmlatoi_(c);
        if (v < 0) {
            vem_syslog(LOG_DEBUG, "%s: Bad %s value %d", "eatown()", "Ownership", v);
            return -1;
        }
        w->baskets[BASKET_OWN].configured = v;
    }
    return 0;
}

// Shares and Ownership write the same share field, and configured records the kind. Shares 3
// followed by Ownership 2 is a conflict while the kind is SHARE_KIND_RATIO, whereas Shares 0
// followed by Ownership 2 gives 2 owned slots. A conflict returns -1, and eatpolicy drops the
// whole policy.
int eatshare(xmlNode *element, consumer_weight *w) {
    weight_basket &s = w->baskets[BASKET_SHARE];
    int rc = 0;
    for (xmlNode *c = element->children; rc == 0 && c != nullptr; c = c->next) {
        const char *what = nullptr;
        for (const char *n : {"Shares", "Ownership", "ShareLimit", "Reserve"})
            if (treeIsElement(c, n)) what = n;
        if (what == nullptr) continue;
        int v = xmlatoi_(c);
        if (v < 0) {
            vem_syslog(LOG_DEBUG, "%s: Bad %s value %d", "eatshare()", what, v);
            rc = -1;
        } else if (strcmp(what, "Shares") == 0) {
            if (s.configured == SHARE_KIND_OWNED) {
                rc = -1;
            } else {
                s.share = v;
                if (enableBorrowOnlyConsumer) s.configured = SHARE_KIND_BORROWONLY;
            }
        } else if (strcmp(what, "Ownership") == 0) {
            if (s.configured == SHARE_KIND_RATIO && s.share > 0) {
                rc = -1;
            } else {
                s.share = v;
                s.configured = SHARE_KIND_OWNED;
            }
        } else if (strcmp(what, "ShareLimit") == 0) {
            s.shareLimit = v;
        } else {
            s.reserveConf = v;
        }
        // v tells the two failures apart: a bad number was logged above, so this message is for
        // the conflict alone.
        if (rc < 0 && v >= 0)
            vem_syslog(LOG_WARNING, "%s: cannot define both share ratio and hybrid owned slots", "eatshare()");
    }
    // A ratio consumer with no shares ends with limit 0, even if ShareLimit said 10. This waits
    // until after the loop because ShareLimit may come before Shares.
    if (s.share == 0 && s.configured == SHARE_KIND_RATIO) s.shareLimit = 0;
    return rc;
}

// LendingLimit occurs at two levels: a direct child sets the limit for the whole weight, one
// inside LendTo the limit for that borrower. Any failure empties lendTo, entries read earlier
// included.
int eatlend(xmlNode *element, consumer_weight *w) {
    int rc = 0;
    for (xmlNode *c = element->children; rc == 0 && c != nullptr; c = c->next) {
        if (treeIsElement(c, "LendingLimit")) {
            int v = xmlatoi_(c);
            if (v < 0) {
                vem_syslog(LOG_DEBUG, "%s: Bad %s value %d", "eatlend()", "LendingLimit", v);
                rc = -1;
            } else {
                w->baskets[BASKET_LEND].lendingLimit = v;
            }
        } else if (treeIsElement(c, "LendTo")) {
            auto *entry = static_cast<weight_basket *>(calloc(1, sizeof(weight_basket)));
            // The entry is queued before it is filled, so when eatlendbasket fails, clearLendTo
            // finds it and frees it with its name. Only an entry that never reached the queue is
            // freed here.
            if (entry == nullptr || enqueueLink(w->lendTo, entry) != 0) {
                free(entry);
                vem_syslog(LOG_DEBUG, "%s: Not enough memory when processing %s", "eatlend()", "LendingLimit");
                rc = -1;
                break;
            }
            entry->lendLimit = TREE_NO_LIMIT;
            if (eatlendbasket(c, entry) < 0) {
                vem_syslog(LOG_DEBUG, "%s: Bad %s configuration", "eatlend()", "LendTo");
                rc = -1;
            }
        }
    }
    if (rc < 0) clearLendTo(w);
    return rc;
}

int eatlendbasket(xmlNode *element, weight_basket *entry) {
    for (xmlNode *c = element->children; c != nullptr; c = c->next) {
        if (treeIsElement(c, "ConsumerID")) {
            char *text = treeNodeText(c, 1);
            if (text == nullptr) continue;
            free(entry->name);
            entry->name = text;
        } else if (treeIsElement(c, "LendingLimit")) {
            int v = xmlatoi_(c);
            if (v < 0) {
                vem_syslog(LOG_DEBUG, "%s: Bad lend limit %d defined in %s configuration", "eatlendbasket()", v,
                           "LendTo");
                return -1;
            }
            entry->lendLimit = v;
        }
    }
    // Tested after the loop, since the borrower may be named after the limit.
    if (entry->name == nullptr) {
        vem_syslog(LOG_DEBUG, "%s: No borrower defined in %s configuration", "eatlendbasket()", "LendTo");
        return -1;
    }
    return 0;
}

int eatborrow(xmlNode *element, consumer_weight *w) {
    for (xmlNode *c = element->children; c != nullptr; c = c->next) {
        if (treeIsElement(c, "BorrowLimit")) {
            int v = xmlatoi_(c);
            if (v < 0) {
                vem_syslog(LOG_DEBUG, "%s: Bad %s value %d", "eatborrow()", "BorrowLimit", v);
                clearBorrowFrom(w);
                return -1;
            }
            w->baskets[BASKET_BORROW].borrowLimit = v;
        } else if (treeIsElement(c, "BorrowFrom")) {
            // A BorrowFrom without ConsumerID passes null through treeNodeText and is skipped.
            // Once queued, the string belongs to the list, and clearBorrowFrom frees it.
            char *text = treeNodeText(treeChildNamed(c, "ConsumerID"), 1);
            if (text != nullptr && enqueueLink(w->borrowFrom, text) != 0) free(text);
        }
    }
    return 0;
}

windoz_def *eatTimeSpec(xmlNode *element) {
    // Zeroed memory lets shutwindozdef release a half-filled definition, since the fields not
    // reached are null.
    auto *def = static_cast<windoz_def *>(calloc(1, sizeof(windoz_def)));
    if (def == nullptr) return nullptr;
    bool ok = true;
    // Both ends go through the same steps. startDay 1 with startTime 08:30 gives day 1, hour 08
    // and minute 30 as strings. The day may be absent, but a time without a colon, or a missing
    // endTime, fails the whole definition. Ranges are not checked here.
    struct {
        const char *day, *time;
        char **dayOut, **hourOut, **minOut;
    } ends[] = {{"startDay", "startTime", &def->startDay, &def->startHour, &def->startMin},
                {"endDay", "endTime", &def->endDay, &def->endHour, &def->endMin}};
    for (auto &e : ends) {
        char *day = treeAttr(element, e.day);
        if (day != nullptr && day[0] != 0)
            *e.dayOut = day;
        else
            free(day);
        char *time = treeAttr(element, e.time);
        char *colon = time != nullptr ? strchr(time, ':') : nullptr;
        if (colon == nullptr) {
            free(time);
            ok = false;
            break;
        }
        *colon = 0;
        *e.hourOut = strdup(time);
        *e.minOut = strdup(colon + 1);
        free(time);
        if (*e.hourOut == nullptr || *e.minOut == nullptr) {
            ok = false;
            break;
        }
    }
    if (!ok) {
        shutwindozdef(def);
        return nullptr;
    }
    return def;
}

int validateHybrid(consumer_treenode *node, consumer_tree *tree, void *) {
    // Called through tree_walk. It adjusts the policies queued on the node, not the node's current
    // weight.
    if (node == nullptr || tree == nullptr) return 0;
    link_t *cur;
    traverseInit(node->policies, &cur);
    void *p;
    while ((p = traverseLink(&cur)) != nullptr) hybridRule(static_cast<consumer_weight *>(p), node, tree);
    return 0;
}

// ---- 1.0 format ----

consumer_tree *xml_make10policy(xmlDoc *document) {
    // All trees or none: a failure in one element releases the trees made from earlier ones. Null
    // also comes back for a document with no ConsumerTree, so the result alone does not tell that
    // case from a failure.
    xmlNode *root = xmlDocGetRootElement(document);
    if (!treeIsElement(root, "ConsumerTreeConfiguration")) return nullptr;
    consumer_tree *list = nullptr;
    for (xmlNode *c = root->children; c != nullptr; c = c->next) {
        if (!treeIsElement(c, "ConsumerTree")) continue;
        char *name = treeAttr(c, "treeName");
        consumer_tree *t = name != nullptr ? newTree(name) : nullptr;
        free(name);
        if (t == nullptr || (t->version = strdup("1.0")) == nullptr) {
            tree_rm(t);
            releaseTrees(list);
            return nullptr;
        }
        if (eat10tree(c->children, t->root) < 0) {
            vem_syslog(LOG_ERR, "%s: parsing consumer tree failed", "xml_make10policy()");
            tree_rm(t);
            releaseTrees(list);
            return nullptr;
        }
        appendTree(&list, t);
    }
    return list;
}

int eat10tree(xmlNode *first, consumer_treenode *parent) {
    // first is the start of a sibling chain, not a parent, so the loop covers the given element
    // and those after it. No name is refused here, unlike in eatconsumerpolicy.
    for (xmlNode *e = first; e != nullptr; e = e->next) {
        if (!treeIsElement(e, "Consumer")) continue;
        char *id = treeAttr(e, "ConsumerID");
        if (id == nullptr) continue;
        consumer_treenode *node = newChild(parent, treeLastSegment(id));
        free(id);
        if (node == nullptr) return -1;
        for (xmlNode *c = e->children; c != nullptr; c = c->next) {
            if (treeIsElement(c, "ConsumerPolicy")) {
                eat10policy(c, node);
            } else if (treeIsElement(c, "Consumer")) {
                // The nested consumers from here on are this node's children,
                // and nothing after them in this element is read.
                if (eat10tree(c, node) < 0) return -1;
                // The recursive call has already walked the remaining siblings. With B and C
                // nested in A, the call at B makes both; going on to C would make it a second
                // time.
                break;
            }
        }
    }
    return 0;
}

int eat10policy(xmlNode *element, consumer_treenode *node) {
    // Same protocol as eatpolicy: the weight is dropped unless it was read in full and queued.
    // Here ownership goes to the own basket and shares to the share basket, so both may be given
    // together, unlike in eatshare.
    consumer_weight *w = makeweight();
    if (w == nullptr) return -1;
    int rc = timeWindow(element, node, w, "eat10policy()");
    for (xmlNode *c = element->children; rc == 0 && c != nullptr; c = c->next) {
        if (treeIsElement(c, "shares")) {
            int v = xmlatoi_(c);
            if (v < 0) {
                vem_syslog(LOG_DEBUG, "%s: Bad shares value %d", "eat10policy()", v);
                rc = -1;
            } else {
                w->baskets[BASKET_SHARE].share = v;
            }
        } else if (treeIsElement(c, "ownership")) {
            int v = xmlatoi_(c);
            if (v < 0) {
                vem_syslog(LOG_DEBUG, "%s: Bad ownership value %d", "eat10policy()", v);
                rc = -1;
            } else {
                w->baskets[BASKET_OWN].configured = v;
            }
        }
    }
    if (rc < 0 || enqueueLink(node->policies, w) != 0) {
        dropWeight(w);
        return -1;
    }
    return 0;
}

// ---- Entry points ----

consumer_tree *xml_makepolicytrees(const char *source, list_t *log, int inMemory, int adjustShare) {
    xmlDoc *doc = treeReadDocument(source, log, inMemory);
    if (doc == nullptr) return nullptr;
    xmlNode *root = xmlDocGetRootElement(doc);
    consumer_tree *list = nullptr;
    char *version = nullptr;
    bool ok = true;
    xmlNode *vnode = treeChildNamed(root, "Version");
    if (vnode == nullptr) {
        vem_syslog(LOG_DEBUG, "%s: No version info found in ConsumerTrees.xml. Treat it as RUK 1.0 configuration.",
                   "xml_makepolicytrees()");
        list = xml_make10policy(doc);
    } else if ((version = treeNodeText(vnode, 1)) == nullptr) {
        vem_syslog(LOG_DEBUG, "%s: Empty version element in ConsumerTrees.xml.", "xml_makepolicytrees()");
        ok = false;
    } else if (strcmp(version, "1.0") == 0) {
        list = xml_make10policy(doc);
    } else if (!treeIsElement(root, "DistributionPolicyConfiguration")) {
        vem_syslog(LOG_DEBUG, "%s: Unexpected root element in ConsumerTrees.xml", "xml_makepolicytrees()");
        ok = false;
    } else {
        ok = readVersioned(root, version, adjustShare, &list) == 0;
    }
    // The steps run per tree in this order: the pnode walk, the hashes, then treemath. One failed
    // hash build ends the loop, and the whole list is released, finished trees included.
    for (consumer_tree *t = list; ok && t != nullptr; t = t->next) {
        tree_walk(t, pnodeWalk, nullptr);
        if (treemakehashes(t) != 0) {
            vem_syslog(LOG_ERR, "%s: failed to make path/name hashes for tree %s", "xml_makepolicytrees()", t->name);
            ok = false;
            break;
        }
        treemath(t, 0);
    }
    free(version);
    xmlFreeDoc(doc);
    xmlCleanupParser();
    if (!ok) {
        releaseTrees(list);
        phony();
        return nullptr;
    }
    return list;
}

hashtab_t *xml_getadmins(const char *path, list_t *log, const char *elementName) {
    if (elementName == nullptr) return nullptr;
    xmlDoc *doc = treeReadDocument(path, log, 0);
    if (doc == nullptr) return nullptr;
    xmlNode *root = xmlDocGetRootElement(doc);
    if (!treeIsElement(root, "DistributionPolicyConfiguration") && !treeIsElement(root, "ConsumerTreeConfiguration")) {
        xmlFreeDoc(doc);
        return nullptr;
    }
    // Past this point a file without matching elements gives an empty table; the null results
    // above stand for an unreadable file, a wrong root or no element name.
    hashtab_t *tab = hashmake(11);
    for (xmlNode *c = root->children; c != nullptr; c = c->next) {
        if (!treeIsElement(c, elementName)) continue;
        // A shallow read, unlike the policy fields: text inside child elements is left out, and an
        // element without children gives null and is skipped.
        char *text = treeNodeText(c, 0);
        // The table serves as a set: 1 just marks presence, and a repeated name is installed once.
        if (text != nullptr && hashlookup(tab, text) == nullptr) hashinstall(tab, text, reinterpret_cast<void *>(1));
        free(text);
    }
    xmlFreeDoc(doc);
    return tab;
}
