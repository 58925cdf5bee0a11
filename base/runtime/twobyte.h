// Two-byte (Shift-JIS) awareness and the in-place input converters.
//
// Configuration files, host and user names and command arguments may hold
// Shift-JIS text, whose second byte can equal an ASCII separator such as '/',
// '\' or '='. With awareness switched on, the searches here never take the
// second byte of a two-byte character as a match, so splitting a text at a
// separator never cuts a character in half.
#pragma once

// Shift-JIS awareness: 0 (off) initially; not 0 means on. Set once at start-up.
extern int use_SHIFT_JIS;

// Lead-byte ranges of a two-byte character.
inline constexpr unsigned char SJIS1_S1 = 0x81;
inline constexpr unsigned char SJIS1_E1 = 0x9F;
inline constexpr unsigned char SJIS1_S2 = 0xE0;
inline constexpr unsigned char SJIS1_E2 = 0xF5;
// Trail-byte ranges of a two-byte character.
inline constexpr unsigned char SJIS2_S1 = 0x40;
inline constexpr unsigned char SJIS2_E1 = 0x7E;
inline constexpr unsigned char SJIS2_S2 = 0x80;
inline constexpr unsigned char SJIS2_E2 = 0xFC;

// Stores the awareness switch.
void twc_set_shift_jis(int on);
// 1 when the low 8 bits of c are a lead byte (isSJIS1) or a trail byte
// (isSJIS2), else 0; independent of the switch.
int isSJIS1(int c);
int isSJIS2(int c);
// 1 when the switch is on and the text starts with a lead byte followed by a
// trail byte, else 0 (also for a null text).
int isSHIFT_JIS(const char *s);

// First occurrence of c in s, or null (also for a null text). Searching for
// the zero byte gives the terminator.
char *twc_strchr(const char *s, int c);
// Last occurrence of c in s, or null (also for a null text). Never finds the
// terminator: searching for the zero byte gives null.
char *twc_strrchr(const char *s, int c);

// Rewrites "\uXXXX" escapes (four hexadecimal digits, either case) in place
// as the UTF-8 bytes of that code point (code point 0 as 0xC0 0x80); any
// other "\u" stays as it is. The text never grows. A null text is left alone.
void convertToUTF8(char *s);
// When VQD_CONVERT_8BIT_INPUT is "y" or "Y", rewrites each "\xDDD" of the
// arguments in place (D1 '2' or '3', D2 and D3 octal digits) as the one byte
// of that octal value; any other "\x" stays as it is.
void vq_convertInput(int argc, char **argv);
