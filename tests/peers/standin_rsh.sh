#!/bin/sh
# The remote shell's stand-in: records how it was called in $STANDIN_LOG (one
# "arg WORD" line per argument, then the signals it was started with ignored),
# then runs the remote command, its last argument, here with sh -c, standard
# input and output passed through. With STANDIN_FAIL set it runs nothing and
# exits 1.
for a; do printf 'arg %s\n' "$a"; done >> "${STANDIN_LOG:-/dev/null}"
sed -n 's/^SigIgn:[[:space:]]*/sigign /p' /proc/$$/status >> "${STANDIN_LOG:-/dev/null}"
[ -n "$STANDIN_FAIL" ] && exit 1
for last; do :; done
exec sh -c "$last"
