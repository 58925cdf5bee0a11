// Error numbers of the base library and their texts; the line writers used by
// logging.
#pragma once

#include <cstdarg>
#include <cstdio>

// The base library's error number: a failing routine stores one of the
// numbers of the error table here; nothing clears it.
extern int vqerrno;
