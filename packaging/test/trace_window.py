#!/usr/bin/python3
"""Traces one address with the installed program, as a user would.

Run inside a D-Bus session (dbus-run-session) by trace-as-user.sh, as an
ordinary user in the client namespace of the test network. Starts a virtual
X display, the installed /usr/bin/hopskein on it, types the address and Enter
into its window with xdotool, and reads the window's log through the
accessibility interface (AT-SPI), the way a screen reader does, until the
trace has ended. Then closes the window with Escape.

Usage: trace_window.py ADDRESS HOP...  (the hops that must answer, in order)
Exits 0 when the log holds the expected lines and the program exited with 0.
"""
import os
import re
import subprocess
import sys
import time

PROGRAM = "/usr/bin/hopskein"
TRACE_SECONDS = 60
START_SECONDS = 30


def fail(message):
    print("trace_window: " + message, file=sys.stderr)
    sys.exit(1)


running = None  # the program, once started


def wait_for(what, seconds, probe, shown=lambda: ""):
    """Calls probe every 0.1 s until it gives a true value, or fails; fails at
    once when the program has ended meanwhile."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if running is not None and running.poll() is not None:
            fail("%s ended with %d while waiting for %s" % (PROGRAM, running.returncode, what))
        value = probe()
        if value:
            return value
        time.sleep(0.1)
    fail("gave up waiting for " + what + shown())


def privileges(pid):
    """The user id and the effective capabilities of process pid."""
    fields = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            key, _, value = line.partition(":")
            fields[key] = value.split()
    return int(fields["Uid"][1]), int(fields["CapEff"][0], 16)


def start_display():
    """Xvfb on the first free display number; (process, display)."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-screen", "0", "1024x768x24"],
        pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        number = f.readline().strip()
    if not number:
        xvfb.kill()
        fail("Xvfb did not start")
    return xvfb, ":" + number


def find(node, predicate, depth=0):
    """The first accessible object under node (node included) that fits."""
    if node is None or depth > 12:
        return None
    try:
        if predicate(node):
            return node
        children = [node.getChildAtIndex(i) for i in range(node.childCount)]
    except Exception:
        return None
    for child in children:
        found = find(child, predicate, depth + 1)
        if found is not None:
            return found
    return None


def named(name, role=None):
    return lambda a: a.name == name and (role is None or a.getRoleName() == role)


def log_lines(log):
    try:
        return [log.getChildAtIndex(i).name for i in range(log.childCount)]
    except Exception:
        return []


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True, timeout=20)


def check_lines(lines, address, hops):
    """What the log must hold: the start line, one reply from each hop in
    order, and the end line. An empty string, or what is missing."""
    expected = [re.compile(r"Pinging .*%s.* with 32 bytes of data:$" % re.escape(address))]
    expected += [re.compile(r"Reply from %s: bytes=\d+ time=\d+ms TTL=\d+ Avg time=\d+ms$"
                            % re.escape(h)) for h in hops]
    expected.append(re.compile(r"Traceroute complete: Destination is %d hops away$" % len(hops)))
    if len(lines) != len(expected):
        return "%d lines where %d were expected" % (len(lines), len(expected))
    for line, pattern in zip(lines, expected):
        if not pattern.match(line):
            return "the line %r does not read as %r" % (line, pattern.pattern)
    return ""


def trace(address, hops):
    global running
    import pyatspi  # here, so that the session bus is already there

    desktop = pyatspi.Registry.getDesktop(0)
    app = wait_for("the window's accessible interface", START_SECONDS,
                   lambda: find(desktop, lambda a: a.getRoleName() == "application"
                                and a.name == "hopskein"))
    field = wait_for("the address field", START_SECONDS, lambda: find(app, named("Address", "text")))
    log = wait_for("the trace log", START_SECONDS, lambda: find(app, named("Trace log", "list")))

    window = subprocess.run(["xdotool", "search", "--sync", "--name", "^Hopskein$"], check=True,
                            capture_output=True, text=True, timeout=START_SECONDS).stdout.split()[0]
    xdotool("windowfocus", "--sync", window)
    field.queryComponent().grabFocus()
    xdotool("type", "--delay", "20", address)
    xdotool("key", "Return")

    ended = re.compile(r"Traceroute complete|Stopped Due to|failed|invalid")
    wait_for("the end of the trace", TRACE_SECONDS,
             lambda: any(ended.search(l) for l in log_lines(log)),
             lambda: "; the log shows %r" % log_lines(log))
    time.sleep(0.5)  # nothing may follow the last line
    lines = log_lines(log)
    for line in lines:
        print("  log: " + line)
    problem = check_lines(lines, address, hops)
    if problem:
        fail(problem)
    xdotool("key", "Escape")
    running = None  # from here on it is to end


def main():
    if len(sys.argv) < 3:
        fail("usage: trace_window.py ADDRESS HOP...")
    address, hops = sys.argv[1], sys.argv[2:]
    uid, caps = privileges(os.getpid())
    if uid == 0 or caps != 0:
        fail("must run as an ordinary user without capabilities (uid %d, CapEff %x)" % (uid, caps))
    with open("/proc/sys/net/ipv4/ping_group_range") as f:
        if f.read().split() != ["1", "0"]:
            fail("net.ipv4.ping_group_range must be closed")

    global running
    xvfb, display = start_display()
    program = None
    try:
        # The accessibility bus first, so that the program finds it at start.
        subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path",
                        "/org/a11y/bus", "--method", "org.a11y.Bus.GetAddress"],
                       check=True, stdout=subprocess.DEVNULL, timeout=START_SECONDS)
        os.environ["DISPLAY"] = display  # for xdotool too
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        program = running = subprocess.Popen([PROGRAM], env=env)
        time.sleep(0.2)
        uid, caps = privileges(program.pid)
        print("trace_window: %s runs as uid %d with CapEff %x" % (PROGRAM, uid, caps))
        trace(address, hops)
        try:
            code = program.wait(timeout=20)
        except subprocess.TimeoutExpired:
            fail("the window did not close on Escape")
        if code != 0:
            fail("%s exited with %d" % (PROGRAM, code))
        print("trace_window: traced %s through %d hops; %s exited with 0"
              % (address, len(hops), PROGRAM))
    finally:
        for p in (program, xvfb):
            if p is not None and p.poll() is None:
                p.kill()
                p.wait()


if __name__ == "__main__":
    main()
