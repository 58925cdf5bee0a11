// The system configuration directory: where the sudoers files and the
// fall-back environment files live. Fixed at build time (default /etc); the
// tests point it at a directory of their own.
#pragma once

extern const char *vqSysConfDir_;
