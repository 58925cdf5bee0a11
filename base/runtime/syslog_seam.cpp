// Indirection of the system-log calls (see syslog_seam.h).
#include "base/runtime/syslog_seam.h"

#include <syslog.h>

namespace {

void realOpen(const char *ident, int option, int facility) { ::openlog(ident, option, facility); }
void realSend(int priority, const char *text) { ::syslog(priority, "%s", text); }
void realClose(void) { ::closelog(); }
int realSetmask(int mask) { return ::setlogmask(mask); }

struct SeamState {
    syslogSeam ops{realOpen, realSend, realClose, realSetmask};
};

SeamState &seam() {
    static SeamState s;
    return s;
}

}  // namespace

void vq_setSyslogSeam_(const syslogSeam *ops) {
    syslogSeam &cur = seam().ops;
    cur.open = ops && ops->open ? ops->open : realOpen;
    cur.send = ops && ops->send ? ops->send : realSend;
    cur.close = ops && ops->close ? ops->close : realClose;
    cur.setmask = ops && ops->setmask ? ops->setmask : realSetmask;
}

void vqsl_openlog(const char *ident, int option, int facility) { seam().ops.open(ident, option, facility); }

void vqsl_syslog(int priority, const char *text) { seam().ops.send(priority, text ? text : ""); }

void vqsl_closelog(void) { seam().ops.close(); }

int vqsl_setlogmask(int mask) { return seam().ops.setmask(mask); }
