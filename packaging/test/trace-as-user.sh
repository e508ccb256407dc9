#!/usr/bin/env bash
# Run by netlab_exec as root beside the test network: traces its destination
# with the installed program as the user nobody, without capabilities, in the
# client namespace with net.ipv4.ping_group_range closed, so that only the
# installed echo helper can send the probes.
#
# The user's whole session (X display, D-Bus session and accessibility buses,
# the program) runs in a PID namespace of its own: when it ends, or the time
# limit strikes, the kernel ends every process left in it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
: "${NETLAB_CLIENT:?run me by netlab_exec}" "${NETLAB_DEST:?}" "${NETLAB_HOPS:?}"

ip netns exec "$NETLAB_CLIENT" sysctl -qw net.ipv4.ping_group_range="1 0"

home=$(mktemp -d /tmp/hopskein-user.XXXXXX)
chmod 755 "$home"
trap 'rm -rf "$home"' EXIT
install -d -o nobody -g nogroup -m 700 "$home/home" "$home/runtime"
install -o nobody -g nogroup -m 644 "$here/trace_window.py" "$home/trace_window.py"

# shellcheck disable=SC2086 # the hops are words
timeout --kill-after=10 180 \
    ip netns exec "$NETLAB_CLIENT" \
    unshare --pid --fork --kill-child --mount-proc \
    setpriv --reuid=nobody --regid=nogroup --clear-groups --inh-caps=-all \
    env -i PATH=/usr/bin:/bin HOME="$home/home" XDG_RUNTIME_DIR="$home/runtime" \
        XDG_CONFIG_HOME="$home/home/.config" LANG=C.UTF-8 \
    dbus-run-session -- /usr/bin/python3 "$home/trace_window.py" "$NETLAB_DEST" $NETLAB_HOPS
