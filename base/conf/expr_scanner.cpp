// The matcher reads ahead the way a table-driven scanner does: it goes on
// reading while some rule could still match a longer text, reads the one
// character that ends every rule, takes the longest match (the earlier rule
// on ties) and pushes everything read beyond it back. What it pushed back is
// not shown in error locations, which show the text at the cursor instead.
// A match and its read-ahead never take more than YYLMAX - 1 characters: a
// longer run ends there and the rest is scanned as the next token.
#include "base/conf/expr_scanner.h"
#include "base/conf/expr_parse.h"

#include <cstdlib>
#include <cstring>

#include "base/runtime/i18n.h"
#include "base/runtime/str_util.h"

const char *yybuff = nullptr;
char yysbuf[YYLMAX];
// Points one past the last pushed-back character, so the pushback is empty when it equals yysbuf.
char *yysptr = yysbuf;
char yytext[YYLMAX];
int yyleng = 0;
int yylineno = 1;
char token[EXPR_TOKEN_SIZE];
char yyerr[EXPR_ERR_SIZE];
FILE *yyout = stdout;

int idxnerrs = 0;
int calnerrs = 0;
int timnerrs = 0;
int idxerrno = 0;
int calerrno = 0;

namespace {

const int kNameSpecSet = 22;

struct keyword {
    const char *word;
    int value;
};

// Ascending, ended by "zzzz", which lookups include.
const keyword rwtable[] = {
    {"apr", 14},       {"april", 14},    {"aug", 18},      {"august", 18},   {"dates", 40},    {"day", 28},
    {"dec", 22},       {"december", 22}, {"feb", 12},      {"february", 12}, {"fri", 8},       {"friday", 8},
    {"fy", 24},        {"h", 35},        {"jan", 11},      {"january", 11},  {"jul", 17},      {"july", 17},
    {"jun", 16},       {"june", 16},     {"m", 36},        {"mar", 13},      {"march", 13},    {"may", 15},
    {"mon", 4},        {"monday", 4},    {"month", 26},    {"nov", 21},      {"november", 21}, {"oct", 20},
    {"october", 20},   {"quarter", 27},  {"range", 39},    {"sat", 9},       {"saturday", 9},  {"sep", 19},
    {"september", 19}, {"sun", 10},      {"sunday", 10},   {"thu", 7},       {"thursday", 7},  {"tue", 5},
    {"tuesday", 5},    {"wed", 6},       {"wednesday", 6}, {"week", 25},     {"yy", 23},       {"zzzz", 41},
};
const int kKeywords = sizeof(rwtable) / sizeof(rwtable[0]);

// Rules in priority order; the operators share one entry (their texts
// differ, so they never tie with each other).
enum Rule {
    R_HASH,
    R_COMMENT,
    R_OP,
    R_WORD,
    R_DIGITS,
    R_DECIMAL,
    R_SQUOTE,
    R_DQUOTE,
    R_BLANKS,
    // Last, so it wins only where no rule above accepts the same text, as for "@" or for a "<"
    // that "=" does not follow. Single letters and digits go to R_WORD and R_DIGITS.
    R_CHAR,
    R_COUNT
};

const char *const kOps[] = {"||", "&&", "<=", ">=", "==", ".."};
// Parallel to kOps: the value at an index belongs to the operator text at that index, so both
// arrays must change together.
const int kOpValues[] = {29, 30, 31, 32, 33, 34};

bool isLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\n'; }

// Progress of every rule over the characters read for one match.
struct Matcher {
    int phase[R_COUNT] = {};  // rule-specific; -1 once the rule cannot match
    // True when the whole text read so far is a complete match of the rule; recomputed at each
    // step.
    bool accepts[R_COUNT] = {};
    unsigned char buf[YYLMAX];
    int len = 0;

    bool anyAlive() const {
        for (int r = 0; r < R_COUNT; ++r)
            if (phase[r] >= 0) return true;
        return false;
    }
    // Some rule could match a longer text than the one read.
    bool canExtend() const {
        for (int r = 0; r < R_COUNT; ++r) {
            if (phase[r] < 0) continue;
            // These two rules stay alive after accepting one character but cannot grow, so they
            // must not cause another read.
            if ((r == R_HASH || r == R_CHAR) && len > 0) continue;
            // step compares only the first and the current character, so without this stop a third
            // "|" in "|||" would be accepted as part of the operator.
            if (r == R_OP && len > 1) continue;
            return true;
        }
        return false;
    }
    void step(int c);
};

// Advances every live rule by one character. A phase of -1 is final for this match, and each block
// updates only its own phase and accept flag.
void Matcher::step(int c) {
    const int at = len;  // index of c
    buf[len++] = static_cast<unsigned char>(c);
    // Dead rules skip their blocks below, so their flags have to be cleared here or an old match
    // would be reported at the new length.
    for (bool &a : accepts) a = false;

    int &h = phase[R_HASH];
    if (h >= 0) {
        h = (at == 0 && c == '#') ? 1 : -1;
        accepts[R_HASH] = h == 1;
    }
    int &cm = phase[R_COMMENT];
    if (cm >= 0) {
        if (cm == 0)
            cm = c == '/' ? 1 : -1;
        else if (cm == 1)
            cm = c == '*' ? 2 : -1;
        else if (c == '\n')
            cm = -1;
        else
            accepts[R_COMMENT] = at >= 3 && c == '/' && buf[at - 1] == '*';
    }
    int &op = phase[R_OP];
    if (op >= 0) {
        if (op == 0) {
            // strchr also finds the terminating NUL of its string, so a zero c has to be ruled out
            // separately.
            op = strchr("|&<>=.", c) != nullptr && c != 0 ? 1 : -1;
        } else {
            op = -1;
            for (const char *o : kOps)
                if (o[0] == buf[0] && o[1] == c) op = 2;
            accepts[R_OP] = op == 2;
        }
    }
    int &w = phase[R_WORD];
    if (w >= 0) {
        w = (at == 0 ? isLetter(c) : (isLetter(c) || isDigit(c) || c == '_')) ? 1 : -1;
        accepts[R_WORD] = w == 1;
    }
    int &d = phase[R_DIGITS];
    if (d >= 0) {
        d = isDigit(c) ? 1 : -1;
        accepts[R_DIGITS] = d == 1;
    }
    // Needs at least one digit before the point and none after it: "1." and "1.5" match, ".5" does
    // not. Because the longest match wins, "1..5" scans as "1.", "." and "5", while "1 ..5" yields
    // the ".." operator.
    int &f = phase[R_DECIMAL];
    if (f >= 0) {
        if (isDigit(c))
            f = f == 0 ? 1 : f;
        else if (c == '.' && f == 1)
            f = 2;
        else
            f = -1;
        accepts[R_DECIMAL] = f == 2;
    }
    // One loop serves both quote rules, which relies on R_DQUOTE directly following R_SQUOTE. A
    // rule accepts at each further quote of its kind and stays alive, so two quoted texts on one
    // line are taken as a single token up to the last quote. A newline ends it, and an unclosed
    // quote falls back to R_CHAR.
    const int quotes[2] = {'\'', '"'};
    for (int q = 0; q < 2; ++q) {
        int &s = phase[R_SQUOTE + q];
        if (s < 0) continue;
        if (s == 0)
            s = c == quotes[q] ? 1 : -1;
        else if (c == '\n')
            s = -1;
        else
            accepts[R_SQUOTE + q] = c == quotes[q];
    }
    int &b = phase[R_BLANKS];
    if (b >= 0) {
        b = isBlank(c) ? 1 : -1;
        accepts[R_BLANKS] = b == 1;
    }
    int &ch = phase[R_CHAR];
    if (ch >= 0) {
        ch = (at == 0 && c != '\n') ? 1 : -1;
        accepts[R_CHAR] = ch == 1;
    }
}

void saveToken(const char *text) { mystrncpy(token, text, EXPR_TOKEN_SIZE); }

// Keyword lookup: the keyword's value, with yytext lower-cased; otherwise
// the name as written, saved in token.
int screen() {
    char lower[YYLMAX];
    int i = 0;
    for (; yytext[i] != '\0'; ++i)
        lower[i] =
            (yytext[i] >= 'A' && yytext[i] <= 'Z') ? static_cast<char>(yytext[i] - 'A' + 'a') : yytext[i];
    lower[i] = '\0';
    int lo = 0, hi = kKeywords - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        // The halving search depends on strcmp order, so a new keyword must be inserted at its
        // sorted place or lookups can miss it and its neighbours.
        int cmp = strcmp(lower, rwtable[mid].word);
        if (cmp == 0) {
            memcpy(yytext, lower, static_cast<size_t>(i) + 1);
            return rwtable[mid].value;
        }
        if (cmp < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    saveToken(yytext);
    return EXPR_NAME;
}

// Matches one token into yytext; returns its rule, or R_COUNT at the end of
// the input.
int yylook() {
    Matcher m;
    int bestLen = 0, bestRule = R_COUNT;
    // The limit leaves the last byte of yytext for the terminator.
    while (m.len < YYLMAX - 1 && m.canExtend()) {
        int c = yyinput();
        if (c == 0) break;
        m.step(c);
        for (int r = 0; r < R_COUNT; ++r) {
            if (m.accepts[r]) {
                // A longer match replaces a shorter one as reading goes on, and the break keeps
                // the earliest rule among those accepting at the same length.
                bestLen = m.len;
                bestRule = r;
                break;
            }
        }
        if (!m.anyAlive()) break;
    }
    if (m.len == 0) {
        yytext[0] = '\0';
        yyleng = 0;
        yysptr = yysbuf;
        return R_COUNT;
    }
    if (bestLen == 0) {  // cannot happen: every byte matches some rule
        bestLen = 1;
        bestRule = R_CHAR;
    }
    // Characters go back last first, because yyinput takes the most recently pushed one. For "<5"
    // the 5 is returned to the input and "<" becomes the token.
    for (int i = m.len - 1; i >= bestLen; --i) yyunput(m.buf[i]);
    memcpy(yytext, m.buf, static_cast<size_t>(bestLen));
    yytext[bestLen] = '\0';
    yyleng = bestLen;
    return bestRule;
}

// Length of the text before its first NUL or newline, at most max.
int lineSpan(const char *s, int max) {
    int n = 0;
    while (n < max && s[n] != '\0' && s[n] != '\n') ++n;
    return n;
}

// Shared by the three reporters. The counter is passed by value and only printed plus one; nothing
// here increments it. After the call, objects tracked on the list are freed, so the grammar must
// not touch them again.
void report(const char *msg, int counted, allocLink **list) {
    char where[EXPR_ERR_SIZE] = "";
    // Has to run before yylineno is reset below, since the location is built from it and from
    // yytext.
    yywhere(where, sizeof(where));
    // snprintfcat appends, so the previous error text must be emptied first.
    yyerr[0] = '\0';
    snprintfcat(yyerr, sizeof(yyerr), "[error %d] %s %s", counted + 1, where, msg != nullptr ? msg : "");
    yysptr = yysbuf;
    yylineno = 1;
    yparseFail(list);
}

}  // namespace

int yywrap(void) { return 1; }

int yyinput(void) {
    int c;
    if (yysptr > yysbuf) {
        c = static_cast<unsigned char>(*--yysptr);
    } else {
        // The cursor is not moved past the NUL, so repeated calls at the end keep returning 0.
        if (yybuff == nullptr || *yybuff == '\0') return 0;
        // Read as unsigned so that bytes above 127 stay positive and cannot be confused with a
        // negative marker.
        c = static_cast<unsigned char>(*yybuff++);
    }
    if (c == '\n') ++yylineno;
    return c;
}

void yyunput(int c) {
    if (yysptr >= yysbuf + YYLMAX) return;
    *yysptr++ = static_cast<char>(c);
    if (c == '\n') --yylineno;
}

void yyoutput(int c) { putc(c, yyout != nullptr ? yyout : stdout); }

int yylex(void) {
    for (;;) {
        int rule = yylook();
        switch (rule) {
            case R_COUNT:
                if (yywrap()) return EXPR_END;
                continue;
            case R_HASH:
            case R_COMMENT:
            case R_BLANKS:
                continue;
            case R_OP:
                for (int i = 0; i < 6; ++i)
                    if (strcmp(yytext, kOps[i]) == 0) return kOpValues[i];
                continue;
            case R_WORD:
                return screen();
            case R_DIGITS:
                saveToken(yytext);
                return EXPR_NUMBER;
            case R_DECIMAL:
                saveToken(yytext);
                return EXPR_DECIMAL;
            case R_SQUOTE:
            case R_DQUOTE:
                // The surrounding quotes are part of the match and stay in the saved text.
                saveToken(yytext);
                return EXPR_STRING;
            default:
                return static_cast<unsigned char>(yytext[0]);
        }
    }
}

int yywhere(char *buf, int size) {
    if (buf == nullptr || size < 1) return yylineno;
    bool wrote = false;
    if (yylineno > 0) {
        int n = yylineno;
        // A token that is a newline has already advanced the counter, so the line it ended is one
        // less; an empty yytext is treated the same way.
        if (yytext[0] == '\0' || yytext[0] == '\n') --n;
        snprintfcat(buf, size, " line %d", n);
        wrote = true;
    }
    int span = lineSpan(yytext, 20);
    if (span > 0) {
        if (wrote) snprintfcat(buf, size, " ");
        const char *cursor = yybuff != nullptr ? yybuff : "";
        // Shows up to 20 characters of the token and 8 from the cursor. When "foo bar" stops at
        // foo, the blank is in the pushback and the cursor is at "bar", so the text reads
        // "foobar".
        snprintfcat(buf, size, " near \"%.*s%.8s\"", span, yytext, cursor);
        wrote = true;
    }
    if (wrote) snprintfcat(buf, size, ": ");
    return yylineno;
}

void calerror(const char *msg) {
    report(msg, calnerrs, &calAllocHead);
    calerrno = 5;
}

void timerror(const char *msg) {
    report(msg, timnerrs, &timAllocHead);
    calerrno = 5;
}

void idxerror(const char *msg) { report(msg, idxnerrs, &idxAllocHead); }

// Runs the scanner over the name and judges it mainly by its first token. It redirects yybuff and
// empties the pushback, so it must not be called during a parse. On return yybuff still points
// into the name; a later parse has to set its own cursor first.
int checkNameSpec(const char *name, char **msg) {
    static char message[1024];
    message[0] = '\0';
    if (msg != nullptr) *msg = message;
    if (name == nullptr) name = "";
    yybuff = name;
    yysptr = yysbuf;

    // Starts out as a failure; only a text that ends right after a complete name or name pair sets
    // it to 0.
    int msgNum = 350;
    const char *deflt = "Name is invalid: \"%s\"";
    const char *fill = name;
    int tok = yylex();
    if (tok == EXPR_NUMBER || tok == EXPR_DECIMAL) {
        msgNum = 351;
        deflt = "Name cannot start with digits: \"%s\"";
    } else if (tok >= EXPR_MON && tok <= EXPR_SUN) {
        msgNum = 353;
        deflt = "Name cannot be name of week: \"%s\"";
    } else if (tok >= EXPR_JAN && tok <= EXPR_DEC) {
        msgNum = 354;
        deflt = "Name cannot be name of month: \"%s\"";
    } else if ((tok >= EXPR_YY && tok <= EXPR_STRING) || (tok >= EXPR_RANGE && tok <= EXPR_ZZZZ)) {
        // The two ranges leave out EXPR_NAME, which lies between them. Single characters with
        // codes in these ranges land here too, so a name starting with "(" is reported as a
        // reserved word.
        msgNum = 355;
        deflt = "Name cannot be reserved word: \"%s\"";
    } else if (tok == EXPR_NAME) {
        tok = yylex();
        if (tok == '@') {
            if (yylex() != EXPR_NAME) {
                msgNum = 357;
                deflt = "User name is wrong: \"%s\"";
                // This is the last text saved, which keywords do not replace: "bob@5" reports "5",
                // but "bob@mon" still reports "bob".
                fill = token;
                tok = -1;
            } else {
                // Anything but the end here leaves the name invalid, as the second "@" in "a@b@c"
                // does.
                tok = yylex();
            }
        }
        if (tok == EXPR_END) msgNum = 0;
    }
    if (msgNum != 0)
        snprintf(message, sizeof(message), _i18n_msg_get(vq_catd, kNameSpecSet, msgNum, deflt), fill);
    yysptr = yysbuf;
    yylineno = 1;
    return msgNum == 0 ? 1 : 0;
}

void exprScannerReset(void) {
    yybuff = nullptr;
    yysptr = yysbuf;
    yytext[0] = '\0';
    yyleng = 0;
    yylineno = 1;
    token[0] = '\0';
    yyerr[0] = '\0';
    yyout = stdout;
    idxnerrs = calnerrs = timnerrs = 0;
    idxerrno = calerrno = 0;
    yparseFail(&idxAllocHead);
    yparseFail(&calAllocHead);
    yparseFail(&timAllocHead);
}

int exprNumber(const char *text) {
    long long v = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        v = v * 10 + (*text - '0');
        // Stopping at the limit also keeps v small enough that the next multiplication cannot
        // overflow: "2147483648" returns 2147483647 at its tenth digit. Other characters end the
        // number, so "12.5" gives 12.
        if (v >= 2147483647LL) return 2147483647;
    }
    return static_cast<int>(v);
}

bool exprNamePath(exprParser &p, char *name, size_t size, bool *tooLong) {
    int mark = p.depth;
    // tooLong is only ever set here, so the caller has to clear it beforehand.
    if (size == 0 || p.peek() != EXPR_NAME) return false;
    size_t len = 0;
    name[0] = '\0';
    for (;;) {
        // The text must be used before the next peek, which may overwrite token.
        size_t add = strlen(token);
        const bool first = len == 0 && name[0] == '\0';
        // Counts the "@" and leaves room for the terminator. With size 8, "abc@defg" needs 3 + 1 +
        // 4 = 8 and is too long, so name stays "abc".
        if (len + (first ? 0 : 1) + add >= size) {
            *tooLong = true;
        } else {
            if (!first) name[len++] = '@';
            memcpy(name + len, token, add + 1);
            len += add;
        }
        // Reducing after each name keeps long paths from using up the stack. From mark 1, the
        // first name leaves depth 2; "@" and the next name raise it to 4, and the reduction brings
        // it back to 2.
        if (!p.shift() || !p.reduce(mark)) return false;
        if (p.peek() != '@') return true;
        if (!p.shift()) return false;
        if (p.peek() != EXPR_NAME) return false;
    }
}
