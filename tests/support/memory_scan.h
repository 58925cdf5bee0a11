// A look through the whole writable memory of the calling process for a
// byte string, for tests that check that a secret was wiped: the heap (freed
// blocks too), the stacks, the static data and every private mapping.
#pragma once

#include <stddef.h>

namespace vqtest {

// How many times the n bytes at `needle` occur in the process's readable and
// writable mappings (read through /proc/self/mem), not counting the needle
// itself. Give the needle as a string literal: read-only data is not looked
// at, so the test's own text of the secret is never counted. Mappings over
// 1 GiB (a sanitizer's shadow) are skipped. -1 when the memory cannot be
// read.
int memoryCopies(const void *needle, size_t n);

}  // namespace vqtest
