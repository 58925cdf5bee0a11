/*
 * Turns the option text of a reservation's command into a heap record, and deep-copies such
 * records. The parser splits the text at its last '=', keeps the command after it, sizes the event
 * array by counting commas and lets readEvent fill the elements while one pointer moves through
 * the event text. Both entry points start from zeroed memory, so a half-built record can go to
 * vqb_freeRsvExecCmd on failure. The parser returns its error number; the copier returns null and
 * leaves the number in vqberrno.
 */
#include "batch/rsv/rsv_exec_cmd.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/str_util.h"
#include "batch/core/batch_errno.h"

namespace {

const int E_BAD_CALL = 53;
const int E_NOMEM = 55;
const int E_SYNTAX = 306;
const int E_EVENT_TYPE = 307;

const char *skipBlanks(const char *p) {
    while (*p == ' ' || *p == '\t') p++;
    return p;
}

// Reads one event at *p into ev; advances *p past it. 0, or E_SYNTAX/E_NOMEM.
int readEvent(const char **p, rsvExecEvent *ev) {
    const char *s = skipBlanks(*p);
    // The keyword is matched as a prefix, and what follows it is left to the '[' test or to the
    // caller's separator check: "prefix" passes here as "pre" and then fails there on "fix".
    if (strncmp(s, "post", 4) == 0) {
        ev->type = RSV_EXEC_POST;
        s += 4;
    } else if (strncmp(s, "pre", 3) == 0) {
        ev->type = RSV_EXEC_PRE;
        s += 3;
    } else {
        return E_SYNTAX;
    }
    s = skipBlanks(s);
    if (*s == '[') {
        s = skipBlanks(s + 1);
        if (strncmp(s, "shift", 5) != 0) return E_SYNTAX;
        s = skipBlanks(s + 5);
        if (*s != '=') return E_SYNTAX;
        s = skipBlanks(s + 1);
        const char *num = s;
        while (*s != '\0' && *s != ' ' && *s != '\t' && *s != ']') s++;
        if (*s == '\0') return E_SYNTAX;
        std::string number(num, static_cast<size_t>(s - num));
        s = skipBlanks(s);
        if (*s != ']') return E_SYNTAX;
        // The result 2147483647 counts as a failed conversion, so that value cannot be used as a
        // shift.
        int value = my_atoi(number.c_str(), 2147483647, -2147483647);
        if (value == 2147483647) return E_SYNTAX;
        ev->shift = static_cast<int32_t *>(malloc(sizeof(int32_t)));
        if (ev->shift == nullptr) return E_NOMEM;
        *ev->shift = value;
        ev->hasShift = 1;
        s++;
    }
    *p = skipBlanks(s);
    return 0;
}

}  // namespace

int vqb_parseRsvExecOption(const char *text, rsvExecCmd **out) {
    if (out == nullptr || *out != nullptr) return E_BAD_CALL;
    if (text == nullptr) return 0;
    auto *cmd = static_cast<rsvExecCmd *>(calloc(1, sizeof(rsvExecCmd)));
    if (cmd == nullptr) return E_NOMEM;
    std::string copy(text);
    // The last '=' is taken because a shift has one of its own. With the command missing,
    // "pre[shift=5]" splits into "pre[shift" and "5]", and readEvent then rejects the event for
    // lack of its '='.
    size_t eq = copy.rfind('=');
    int rc = 0;
    if (eq == std::string::npos) rc = E_SYNTAX;
    if (rc == 0) {
        const char *command = skipBlanks(copy.c_str() + eq + 1);
        if (*command == '\0')
            rc = E_SYNTAX;
        else if ((cmd->command = strdup(command)) == nullptr)
            rc = E_NOMEM;
    }
    std::string events = rc == 0 ? copy.substr(0, eq) : std::string();
    // One event more than there are commas: "pre,post" gives 2. A trailing comma, as in "pre,",
    // also gives 2, and the empty second event is a syntax error.
    int count = 1;
    for (char c : events) count += c == ',';
    if (rc == 0) {
        cmd->events = static_cast<rsvExecEvent *>(calloc(static_cast<size_t>(count), sizeof(rsvExecEvent)));
        if (cmd->events == nullptr)
            rc = E_NOMEM;
        else
            cmd->numEvents = count;
    }
    const char *p = events.c_str();
    for (int i = 0; rc == 0 && i < count; i++) {
        rc = readEvent(&p, &cmd->events[i]);
        if (rc != 0) break;
        if (i < count - 1) {
            if (*p != ',')
                rc = E_SYNTAX;
            else
                p++;
        } else if (*p != '\0') {
            rc = E_SYNTAX;
        }
    }
    if (rc != 0) {
        vqb_freeRsvExecCmd(&cmd);
        return rc;
    }
    *out = cmd;
    return 0;
}

rsvExecCmd *vqb_dupRsvExecCmd(const rsvExecCmd *cmd) {
    if (cmd == nullptr) return nullptr;
    auto *copy = static_cast<rsvExecCmd *>(calloc(1, sizeof(rsvExecCmd)));
    if (copy == nullptr) {
        vqberrno = E_NOMEM;
        return nullptr;
    }
    if (cmd->command != nullptr && (copy->command = strdup(cmd->command)) == nullptr) {
        vqb_freeRsvExecCmd(&copy);
        vqberrno = E_NOMEM;
        return nullptr;
    }
    if (cmd->numEvents < 1 || cmd->events == nullptr) return copy;
    copy->events =
        static_cast<rsvExecEvent *>(calloc(static_cast<size_t>(cmd->numEvents), sizeof(rsvExecEvent)));
    if (copy->events == nullptr) {
        vqb_freeRsvExecCmd(&copy);
        vqberrno = E_NOMEM;
        return nullptr;
    }
    // numEvents grows after an element is finished, so it does not run ahead of the copied events.
    for (int32_t i = 0; i < cmd->numEvents; i++) {
        const rsvExecEvent &from = cmd->events[i];
        rsvExecEvent &to = copy->events[i];
        to.type = from.type;
        to.hasShift = from.hasShift;
        if (from.hasShift) {
            int err = 0;
            // The type is checked just for events with a shift; an event without one is copied
            // whatever its type.
            if (from.type != RSV_EXEC_PRE && from.type != RSV_EXEC_POST)
                err = E_EVENT_TYPE;
            else if ((to.shift = static_cast<int32_t *>(malloc(sizeof(int32_t)))) == nullptr)
                err = E_NOMEM;
            if (err != 0) {
                to.hasShift = 0;  // the partial copy stays releasable
                vqb_freeRsvExecCmd(&copy);
                vqberrno = err;
                return nullptr;
            }
            *to.shift = from.shift != nullptr ? *from.shift : 0;
        }
        copy->numEvents = i + 1;
    }
    return copy;
}
