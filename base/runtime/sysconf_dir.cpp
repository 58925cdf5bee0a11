#include "base/runtime/sysconf_dir.h"

#ifndef VQ_SYSCONFDIR
#define VQ_SYSCONFDIR "/etc"
#endif

const char *vqSysConfDir_ = VQ_SYSCONFDIR;
