/*
 * Cuts the text of the current buffer into tokens by trying every rule at the read position and
 * keeping the longest match. LiC__scan_string and LiC__scan_bytes copy the text and make the
 * buffer current, and each LiC_lex call then moves its position past one token. The current
 * buffer, the token text and the list of handed-out copies are shared by all calls. Token copies
 * outlive their buffer: LiC_freeTokenCopies releases the copies and LiC__delete_buffer the buffer,
 * independently of each other.
 */
#include "batchconf/liveconf/value_scanner.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "batchconf/liveconf/value_grammar.h"

char *LiC_text = nullptr;
int LiC_leng = 0;
FILE *LiC_in = nullptr;
FILE *LiC_out = nullptr;
char *LiC_lval = nullptr;

namespace {

struct scannerState {
    LIC_BUFFER_STATE current = nullptr;
    std::string token;           // the current token's text
    std::vector<char *> copies;  // token copies handed out
};
scannerState gScan;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isW0(char c) {
    auto u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up are refused before isalnum, so the locale cannot make letters of them.
    if (u >= 0x80) return false;
    return isalnum(u) != 0 || c == '_' || c == '\\' || c == '*' || c == '.' || c == '-';
}
bool isW(char c) { return isW0(c) || c == '@' || c == '/'; }

size_t digits(const char *p) {
    size_t n = 0;
    while (isDigit(p[n])) n++;
    return n;
}

// Length of a keyword match, or 0.
size_t keyword(const char *p, const char *word) {
    // Only a prefix is compared: allhosts matches all with 3 characters, but the word rule takes 8
    // and wins in LiC_lex.
    size_t n = strlen(word);
    return strncmp(p, word, n) == 0 ? n : 0;
}

// A number N: digits [. digits*] or . digits+, then an optional exponent.
size_t number(const char *p) {
    size_t n = digits(p);
    if (n > 0) {
        if (p[n] == '.') n += 1 + digits(p + n + 1);
    } else if (p[0] == '.' && isDigit(p[1])) {
        n = 1 + digits(p + 1);
    } else {
        return 0;
    }
    // The exponent is taken only when digits follow: 2e+3 gives 4, while 2e gives 1.
    if (p[n] == 'e' || p[n] == 'E') {
        size_t e = n + 1;
        if (p[e] == '+' || p[e] == '-') e++;
        size_t d = digits(p + e);
        if (d > 0) n = e + d;
    }
    return n;
}

// Blanks around the hyphen belong to the token, so 1 - 8 is one range of 5 characters. For 1-8a
// the range covers 3 characters and the word 4, so it becomes a NORMALWORD.
size_t range(const char *p) {
    size_t n = digits(p);
    if (n == 0) return 0;
    while (p[n] == ' ') n++;
    if (p[n] != '-') return 0;
    n++;
    while (p[n] == ' ') n++;
    size_t d = digits(p + n);
    return d > 0 ? n + d : 0;
}

size_t signedNumber(const char *p) {
    size_t s = (p[0] == '+' || p[0] == '-') ? 1 : 0;
    size_t n = number(p + s);
    return n > 0 ? s + n : 0;
}

size_t hostResVal(const char *p) {
    size_t n = signedNumber(p);
    if (n == 0 || p[n] != '/') return 0;
    size_t m = signedNumber(p + n + 1);
    return m > 0 ? n + 1 + m : 0;
}

// A leading zero gives no match, so 007 is no INTVAL: intval covers just the first 0, and the word
// rule wins with 3.
size_t positive(const char *p) { return p[0] >= '1' && p[0] <= '9' ? 1 + digits(p + 1) : 0; }

size_t percentage(const char *p) {
    size_t n = positive(p);
    if (n > 0 && p[n] == '%') return n + 1;
    return p[0] == '0' && p[1] == '%' ? 2 : 0;
}

size_t intval(const char *p) {
    size_t n = positive(p);
    return n > 0 ? n : (p[0] == '0' ? 1 : 0);
}

// Takes no exponent, unlike number: 1.5 is a FLOATVAL, but 1.5e3 is longer as a word and becomes a
// NORMALWORD.
size_t floatval(const char *p) {
    size_t n = digits(p);
    if (n > 0) return p[n] == '.' ? n + 1 + digits(p + n + 1) : 0;
    return p[0] == '.' ? 1 + digits(p + 1) : 0;
}

size_t word(const char *p) {
    if (!isW0(p[0])) return 0;
    size_t n = 1;
    while (isW(p[n])) n++;
    return n;
}

size_t exclWord(const char *p) {
    if (p[0] != '~' && p[0] != '!') return 0;
    size_t n = word(p + 1);
    return n > 0 ? n + 1 : 0;
}

// Whether the token hands a copy of its text to the grammar.
bool carriesText(int token) { return token >= LIC_TOK_OTHERS && token != LIC_TOK_USERSHARES; }

}  // namespace

int LiC_lex(void) {
    LiC_lval = nullptr;
    LIC_BUFFER_STATE b = gScan.current;
    if (b == nullptr || b->buf == nullptr) return 0;
    const char *p = b->buf + b->pos;
    while (*p == ' ' || *p == '\t' || *p == '\n') p++;
    b->pos = static_cast<size_t>(p - b->buf);
    // Returning here also keeps a NUL away from the strchr below, which would match the terminator
    // of its list.
    if (*p == '\0') return 0;

    struct rule {
        size_t len;
        int token;
    };
    const rule rules[] = {
        {keyword(p, "others"), LIC_TOK_OTHERS},
        {keyword(p, "all"), LIC_TOK_ALL},
        {keyword(p, "allremote"), LIC_TOK_ALLREMOTE},
        {keyword(p, "USER_SHARES"), LIC_TOK_USERSHARES},
        {keyword(p, "full") ? keyword(p, "full") : keyword(p, "usershares"), LIC_TOK_GRPADMRS},
        {strchr("-!,()[]", *p) != nullptr ? size_t{1} : 0, static_cast<unsigned char>(*p)},
        {*p == '*' ? size_t{1} : 0, LIC_TOK_STAR},
        {range(p), LIC_TOK_RANGE},
        {hostResVal(p), LIC_TOK_HOSTRESVAL},
        {percentage(p), LIC_TOK_PERCENTAGE},
        {intval(p), LIC_TOK_INTVAL},
        {floatval(p), LIC_TOK_FLOATVAL},
        {exclWord(p), LIC_TOK_EXCLWORD},
        {word(p), LIC_TOK_NORMALWORD},
    };
    const rule *best = nullptr;
    // Only a strictly longer match replaces the best, so table order settles ties: 10 fits INTVAL
    // and NORMALWORD with 2 characters each and becomes INTVAL. The word rule has to stay last for
    // this.
    for (const rule &r : rules)
        if (r.len > 0 && (best == nullptr || r.len > best->len)) best = &r;
    // The 0 looks like the end of input, so callers need the error flag to tell them apart. The
    // position stays on the character, and another call fails there again.
    if (best == nullptr) {
        LiC_error("invalid character");
        return 0;
    }
    gScan.token.assign(p, best->len);
    LiC_text = gScan.token.data();
    LiC_leng = static_cast<int>(best->len);
    b->pos += best->len;
    if (carriesText(best->token)) {
        char *copy = strdup(gScan.token.c_str());
        if (copy != nullptr) {
            try {
                // The list takes the copy before LiC_lval does; if push_back throws, the copy is
                // freed and LiC_lval stays null, though the token is still returned.
                gScan.copies.push_back(copy);
                LiC_lval = copy;
            } catch (...) {
                free(copy);
            }
        }
    }
    return best->token;
}

// Pointers the grammar took from LiC_lval are invalid after this, so call it once their texts are
// no longer needed.
void LiC_freeTokenCopies(void) {
    for (char *c : gScan.copies) free(c);
    gScan.copies.clear();
    LiC_lval = nullptr;
}

LIC_BUFFER_STATE LiC__scan_bytes(const char *bytes, int length) {
    if (bytes == nullptr || length < 0) return nullptr;
    auto *b = static_cast<LiC_buffer_state *>(calloc(1, sizeof(LiC_buffer_state)));
    char *buf = static_cast<char *>(malloc(static_cast<size_t>(length) + 2));
    if (b == nullptr || buf == nullptr) {
        free(b);
        free(buf);
        return nullptr;
    }
    memcpy(buf, bytes, static_cast<size_t>(length));
    // LiC_lex stops at the first NUL and does not consult nChars, so a NUL inside the bytes ends
    // the input early.
    buf[length] = buf[length + 1] = '\0';
    b->buf = buf;
    b->bufSize = static_cast<size_t>(length);
    b->nChars = static_cast<size_t>(length);
    b->isOurBuffer = 1;
    LiC__switch_to_buffer(b);
    return b;
}

LIC_BUFFER_STATE LiC__scan_string(const char *text) {
    if (text == nullptr) return nullptr;
    // The limit keeps the length within a 32-bit int; longer text is cut there.
    return LiC__scan_bytes(text, static_cast<int>(strnlen(text, 0x7ffffffd)));
}

LIC_BUFFER_STATE LiC__scan_buffer(char *base, size_t size) {
    if (base == nullptr || size < 2 || base[size - 2] != '\0' || base[size - 1] != '\0') return nullptr;
    auto *b = static_cast<LiC_buffer_state *>(calloc(1, sizeof(LiC_buffer_state)));
    if (b == nullptr) return nullptr;
    // isOurBuffer stays 0 from calloc, so the array remains the caller's to free and must outlive
    // the buffer.
    b->buf = base;
    b->bufSize = size - 2;
    b->nChars = strnlen(base, size - 2);
    LiC__switch_to_buffer(b);
    return b;
}

LIC_BUFFER_STATE LiC__create_buffer(FILE *stream, int size) {
    if (size < 0) return nullptr;
    auto *b = static_cast<LiC_buffer_state *>(calloc(1, sizeof(LiC_buffer_state)));
    char *buf = static_cast<char *>(calloc(static_cast<size_t>(size) + 2, 1));
    if (b == nullptr || buf == nullptr) {
        free(b);
        free(buf);
        return nullptr;
    }
    b->buf = buf;
    b->bufSize = static_cast<size_t>(size);
    b->isOurBuffer = 1;
    // Records the stream without reading from it; the buffer starts empty.
    LiC__init_buffer(b, stream);
    return b;
}

void LiC__delete_buffer(LIC_BUFFER_STATE buffer) {
    if (buffer == nullptr) return;
    // Without this LiC_lex would read freed memory; with no current buffer it returns 0.
    if (buffer == gScan.current) gScan.current = nullptr;
    if (buffer->isOurBuffer) free(buffer->buf);
    free(buffer);
}

void LiC__switch_to_buffer(LIC_BUFFER_STATE buffer) {
    // The buffer that was current is not freed, so its owner still has to delete it.
    gScan.current = buffer;
    LiC__load_buffer_state();
}

void LiC__load_buffer_state(void) {
    if (gScan.current != nullptr) LiC_in = gScan.current->input;
}

void LiC__flush_buffer(LIC_BUFFER_STATE buffer) {
    if (buffer == nullptr) return;
    buffer->nChars = 0;
    buffer->pos = 0;
    // Needs room for two bytes, which the creating functions ensure; in an array used in place
    // this overwrites the caller's text.
    if (buffer->buf != nullptr) buffer->buf[0] = buffer->buf[1] = '\0';
}

void LiC__init_buffer(LIC_BUFFER_STATE buffer, FILE *stream) {
    if (buffer == nullptr) return;
    LiC__flush_buffer(buffer);
    buffer->input = stream;
}

void LiC_restart(FILE *stream) {
    std::string all;
    if (stream != nullptr) {
        char chunk[8192];
        size_t n;
        while ((n = fread(chunk, 1, sizeof chunk, stream)) > 0) all.append(chunk, n);
    }
    // A null stream leaves the string empty, and the first token is then 0.
    LIC_BUFFER_STATE b = LiC__scan_bytes(all.data(), static_cast<int>(all.size()));
    if (b == nullptr) return;
    // Must follow LiC__scan_bytes, whose switch set LiC_in to the new buffer's null input.
    b->input = stream;
    LiC_in = stream;
}
