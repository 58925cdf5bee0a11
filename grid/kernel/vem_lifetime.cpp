#include "grid/kernel/vem_lifetime.h"

#include <cstdlib>

#include "grid/kernel/vem_logon.h"
#include "grid/kernel/vem_xdr.h"
#include "grid/transport/sec_plugin.h"

int vem_initialize_int(uint32_t level) {
    vem_header_version = level;
    return 0;
}

int vem_finalize(void) {
    if (sec_init) {
        sec_finalize();
        sec_init = 0;
    }
    vem_freeMasterCache();
    return 0;
}

int vem_resources(vem_handle *) { return 0; }

void *vem_malloc(size_t size) { return malloc(size); }
