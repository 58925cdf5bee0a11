/*
 * Turns printf-style calls into finished text and passes it to the function pointer held in the
 * given nsState. nsLogf, nsTracef and nsCommf first test whether the line is wanted, so an
 * unwanted line costs no formatting, then build it with formatLine and send it through my_syslog,
 * where the pointer is called. The overloads without a state argument act on the state from
 * nsDefaultState_().
 */
#include "base/hosts/ns_log_hook.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/hosts/name_service.h"

namespace {

// Formats a line of any length; an impossible format gives an empty line,
// which my_syslog drops.
std::string formatLine(const char *fmt, va_list ap) {
    // The first vsnprintf uses up the list it is given, so it gets a copy and ap stays unread for
    // the second pass.
    va_list copy;
    va_copy(copy, ap);
    char small[512];
    int n = vsnprintf(small, sizeof(small), fmt, copy);
    va_end(copy);
    if (n < 0) return std::string();
    // n leaves out the terminating null: 511 characters still fit the buffer, 512 need the second
    // pass.
    if (static_cast<size_t>(n) < sizeof(small)) return std::string(small, static_cast<size_t>(n));
    std::string out(static_cast<size_t>(n) + 1, '\0');
    vsnprintf(out.data(), out.size(), fmt, ap);
    out.resize(static_cast<size_t>(n));
    return out;
}

}  // namespace

void ns_setSyslogFuncPointer(nsState *st, nsSyslogFunc fn) { st->syslogFunctionPointer = fn; }
void ns_setSyslogFuncPointer(nsSyslogFunc fn) { ns_setSyslogFuncPointer(nsDefaultState_(), fn); }

void ns_setLogClass(nsState *st, int logClass) { st->my_logclass = logClass; }
void ns_setLogClass(int logClass) { ns_setLogClass(nsDefaultState_(), logClass); }

const char *getLasLogMsg(nsState *st) { return st->daemonlogmsg; }
const char *getLasLogMsg(void) { return getLasLogMsg(nsDefaultState_()); }

void my_syslog(nsState *st, int level, const char *text) {
    if (st->syslogFunctionPointer == nullptr || text == nullptr || text[0] == '\0') return;
    st->syslogFunctionPointer(level, text);
}
void my_syslog(int level, const char *text) { my_syslog(nsDefaultState_(), level, text); }

// Every bit of mask must be set: class word 0x4 with mask 0x6 gives 0, and a mask of 0 gives 1.
int nsLogClassOn(const nsState *st, int mask) { return (st->my_logclass & mask) == mask ? 1 : 0; }

void nsLogf(nsState *st, int level, const char *fmt, ...) {
    if (st->syslogFunctionPointer == nullptr) return;
    va_list ap;
    va_start(ap, fmt);
    std::string line = formatLine(fmt, ap);
    va_end(ap);
    my_syslog(st, level, line.c_str());
}

void nsTracef(nsState *st, int level, const char *fmt, ...) {
    if (st->syslogFunctionPointer == nullptr || !nsLogClassOn(st, LC_TRACE)) return;
    va_list ap;
    va_start(ap, fmt);
    std::string line = formatLine(fmt, ap);
    va_end(ap);
    my_syslog(st, level, line.c_str());
}

void nsCommf(nsState *st, int level, const char *fmt, ...) {
    if (st->syslogFunctionPointer == nullptr || !nsLogClassOn(st, LC_COMM)) return;
    va_list ap;
    va_start(ap, fmt);
    std::string line = formatLine(fmt, ap);
    va_end(ap);
    my_syslog(st, level, line.c_str());
}
