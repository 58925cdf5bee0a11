#include "batch/core/krb_ticket.h"

#include <syslog.h>

#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"

// This build carries no Kerberos support: loading always fails, so a
// submission goes on without a forwarded ticket.
int krb5Init(const char *dirs, int flag) {
    (void)flag;
    if (logclassArray != nullptr && logclassArray[LC2_KRB] == '1')
        vq_syslog(LOG_DEBUG, "%s: Kerberos libraries are not available (%s)", "krb5Init",
                  dirs != nullptr ? dirs : "default places");
    return -1;
}

int krb5_getforwardable_ticket(lenData *tgt) {
    (void)tgt;
    return -1;
}
