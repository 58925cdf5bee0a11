#!/bin/sh
# Stand-in for the execution wrapper: writes what it was started with to
# $STUB_OUT.info and its standard input to $STUB_OUT.data.
{
    printf 'args=%s\n' "$*"
    printf 'uid=%s groups=%s\n' "$(id -u)" "$(id -G)"
    printf 'ldpath=%s preload=%s\n' "${LD_LIBRARY_PATH-unset}" "${LD_PRELOAD-unset}"
    if [ -e /proc/$$/fd/${STUB_FD:-50} ]; then echo "fd=open"; else echo "fd=closed"; fi
    printf 'pgid=%s pid=%s\n' "$(cut -d' ' -f5 /proc/$$/stat)" "$$"
    grep '^SigIgn' /proc/$$/status
} > "$STUB_OUT.info"
cat > "$STUB_OUT.data"
