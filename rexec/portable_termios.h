// Terminal settings in the portable form that travels to the execution
// server: each mode word as a bit set over a fixed table of flag values, the
// output speed as an index into a fixed speed table, and 18 control
// characters in a fixed order. Flags this system lacks count as 0, so their
// wire bit is never set and they decode to nothing.
#pragma once

#include <termios.h>

#include <rpc/xdr.h>

// Sizes of the portable tables.
#define TERMIOS_IN_ENTRIES 13
#define TERMIOS_OUT_ENTRIES 30
#define TERMIOS_CTRL_ENTRIES 12
#define TERMIOS_LOC_ENTRIES 10
#define TERMIOS_BAUD_ENTRIES 16
#define TERMIOS_CHR_ENTRIES 18

extern const tcflag_t in_table[TERMIOS_IN_ENTRIES];
extern const tcflag_t out_table[TERMIOS_OUT_ENTRIES];
extern const tcflag_t ctrl_table[TERMIOS_CTRL_ENTRIES];
extern const tcflag_t loc_table[TERMIOS_LOC_ENTRIES];
extern const speed_t baud_table[TERMIOS_BAUD_ENTRIES];
// Index of each wire position in c_cc; -1 where this system has no slot.
extern const int chr_table[TERMIOS_CHR_ENTRIES];

// One mode word as a wire bit set: bit i when entry i is non-zero and all of
// its bits are set in the word. TRUE or FALSE.
bool_t encode_mode(XDR *xdrs, tcflag_t mode, const tcflag_t *table, int count);
// Reads a bit set into the OR of the entries named by its bits.
bool_t decode_mode(XDR *xdrs, const tcflag_t *table, int count, tcflag_t *mode);

// Input, output, control and local mode words, the output speed's index (0
// for a speed the table lacks), then the 18 control characters.
bool_t encodeTermios_(XDR *xdrs, struct termios *tio);
// The reverse: mode words rebuilt from their bits (unnamed flags cleared),
// the output speed set from its index (an index outside the table fails),
// every control character cleared before the 18 are read back.
bool_t decodeTermios_(XDR *xdrs, struct termios *tio);
