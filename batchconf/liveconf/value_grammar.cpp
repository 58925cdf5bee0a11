/*
 * Checks one key value at a time against a token grammar and then against rules on its items.
 * LiC_checkValue starts the scanner and resets the shared state in gGram; the parser pulls tokens,
 * records item texts and collects type bits there; then come the type, duplicate, action and
 * object rules. Failure travels through LiC_syntaxErrorFlag, not through the parser's return
 * value. Because scanner, flag and gGram are global, checks must not overlap, and the items are
 * cleared at the end of each.
 */
#include "batchconf/liveconf/value_grammar.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/runtime/log.h"
#include "batchconf/liveconf/live_messages.h"
#include "batchconf/liveconf/value_scanner.h"

// Raised by LiC_error and cleared only when LiC_checkValue takes up a value, so within one check
// an error sticks.
int LiC_syntaxErrorFlag = 0;

namespace {

// Deepest nesting the parser takes (the stack limit of a table parser).
constexpr int kMaxDepth = 10000;

// One distinct item text with the number of times it occurred in the value; a count above 1 means
// a duplicate.
struct valueItem {
    std::string text;
    int count;
};

// requiredTypes holds the type bits the key permits, and seenTypes the bits the parser met in the
// current value.
struct grammarState {
    int requiredTypes = 0;
    int seenTypes = 0;
    int format = 1;  // 1 plain items, 2 bracketed items; kept from value to value
    int debug = 0;   // set once, never cleared
    std::vector<valueItem> items;
};
grammarState gGram;

// A recursive-descent parser over one token of look-ahead. Each rule prints
// its label when it completes, so labels come out in the order a bottom-up
// parser reduces.
class parser {
public:
    int run() {
        next();
        bool ok = value();
        // A zero share also makes value() return false, so it is tested first to be reported under
        // its own cause and code.
        if (zero_) {
            LiC_error("zero share");
            return -1;
        }
        // Token 0 is the end of input; anything left after a complete value is an error.
        if (!ok || tok_ != 0) return fail();
        return 0;
    }

private:
    // The look-ahead token: already read from the scanner but not yet used by a rule.
    int tok_ = 0;
    // Text of the look-ahead token. Rules keep this pointer across later next() calls, so token
    // copies must live until the parse is over; LiC_checkValue frees them afterwards.
    const char *val_ = nullptr;
    // Counts the rang() calls of the whole parse.
    int depth_ = 0;
    bool zero_ = false;

    void next() {
        tok_ = LiC_lex();
        val_ = LiC_lval;
    }
    // The labels trace the grammar on standard output and have no effect on the result.
    static void label(const char *text) {
        if (gGram.debug) {
            fputs(text, stdout);
            fputc('\n', stdout);
        }
    }
    int fail() {
        LiC_error("syntax error");
        return 1;
    }
    // Consumes the token only on a match; otherwise it stays for the next alternative to try.
    bool accept(int t) {
        if (tok_ != t) return false;
        next();
        return true;
    }

    bool value() {
        if (accept('(')) {
            // "()" is complete but records no item and no type bit, so a key that insists on a
            // type still refuses it.
            if (accept(')')) {
                label("value:empty");
                return true;
            }
            if (!defString() || !accept(')')) return false;
            label("value:encap_def_string");
            return true;
        }
        if (!defString()) return false;
        label("value:def_string");
        return true;
    }

    bool defString() {
        // A lone '-' or '!' is the whole value. It sets the same bit as a number and records no
        // item.
        if (tok_ == '-' || tok_ == '!') {
            label(tok_ == '-' ? "def_string:-" : "def_string:!");
            LiC_setValType(0x10);
            next();
            return true;
        }
        // The token sequence USERSHARES [ [ word , number ] ] collects 0x4 for the amount and 0x1
        // for the wrapper, 0x5 in all; the same pair without the keyword collects 0x4 and 0x2, so
        // 0x6.
        if (tok_ == LIC_TOK_USERSHARES || tok_ == '[') {
            bool shares = tok_ == LIC_TOK_USERSHARES;
            if (shares ? !qEncap() : !normalEncap()) return false;
            if (shares) {
                label("encap_def_string:q_encap_def_string");
                LiC_setValType(0x1);
            } else {
                label("encap_def_string:normal_encap_def_string");
                LiC_setValType(0x2);
            }
            label("def_string:encap_def_string");
            return true;
        }
        if (!normalDefString()) return false;
        label("def_string:normal_def_string");
        return true;
    }

    bool normalDefString() {
        bool first = true;
        // At least one item is required. Items follow one another without a separator token, and
        // the list ends at the first token that cannot start one.
        do {
            const char *item = nullptr;
            if (!normalItem(&item)) return false;
            label(first ? "normal_def_string:normal_item" : "normal_def_string:recursion");
            LiC_setFormat2Normal();
            LiC_addItems(item);
            first = false;
        } while (startsItem(tok_));
        return true;
    }

    // Must list the same tokens as the switch in normalItem(). One missing here would end the list
    // early, and run() would then fail on the leftover token.
    static bool startsItem(int t) {
        switch (t) {
            case LIC_TOK_NORMALWORD:
            case LIC_TOK_EXCLWORD:
            case LIC_TOK_ALL:
            case LIC_TOK_ALLREMOTE:
            case LIC_TOK_OTHERS:
            case LIC_TOK_RANGE:
            case LIC_TOK_STAR:
            case LIC_TOK_INTVAL:
            case LIC_TOK_FLOATVAL:
            case LIC_TOK_HOSTRESVAL:
            case LIC_TOK_GRPADMRS:
            case LIC_TOK_PERCENTAGE:
                return true;
            default:
                return false;
        }
    }

    // USERSHARES '[' normal_encap_def_string ']' | USERSHARES '[' ']'
    bool qEncap() {
        // Steps over the keyword, which the caller has already recognised.
        next();
        if (!accept('[')) return false;
        if (accept(']')) {
            label("q_encap_def_string:empty");
            return true;
        }
        // The inner list brings brackets of its own, so a non-empty share list has doubled ones.
        // Items directly inside the outer pair are refused.
        if (tok_ != '[' || !normalEncap() || !accept(']')) return false;
        label("q_encap_def_string:unempty");
        return true;
    }

    // '[' ']' | encap_item+
    bool normalEncap() {
        // This bracket belongs to the first item, or to the empty pair "[]".
        if (!accept('[')) return false;
        if (accept(']')) {
            label("normal_encap_def_string: empty_encap_item");
            return true;
        }
        bool first = true;
        for (;;) {
            if (!encapItemRest()) return false;
            label(first ? "encap_item_list: encap_item" : "encap_item_list: recursion");
            first = false;
            // Takes the opening bracket of the next item, since encapItemRest() starts just behind
            // it.
            if (!accept('[')) break;
        }
        label("normal_encap_def_string: encap_item_list");
        return true;
    }

    // After its '[': normal_item ',' (INTVAL | PERCENTAGE) ']'
    bool encapItemRest() {
        const char *item = nullptr;
        if (!normalItem(&item) || !accept(',')) return false;
        int kind = tok_;
        // Saved now because next() replaces val_ before the amount is examined.
        const char *amount = val_;
        // The amount is consumed here and not by normalItem(), so a percentage in a pair sets 0x8
        // and not the 0x20 of a free-standing one.
        if ((kind != LIC_TOK_INTVAL && kind != LIC_TOK_PERCENTAGE)) return false;
        next();
        if (!accept(']')) return false;
        if (kind == LIC_TOK_INTVAL) {
            label("encap_item:INT");
            // Bit 0x80 in the key's permitted types forbids a zero amount. The test is on the text
            // "0", and zero_ tells run() why the rule failed.
            if ((LiC_reqValType() & 0x80) && amount != nullptr && strcmp(amount, "0") == 0) {
                zero_ = true;
                return false;
            }
            // The pair is recorded only once complete, and only its name becomes an item; the
            // amount is not kept.
            LiC_setFormat2Encap();
            LiC_addItems(item);
            LiC_setValType(0x4);
        } else {
            label("encap_item:PERC");
            LiC_setFormat2Encap();
            LiC_addItems(item);
            LiC_setValType(0x8);
        }
        return true;
    }

    bool normalItem(const char **item) {
        *item = val_;
        switch (tok_) {
            case LIC_TOK_NORMALWORD:
                label("str_value:NORMALWORD");
                break;
            case LIC_TOK_EXCLWORD:
                label("str_value:EXCLWORD");
                break;
            case LIC_TOK_ALL:
                label("str_value:ALL");
                break;
            case LIC_TOK_ALLREMOTE:
                label("str_value:ALLREMOTE");
                break;
            case LIC_TOK_OTHERS:
                label("str_value:OTHERS");
                break;
            case LIC_TOK_RANGE:
                label("str_value:RANGE");
                break;
            case LIC_TOK_STAR:
                label("str_value:STAR");
                break;
            case LIC_TOK_INTVAL:
                label("num_value:INTVAL");
                break;
            case LIC_TOK_FLOATVAL:
                label("num_value:FLOATVAL");
                break;
            case LIC_TOK_HOSTRESVAL:
                label("normal_item:HOSTRESVAL");
                break;
            case LIC_TOK_GRPADMRS:
                label("normal_item:GRPADMRS");
                break;
            case LIC_TOK_PERCENTAGE:
                label("normal_item:PERCENTAGE");
                // Sets its own type bit here; numbers get theirs after the switch, and plain words
                // set none, which the type test in LiC_checkValue takes into account.
                LiC_setValType(0x20);
                break;
            default:
                return false;
        }
        if (tok_ == LIC_TOK_INTVAL || tok_ == LIC_TOK_FLOATVAL) {
            label("normal_item:num_value");
            LiC_setValType(0x10);
        } else if (tok_ != LIC_TOK_HOSTRESVAL && tok_ != LIC_TOK_GRPADMRS && tok_ != LIC_TOK_PERCENTAGE) {
            label("normal_item:str_value");
        }
        // The item's text was stored above, so bracketed suffixes read from here on do not become
        // part of it.
        next();
        // normal_item '[' rang ']' | normal_item grp_admin_rights
        while (accept('[')) {
            // Group administrator rights take one or two tokens in a bracket, separated by a
            // comma; a third makes the rule fail. A failed step needs no backtracking because the
            // whole parse is given up.
            if (tok_ == LIC_TOK_GRPADMRS) {
                next();
                if (accept(']')) {
                    label("grp_admin_rights:single_right");
                } else if (accept(',') && accept(LIC_TOK_GRPADMRS) && accept(']')) {
                    label("grp_admin_rights:two_rights");
                } else {
                    return false;
                }
                label("group_admin");
                LiC_setValType(0x40);
                label("normal_item:group_admin");
            } else {
                // Any other bracket must hold numbers or ranges. The surrounding loop lets several
                // brackets follow one item.
                if (!rang() || !accept(']')) return false;
                label("rang_value");
                label("normal_item:rang_value");
            }
        }
        return true;
    }

    // RANGE | INTVAL | rang ',' rang (right-nested, as shifting resolves it)
    bool rang() {
        // Each list element costs one level of recursion, so the call stack needs a bound: with
        // kMaxDepth at 10000 the 5001st call fails.
        if (++depth_ > kMaxDepth / 2) {
            LiC_error("yacc stack overflow");
            return false;
        }
        if (tok_ == LIC_TOK_RANGE)
            label("rang: RANGE");
        else if (tok_ == LIC_TOK_INTVAL)
            label("rang: INTVAL");
        else
            return false;
        next();
        if (accept(',')) {
            // The rest of the list is parsed before this level reports, so two numbers print
            // INTVAL twice and then recursion once.
            if (!rang()) return false;
            label("rang: recursion");
        }
        return true;
    }
};

void freeItems() { gGram.items.clear(); }

bool isOneOf(const std::string &s, const char *a, const char *b) { return s == a || s == b; }

}  // namespace

int LiC_parse(void) { return parser().run(); }

// The text is ignored; the caller writes the user's message. The return value 0 carries no
// verdict.
int LiC_error(const char *) {
    LiC_syntaxErrorFlag = 1;
    return 0;
}

void LiC_addItems(const char *text) {
    // Empty texts are dropped, so a recorded item has at least one character.
    if (text == nullptr || *text == '\0') return;
    for (valueItem &i : gGram.items)
        if (i.text == text) {
            // A repeat raises the count and keeps the first position: items a, b, a become a with
            // 2 and b with 1.
            i.count++;
            return;
        }
    // Running out of memory fails this value through the flag; no exception passes through the
    // parser.
    try {
        gGram.items.push_back({text, 1});
    } catch (...) {
        vq_syslog(LOG_ERR, "Memory allocation failed.");
        LiC_error("memory");
    }
}

void LiC_setFormat2Normal(void) { gGram.format = 1; }
void LiC_setFormat2Encap(void) { gGram.format = 2; }
int LiC_syntaxDebug(void) { return gGram.debug; }
int LiC_reqValType(void) { return gGram.requiredTypes; }
// Bits are only added during a value; LiC_checkValue clears them before the next.
void LiC_setValType(int bits) { gGram.seenTypes |= bits; }

void LiC_checkValueForActions(liveConfRequest *req, confKeyEnt *keyList, int pos, char *msgBuf) {
    if (req == nullptr || keyList == nullptr) return;
    // The rules below concern member changes only, where an item has to name a concrete member.
    if (req->actions != LIVECONF_ACT_ADDMEMBER && req->actions != LIVECONF_ACT_RMMEMBER) return;
    const char *key = keyList[pos].key;
    const char *action = LiC_dumpActions(req->actions, req->object_type);
    // Goes on after a bad item, so each one gets its own message, with the error flag raised for
    // the value as a whole.
    for (const valueItem &i : gGram.items) {
        if (isOneOf(i.text, "all", "allremote")) {
            LiC_msglog(LOG_DEBUG, "LiC_checkValueForActions", msgBuf, "<%s> cannot contain \"%s\" with <%s>",
                       key, i.text.c_str(), action);
            LiC_error("action");
        } else if (i.text[0] == '!' || i.text[0] == '~') {
            LiC_msglog(LOG_DEBUG, "LiC_checkValueForActions", msgBuf,
                       "<%s> cannot contain member with prefixed '%c' with <%s>", key, i.text[0], action);
            LiC_error("action");
        }
    }
}

void LiC_checkValue4KeyObj(liveConfRequest *req, confKeyEnt *keyList, int pos, char *msgBuf) {
    if (req == nullptr || keyList == nullptr) return;
    const char *fn = "LiC_checkValue4KeyObj";
    const char *key = keyList[pos].key;
    bool queue = req->object_type == LIVECONF_OBJ_QUEUE;
    bool ugroup = req->object_type == LIVECONF_OBJ_USERGROUP;
    bool updCre = req->actions == LIVECONF_ACT_UPDATE || req->actions == LIVECONF_ACT_CREATE;
    for (const valueItem &i : gGram.items) {
        const std::string &t = i.text;
        bool atEnd = !t.empty() && t.back() == '@';
        // Recording an item always sets the format just before, so although the format outlives a
        // value, it belongs to the current one whenever this loop has an item to look at.
        if (gGram.format == 2) {
            // Counts distinct items, so "others" beside any other name passes.
            if (updCre && t == "others" && gGram.items.size() == 1) {
                LiC_msglog(LOG_DEBUG, fn, msgBuf, "Cannot define shares only for <others> in <%s>", key);
                LiC_error("shares");
            }
            if (queue && isOneOf(t, "others@", "default@")) {
                LiC_msglog(LOG_DEBUG, fn, msgBuf, "Cannot change user shares with <%s>", t.c_str());
                LiC_error("shares");
            }
            // Bracketed items skip the position rules below. A share name with '@' in this form is
            // caught later by LiC_parseCheckKeyValues4UserGrp.
            continue;
        }
        if (queue && isOneOf(t, "others@", "default@")) {
            LiC_msglog(LOG_DEBUG, fn, msgBuf, "Cannot change user shares with <%s>", t.c_str());
            LiC_error("shares");
        } else if (ugroup && pos == 6) {
            if (atEnd) {
                LiC_msglog(LOG_DEBUG, fn, msgBuf,
                           "Cannot change user shares for a user or usergroup with the suffix \"@\"");
                LiC_error("shares");
            } else if (t == "all") {
                LiC_msglog(LOG_DEBUG, fn, msgBuf, "Unknown user name <all>");
                LiC_error("shares");
            }
        } else if (ugroup && pos == 5) {
            if (t[0] == '~') {
                LiC_msglog(LOG_DEBUG, fn, msgBuf, "User group members cannot be excluded with \"~\"");
                LiC_error("member");
            } else if (atEnd) {
                LiC_msglog(LOG_DEBUG, fn, msgBuf, "Cannot change usergroup member with the suffix \"@\"");
                LiC_error("member");
            }
        } else if (ugroup && pos == 7 && t[0] == '~') {
            LiC_msglog(LOG_DEBUG, fn, msgBuf, "User group admin cannot be excluded with \"~\"");
            LiC_error("admin");
        }
    }
}

// Returns 1 for a good value, 0 for a bad one and -1 for unusable arguments. The caller treats
// anything but 1 as a failure.
int LiC_checkValue(confKeyEnt *keyList, int pos, liveConfRequest *req, char *msgBuf) {
    if (keyList == nullptr || req == nullptr || pos < 0 || keyList[pos].val == nullptr) return -1;
    const char *fn = "LiC_checkValue";
    const char *value = keyList[pos].val;
    const char *key = keyList[pos].key;
    // An empty value is acceptable except when members are added or removed, where there would be
    // nothing to act on. Both returns come before the scanner is started, so there is nothing to
    // release.
    if (*value == '\0') {
        if (req->actions == LIVECONF_ACT_ADDMEMBER || req->actions == LIVECONF_ACT_RMMEMBER) {
            LiC_syntaxErrorFlag = 1;
            LiC_msglog(LOG_DEBUG, fn, msgBuf, "Missing a valid value for the key <%s>", key);
            return 0;
        }
        LiC_syntaxErrorFlag = 0;
        return 1;
    }
    LIC_BUFFER_STATE buffer = LiC__scan_string(value);
    LiC_syntaxErrorFlag = 0;
    // For this check the position field of the key entry carries the permitted type bits, not an
    // index; 0 switches the type test off.
    gGram.requiredTypes = keyList[pos].position;
    gGram.seenTypes = 0;
    const char *debug = getenv("VQB_LIVCONF_SYNTAX_DEBUG");
    if (debug != nullptr && strcmp(debug, "Y") == 0) gGram.debug = 1;
    if (buffer == nullptr) {
        // No room for the copy: the value is not accepted, the process goes on.
        LiC_error("out of memory");
    } else {
        // The return value is not needed because each parse failure raises the flag.
        LiC_parse();
        fflush(stdout);
    }
    if (!LiC_syntaxErrorFlag) {
        int r = gGram.requiredTypes, s = gGram.seenTypes;
        // Bit 0x8000 lets a value without any type bit through, such as plain words. With r =
        // 0x8010 a word (s = 0) and a number (s = 0x10) pass while a percentage (s = 0x20) fails;
        // with r = 0x10 the word fails too.
        if (r != 0 && (((r & 0x8000) == 0 && s == 0) || (s & ~r) != 0)) LiC_error("type");
    }
    if (LiC_syntaxErrorFlag) {
        LiC_msglog(LOG_DEBUG, fn, msgBuf, "<%s> is not valid value for the key <%s>", value, key);
    } else {
        std::string dups;
        // Host group duplicates are left to LiC_checkHostGroupMember, which finds and reports them
        // itself.
        if (req->object_type != LIVECONF_OBJ_HOSTGROUP)
            for (const valueItem &i : gGram.items)
                if (i.count > 1) dups += (dups.empty() ? "" : " ") + i.text;
        bool others = false, deflt = false;
        for (const valueItem &i : gGram.items) {
            // The forms with '@' count as the same reserved word, so "others@" together with
            // "default" is a conflict too.
            others = others || isOneOf(i.text, "others", "others@");
            deflt = deflt || isOneOf(i.text, "default", "default@");
        }
        // For queues the rule covers each key, for user groups only the share list at position 6.
        bool shareKey = req->object_type == LIVECONF_OBJ_QUEUE ||
                        (req->object_type == LIVECONF_OBJ_USERGROUP && pos == 6);
        // The rules run from general to specific and stop at the first kind that fails, so a value
        // is not reported for duplicates and reserved words at once.
        if (!dups.empty()) {
            LiC_msglog(LOG_DEBUG, fn, msgBuf, "<%s> contains duplicate items <%s>", key, dups.c_str());
            LiC_error("duplicate");
        } else if (shareKey && others && deflt) {
            LiC_msglog(LOG_DEBUG, fn, msgBuf, "Cannot define both <others> and <default> in user shares");
            LiC_error("others");
        } else {
            LiC_checkValueForActions(req, keyList, pos, msgBuf);
            // Skipped after an action error, so the same item is not reported twice.
            if (!LiC_syntaxErrorFlag) LiC_checkValue4KeyObj(req, keyList, pos, msgBuf);
        }
    }
    // Reached by every value that was scanned, good or bad. Leftover items would otherwise count
    // as duplicates in the next value.
    freeItems();
    LiC_freeTokenCopies();
    LiC__delete_buffer(buffer);
    return LiC_syntaxErrorFlag ? 0 : 1;
}
