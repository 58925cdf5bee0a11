#include "rexec/portable_termios.h"

#include <cstring>

namespace {
// Flags and slots that this system lacks.
#ifdef LOBLK
constexpr tcflag_t kLOBLK = LOBLK;
#else
constexpr tcflag_t kLOBLK = 0;
#endif
#ifdef XCASE
constexpr tcflag_t kXCASE = XCASE;
#else
constexpr tcflag_t kXCASE = 0;
#endif
#ifdef VSWTCH
constexpr int kVSWTCH = VSWTCH;
#elif defined(VSWTC)
constexpr int kVSWTCH = VSWTC;
#else
constexpr int kVSWTCH = -1;
#endif
#ifdef VDSUSP
constexpr int kVDSUSP = VDSUSP;
#else
constexpr int kVDSUSP = -1;
#endif
}  // namespace

const tcflag_t in_table[TERMIOS_IN_ENTRIES] = {IGNBRK, BRKINT, IGNPAR, PARMRK, INPCK, ISTRIP, INLCR,
                                               IGNCR,  ICRNL,  IUCLC,  IXON,   IXANY, IXOFF};

const tcflag_t out_table[TERMIOS_OUT_ENTRIES] = {
    OPOST, OLCUC,  ONLCR, OCRNL, ONOCR, ONLRET, OFILL, OFDEL, NLDLY, NL0,   NL1, CRDLY, CR0,   CR1, CR2,
    CR3,   TABDLY, TAB0,  TAB1,  TAB2,  TAB3,   BSDLY, BS0,   BS1,   VTDLY, VT0, VT1,   FFDLY, FF0, FF1};

const tcflag_t ctrl_table[TERMIOS_CTRL_ENTRIES] = {CLOCAL, CREAD,  CSIZE, CS5,    CS6,    CS7,
                                                   CS8,    CSTOPB, HUPCL, PARENB, PARODD, kLOBLK};

const tcflag_t loc_table[TERMIOS_LOC_ENTRIES] = {ISIG,  ICANON, kXCASE, ECHO,   ECHOE,
                                                 ECHOK, ECHONL, NOFLSH, TOSTOP, IEXTEN};

const speed_t baud_table[TERMIOS_BAUD_ENTRIES] = {B0,   B50,   B75,   B110,  B134,  B150,  B200,   B300,
                                                  B600, B1200, B1800, B2400, B4800, B9600, B19200, B38400};

// VMIN and VTIME have slots of their own here, so positions 10 and 11 carry them.
const int chr_table[TERMIOS_CHR_ENTRIES] = {VINTR, VQUIT,   VERASE,   VKILL,    VEOF,    VEOL,
                                            VEOL2, kVSWTCH, VSTART,   VSTOP,    VMIN,    VTIME,
                                            VSUSP, kVDSUSP, VREPRINT, VDISCARD, VWERASE, VLNEXT};

bool_t encode_mode(XDR *xdrs, tcflag_t mode, const tcflag_t *table, int count) {
    u_int bits = 0;
    for (int i = 0; i < count; i++)
        if (table[i] != 0 && (mode & table[i]) == table[i]) bits |= 1u << i;
    return xdr_u_int(xdrs, &bits);
}

bool_t decode_mode(XDR *xdrs, const tcflag_t *table, int count, tcflag_t *mode) {
    u_int bits = 0;
    if (!xdr_u_int(xdrs, &bits)) return FALSE;
    tcflag_t word = 0;
    for (int i = 0; i < count; i++)
        if (bits & (1u << i)) word |= table[i];
    *mode = word;
    return TRUE;
}

bool_t encodeTermios_(XDR *xdrs, struct termios *tio) {
    if (!encode_mode(xdrs, tio->c_iflag, in_table, TERMIOS_IN_ENTRIES)) return FALSE;
    if (!encode_mode(xdrs, tio->c_oflag, out_table, TERMIOS_OUT_ENTRIES)) return FALSE;
    if (!encode_mode(xdrs, tio->c_cflag, ctrl_table, TERMIOS_CTRL_ENTRIES)) return FALSE;
    if (!encode_mode(xdrs, tio->c_lflag, loc_table, TERMIOS_LOC_ENTRIES)) return FALSE;
    speed_t speed = cfgetospeed(tio);
    int index = 0;
    for (int i = 0; i < TERMIOS_BAUD_ENTRIES; i++)
        if (baud_table[i] == speed) {
            index = i;
            break;
        }
    if (!xdr_int(xdrs, &index)) return FALSE;
    for (int slot : chr_table) {
        char c = slot >= 0 ? static_cast<char>(tio->c_cc[slot]) : 0;
        if (!xdr_char(xdrs, &c)) return FALSE;
    }
    return TRUE;
}

bool_t decodeTermios_(XDR *xdrs, struct termios *tio) {
    if (!decode_mode(xdrs, in_table, TERMIOS_IN_ENTRIES, &tio->c_iflag)) return FALSE;
    if (!decode_mode(xdrs, out_table, TERMIOS_OUT_ENTRIES, &tio->c_oflag)) return FALSE;
    if (!decode_mode(xdrs, ctrl_table, TERMIOS_CTRL_ENTRIES, &tio->c_cflag)) return FALSE;
    if (!decode_mode(xdrs, loc_table, TERMIOS_LOC_ENTRIES, &tio->c_lflag)) return FALSE;
    int index = 0;
    if (!xdr_int(xdrs, &index)) return FALSE;
    if (index < 0 || index >= TERMIOS_BAUD_ENTRIES) return FALSE;
    cfsetospeed(tio, baud_table[index]);
    memset(tio->c_cc, 0, sizeof(tio->c_cc));
    for (int slot : chr_table) {
        char c = 0;
        if (!xdr_char(xdrs, &c)) return FALSE;
        if (slot >= 0) tio->c_cc[slot] = static_cast<cc_t>(c);
    }
    return TRUE;
}
