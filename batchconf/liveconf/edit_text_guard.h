// The engine's own check of a request's identity and key-value text before
// anything reaches a configuration file. Request-side checks are advisory
// (any client can send a request without them), and the engine writes the
// values it parses into the files, so a value that could add lines, start
// a comment or continue a line onto the next one is refused here.
#pragma once

// Longest identity the engine accepts.
#define LIC_MAX_IDENTITY_LEN 1000

// 0 when the identity (1 to LIC_MAX_IDENTITY_LEN characters) and the
// key-value text (may be NULL or empty) hold no control character and no
// '#', and no value or identity ends in a backslash; else -1.
int LiC_checkEditText(const char *identity, const char *keyValue);

// 0 when the text is one plain word that the engine can write as a name or
// a key without changing a file's layout: not empty, no blank, bracket,
// '=', '#', ';', backslash or control character; else -1.
int LiC_checkPlainWord(const char *text);
