#!/bin/sh
# Stand-in for a site filter (esift, mesift) or egather. Driven by the
# environment the test sets:
#   STUB_ARGS   file that receives the arguments, one per line
#   STUB_BYTES  number of bytes to print: "0123456789\n" repeated, cut
#   STUB_ID     non-empty: print "uid=<id -u> groups=<id -G>" instead
#   STUB_SIGNAL signal to end with after printing
#   STUB_EXIT   exit code (default 0)
if [ -n "$STUB_ARGS" ]; then printf '%s\n' "$0" "$@" > "$STUB_ARGS"; fi
if [ -n "$STUB_ID" ]; then
    printf 'uid=%s groups=%s\n' "$(id -u)" "$(id -G)"
elif [ "${STUB_BYTES:-0}" -gt 0 ]; then
    yes 0123456789 | head -c "$STUB_BYTES"
fi
if [ -n "$STUB_SIGNAL" ]; then kill -s "$STUB_SIGNAL" $$; fi
exit "${STUB_EXIT:-0}"
