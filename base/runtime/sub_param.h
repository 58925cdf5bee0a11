// Parsers of the compact transport-security settings of the grid layer:
// KEY[name=value,name=value,...] sub-parameters, and the server-
// authentication setting (NONE, HOST, or '{default}name1{text}name2{text}').
// Both report a syntax error or a value too long for its buffer as -1 and log
// nothing; the callers report the failure.
#pragma once

// What a sub-parameter value may hold: the word that opens it (case ignored)
// and the null-terminated list of allowed names.
struct twcSubParamMeta {
    const char *key;
    const char *const *names;
};

// The transport-security descriptor: key "SSL" and the names CERTIFICATE,
// PRIVATE_KEY, SERVER_AUTH, CAFILE, CAPATH, FILETYPE and CIPHER.
extern const twcSubParamMeta SSLMeta;

// Server-authentication modes.
#define TS_VERIFY_NONE 0
#define TS_VERIFY_HOST 1
#define TS_VERIFY_TEXT 2

#define TS_VERIFY_TEXT_SIZE 1024

// Result of twc_getTsVerify.
struct twcTsVerify {
    int mode;                        // TS_VERIFY_*
    char text[TS_VERIFY_TEXT_SIZE];  // the chosen text for TS_VERIFY_TEXT
};

// Copies the value of sub-parameter `name` into buf (size bytes with its
// terminator) and returns 0; empties buf and returns 0 when the value does
// not hold the name. A null value empties buf and returns 0. With a null
// name only the syntax (and, with meta, the key and names) is checked.
// An entry name matches when the asked name begins with it. -1 on a syntax
// error, a name meta does not allow, or a value that does not fit.
int twc_getsubparam(const char *value, const twcSubParamMeta *meta, const char *name, char *buf, int size);

// Reads a server-authentication setting. NONE and HOST (any case) give modes
// 0 and 1; otherwise the text of the first named list whose name the
// selector begins with, else the default text in leading braces, gives mode
// 2. 0, or -1 on a syntax error or when nothing was chosen. With a null
// result only the syntax is checked.
int twc_getTsVerify(const char *setting, const char *selector, twcTsVerify *result);
