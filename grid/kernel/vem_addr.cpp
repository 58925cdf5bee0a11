#include "grid/kernel/vem_addr.h"

#include <pthread.h>

#include "base/conf/env_file.h"
#include "grid/transport/naming_cache.h"

namespace {

pthread_once_t gInitOnce = PTHREAD_ONCE_INIT;

// The grid configuration values come from the environment parameter table,
// which the start-up fills from ruk.conf and the environment.
void initNaming() {
    rukns_settings s = {};
    s.confDir = genParams_[GP_RUK_CONFDIR].paramValue;
    s.preferredIPMask = genParams_[GP_RUK_PREFERRED_IP_MASK].paramValue;
    rukns_init_(&s);
}

}  // namespace

struct addrinfo *vem_getAddrinfoByName(const char *hostName) {
    pthread_once(&gInitOnce, initNaming);
    return rukns_getAddrinfoByName_(hostName);
}
