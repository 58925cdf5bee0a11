// The application's declaration of its interface level, and the end of the
// library's use in a process.
#pragma once

#include <cstddef>
#include <cstdint>

#include "grid/kernel/vem_handle.h"

// Stores the level in vem_header_version; call before the first operation. 0.
int vem_initialize_int(uint32_t level);

// Releases the security plug-in a logon loaded and the master cache; a later
// logon or open builds them again. 0.
int vem_finalize(void);

// Sends nothing and leaves the error number unchanged; 0.
int vem_resources(vem_handle *h);

// malloc.
void *vem_malloc(size_t size);
