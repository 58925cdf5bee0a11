#!/bin/sh
# Stand-in for a daemon of the virtual cluster: writes the arguments it was
# started with, one a line, to $VQTEST_ARGV_DIR/argv.<pid>, and exits 0.
for a in "$@"; do printf '%s\n' "$a"; done > "$VQTEST_ARGV_DIR/argv.$$"
