// Log classes of the grid layer: a process-wide mask that grid code tests
// before it writes the debug messages of one area, the timing level, and
// the enabling of debug objects in the grid client log's table. These bits
// are the grid layer's own and differ from the batch library's log classes
// of the same names.
#pragma once

#include <cstdint>

#define VEM_LC_TRACE 0x1
#define VEM_LC_COMM 0x2
#define VEM_LC_AUTH 0x4
#define VEM_LC_MEM 0x8
#define VEM_LC_SYS 0x10
#define VEM_LC_PERF 0x20
#define VEM_LC_RSRC 0x40
#define VEM_LC_ALLOC 0x80
#define VEM_LC_CONTAINER 0x100
#define VEM_LC_ACTIVITY 0x100
#define VEM_LC_PXM 0x200
#define VEM_LC_CLIENT 0x400
#define VEM_LC_EVENT 0x800
#define VEM_LC_QUERY 0x1000
#define VEM_LC_RECOVER 0x2000
#define VEM_LC_CONF 0x4000
#define VEM_LC_CIPHER 0x8000

extern uint32_t vemlogclass;
extern int vemtiminglevel;

// Sets vemlogclass from the blank-separated words of list (exact case;
// unknown words are ignored) and returns it; a null list gives 0.
uint32_t vem_setlogclass(const char *list);
// 0 when every word of list is a class word (also for a null or blank
// list), -1 at the first that is not.
int vem_checklogclass(const char *list);
// vemtiminglevel becomes level when positive, else 0; the stored value.
int vem_settiminglevel(int level);
// Enables debug objects from count (class name, object name) pairs; the
// object "all" enables the whole class. -1 when count < 1, pairs is null or
// the table cannot be made; else 0.
int vem_setdebugobject(int count, const char *pairs[][2]);
