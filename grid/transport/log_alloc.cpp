#include "grid/transport/log_alloc.h"

#include <cstdlib>
#include <syslog.h>

#include "grid/transport/grid_log.h"

void *log_calloc(int count, int size, const char *who) {
    void *p = count > 0 && size > 0 ? calloc(static_cast<size_t>(count), static_cast<size_t>(size)) : nullptr;
    if (p == nullptr) vem_syslog(LOG_ERR, "%s:calloc() failed for count %d size %d", who, count, size);
    return p;
}

void *log_malloc(int size, const char *who) {
    void *p = size >= 0 ? malloc(static_cast<size_t>(size)) : nullptr;
    if (p == nullptr) vem_syslog(LOG_ERR, "%s:malloc() failed for size %d", who, size);
    return p;
}

void *log_realloc(void *block, int size, const char *who) {
    void *p = size >= 0 ? realloc(block, static_cast<size_t>(size)) : nullptr;
    if (p == nullptr) vem_syslog(LOG_ERR, "%s:realloc() failed for size %d", who, size);
    return p;
}
