// Small pieces shared by the printers of the long job display: catalogue
// look-up, the two time forms, display settings of the batch parameters, the
// compressed host lists and the way a formatted piece reaches prtLine.
//
// Every piece is formatted into a std::string (strFormat) from a catalogue
// text: texts that come from the master or the event log are only ever
// arguments, never formats, and nothing is cut by a buffer.
#pragma once

#include <ctime>
#include <string>

struct nameCountList;

// The text of message `num` of catalogue set `set`, or `text` without a
// catalogue.
const char *jdMsg(int set, int num, const char *text);

// A null text read as the empty text.
inline const char *jdStr(const char *text) { return text != nullptr ? text : ""; }
// 1 for a non-null, non-empty text.
inline bool jdHas(const char *text) { return text != nullptr && text[0] != '\0'; }

// An event time in the display form: with the year when vqbDisplayYear is
// set (form 1), else without it (form 3).
std::string jdDispTime(time_t t);
// A time in the full form, always with the year (form 1).
std::string jdFullTime(time_t t);

// `format` with its first "%d" widened to "%lld", for a figure that the
// display computes in 64 bits from two ints (a sum of seconds, a rounded
// amount) while the catalogue text keeps its "%d".
std::string jdWide(std::string format);

// Hands a piece to prtLine.
void jdPrt(const std::string &piece);

// 1 when VQB_SHORT_HOSTLIST is "1" (host lists print as count*name).
bool jdShortHostList(void);
// 1 when VQB_VC_QZLIST_DISABLE_HV_NAME is "y" in any case (the display shows
// the virtual machines instead of their hypervisors).
bool jdHideHypervisors(void);
// 1 when the batch parameter at position `pos` is "y" in any case.
bool jdParamIsY(int pos);

// The distinct names of a list with their counts (the second record of the
// name-list module when `second`). When memory runs out the program ends
// with status 99, as the displays promise.
nameCountList *jdCompress(char **names, int count, bool second = false);

// " <%d*%s>" for each distinct name of a compressed list, else " <%s>" for
// each name.
std::string jdHostPieces(char **names, int count, const nameCountList *compressed);
// The same pieces handed to prtLine one by one, as the sentences print their
// host lists: a host that starts a continuation line loses its blank there.
void jdPrtHostPieces(char **names, int count, const nameCountList *compressed);
