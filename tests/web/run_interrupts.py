#!/usr/bin/env python3
"""Control-C and other signals to the node command while the tool is busy
reading a map that takes minutes (64 GiB, sparse, of rows that pass), or
while it waits to write to a full pipe or socket: the run ends at once,
with the native tool's result, its buffered output dropped, and the tool
gone with it, whether it runs in the command's process or, under
`ulimit -v`, in a child. Each signal that ends the native tool ends the
command with the same status; a SIGKILL of the command leaves no tool
behind. Under `ulimit -v` the command gives what the native tool gives,
and the tool's process alone, where its memory cannot be had, one line
that says so.

Usage: run_interrupts.py COMMAND NATIVE-TOOL PACKAGE NODE
"""
import os
import re
import resource
import signal
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from run_cases import full_pipe  # noqa: E402

INTERRUPTED = b"Interrupted\r\n"


def slow_map(folder):
    """W = -1: every row of NUL bytes passes, and the rows never end."""
    with open(os.path.join(folder, "MAIN.MAP"), "wb") as f:
        f.write(b"h\n-1 2147483647\ns\n")
        f.truncate(64 << 30)


def tool_of(process, folder, seconds=20):
    """The process that reads the map once it has it open: the command's
    child, or the command itself."""
    deadline = time.monotonic() + seconds
    map_path = os.path.join(os.path.realpath(folder), "MAIN.MAP")
    while time.monotonic() < deadline and process.poll() is None:
        pids = [process.pid]
        try:
            with open("/proc/%d/task/%d/children" % (process.pid, process.pid)) as f:
                pids += [int(pid) for pid in f.read().split()]
        except OSError:
            pass
        for pid in pids:
            try:
                if any(os.readlink("/proc/%d/fd/%s" % (pid, fd)) == map_path
                       for fd in os.listdir("/proc/%d/fd" % pid)):
                    return pid
            except OSError:
                pass
        time.sleep(0.01)
    return None


def no_core():
    """A SIGQUIT would dump a node process's core."""
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


def ended(pid, orphan, seconds=1.0):
    """Whether process `pid` is gone within `seconds` (or, for an orphan,
    a zombie that is not ours to reap)."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            with open("/proc/%d/stat" % pid) as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
        except OSError:
            return True
        if orphan and state == "Z":
            return True
        if time.monotonic() > deadline:
            return False
        time.sleep(0.02)


def full_socket_pair():
    ours, theirs = socket.socketpair()
    ours.setblocking(False)
    theirs.setblocking(False)
    for chunk in (b"x" * 4096, b"x"):
        try:
            while True:
                theirs.send(chunk)
        except BlockingIOError:
            pass
    theirs.setblocking(True)
    return ours, theirs


def received(ours):
    data = b""
    ours.setblocking(False)
    try:
        while True:
            chunk = ours.recv(1 << 20)
            if not chunk:
                break
            data += chunk
    except BlockingIOError:
        pass
    return data


def run(command, folder, send, stderr_kind, limit=None):
    """Runs the command until the tool reads the map, then `send`s; standard
    output and (unless a socket) standard error go to files; `limit` bytes
    of address space, if given. Gives what each stream got, the exit
    status, and whether the tool outlived it."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        ours = theirs = None
        if stderr_kind == "file":
            stderr = err
        else:
            ours, theirs = full_socket_pair() if stderr_kind == "full socket" else \
                socket.socketpair()
            stderr = theirs.fileno()
        process = subprocess.Popen([command], cwd=folder, stdin=subprocess.DEVNULL, stdout=out,
                                   stderr=stderr, start_new_session=True,
                                   preexec_fn=lambda: (no_core(), limit and limited(limit)()))
        tool = tool_of(process, folder)
        if tool is None:
            process.kill()
            return "the tool never read the map", process.wait()
        send(process)
        try:
            status = process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
            status = "hung"
        # Ended and reaped: no process of it is left, not even a zombie. A
        # tool whose command was killed is reaped by whoever adopted it.
        left = tool != process.pid and not ended(tool, orphan=status == -signal.SIGKILL)
        out.seek(0)
        err.seek(0)
        got = err.read() if ours is None else received(ours)
        if stderr_kind == "full socket":
            got = got.replace(b"x", b"")
        return out.read(), got, status, left


# The signals that end the native tool (all but those the system raises for
# a program's own faults), to the command alone or to its process group as a
# terminal sends them.
ENDING_SIGNALS = ["SIGHUP", "SIGQUIT", "SIGUSR1", "SIGUSR2", "SIGALRM", "SIGTERM", "SIGSTKFLT",
                  "SIGVTALRM", "SIGPROF", "SIGIO", "SIGPWR", "SIGSYS", "SIGXCPU"]
GROUP_SIGNALS = ["SIGQUIT", "SIGUSR1", "SIGTERM", "SIGHUP"]


def signal_cases(native, folder):
    """[(name, what is sent, expected)], each expectation the native
    tool's own result for the same signal."""
    cases = []
    for group in (False, True):
        for name in GROUP_SIGNALS if group else ENDING_SIGNALS:
            number = getattr(signal, name)
            if group:
                send = lambda p, n=number: os.killpg(p.pid, n)
            else:
                send = lambda p, n=number: p.send_signal(n)
            expected = run(native, folder, send, "file")
            cases.append(("%s_to_the_%s" % (name, "process_group" if group else "command"), send,
                          "file", expected))
    return cases


def limited(size):
    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (size, size))
    return limit


def run_limited(program, folder, size):
    done = subprocess.run(program, cwd=folder, stdin=subprocess.DEVNULL, capture_output=True,
                          preexec_fn=limited(size))
    return done.stdout, done.stderr, done.returncode


def address_space_checks(command, native, package, node):
    """Failures: the command against the native tool under each limit, and
    the tool's process run with WebAssembly's guard pages where they cannot
    be had."""
    failures = []
    example = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")
    for gib in (1, 2, 4, 8):
        expected = run_limited([native], example, gib << 30)
        actual = run_limited([command], example, gib << 30)
        if actual != expected:
            failures.append("ulimit -v of %d GiB:\n  expected %r\n  actual   %r"
                            % (gib, expected, actual))
    line = (rb"telmcksum: the address space is limited to 2048 MiB \(ulimit -v 2097152\), and "
            rb"node needs about [0-9]+ MiB \(ulimit -v [0-9]+\) to run the tool\n")
    # The tool's process run with the guard pages, as where node cannot
    # leave them out; and the tool's node made to end as it does where it
    # cannot reserve its heap.
    with tempfile.NamedTemporaryFile("w", suffix=".js") as abort:
        abort.write("if (process.argv[1].endsWith('command.js')) "
                    "process.kill(process.pid, 'SIGTRAP');\n")
        abort.flush()
        for name, program, environment in [
                ("the tool's process without room for its memory",
                 [node, os.path.join(package, "lib", "command.js")], os.environ),
                ("the tool's node without room for its heap", [command],
                 dict(os.environ, NODE_OPTIONS="--require=" + abort.name))]:
            done = subprocess.run(program, cwd=example, stdin=subprocess.DEVNULL,
                                  capture_output=True, env=environment,
                                  preexec_fn=limited(2 << 30))
            if (done.stdout, re.fullmatch(line, done.stderr) is not None, done.returncode) != \
                    (b"", True, 70):
                failures.append("%s:\n  actual   %r"
                                % (name, (done.stdout, done.stderr, done.returncode)))
    return failures


def map_read_to_its_end(pid, map_path, seconds=20):
    """Whether process `pid` has read its map to the end within `seconds`."""
    size = os.path.getsize(map_path)
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            for fd in os.listdir("/proc/%d/fd" % pid):
                if os.readlink("/proc/%d/fd/%s" % (pid, fd)) == map_path:
                    with open("/proc/%d/fdinfo/%s" % (pid, fd)) as f:
                        if int(f.readline().split()[1]) >= size:
                            return True
        except OSError:
            pass
        time.sleep(0.02)
    return False


def while_the_tool_waits_to_write(command, name, send, expected_status, kind, limit=None):
    """`send` to the command while its tool waits for room in a full pipe
    (`kind` "pipe") or socket ("socket") on standard error, to write the
    message of a map that fails at its end: the command ends at once with
    `expected_status`, its tool is gone, and the message never comes. Gives
    a failure or None."""
    with tempfile.TemporaryDirectory() as folder:
        map_path = os.path.join(os.path.realpath(folder), "MAIN.MAP")
        with open(map_path, "wb") as f:
            f.write(b"h\n-1 2147483647\ns\n")
            f.truncate(64 << 20)
        if kind == "socket":
            ours, theirs = full_socket_pair()
            reader, writer = ours.detach(), theirs.detach()
        else:
            reader, writer = full_pipe()
        # The tool's own write must wait for room, not fail.
        os.set_blocking(writer, True)
        try:
            process = subprocess.Popen([command], cwd=folder, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=writer,
                                       start_new_session=True,
                                       preexec_fn=limited(limit) if limit else None)
            tool = tool_of(process, folder)
            if tool is None or not map_read_to_its_end(tool, map_path):
                process.kill()
                process.wait()
                return "%s: the tool never read the map to its end" % name
            time.sleep(0.3)
            send(process)
            try:
                status = process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                status = "hung"
                process.wait()
            gone = tool == process.pid or ended(tool, orphan=True)
            if not gone:
                os.kill(tool, signal.SIGKILL)
            os.set_blocking(reader, False)
            try:
                while True:
                    os.read(reader, 1 << 16)
            except BlockingIOError:
                pass
            time.sleep(0.3)
            try:
                late = os.read(reader, 1 << 16)
            except BlockingIOError:
                late = b""
            if status != expected_status or not gone or late:
                return "%s: status %r (expected %r), the tool was %s, and wrote %r once there " \
                    "was room" % (name, status, expected_status, "gone" if gone else "left", late)
            return None
        finally:
            os.close(reader)
            os.close(writer)


def tool_alone_once_the_pipe_closes(package, node, folder):
    """The tool's process as the command starts it, watching a pipe: once
    the other end closes, it ends, whatever the system does for it (on
    Linux the command also has the system kill it). Gives a failure or
    None."""
    reader, writer = os.pipe()
    try:
        process = subprocess.Popen([node, os.path.join(package, "lib", "command.js"), str(reader)],
                                   cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, pass_fds=(reader,))
        os.close(reader)
        reader = None
        if tool_of(process, folder) is None:
            process.kill()
            process.wait()
            return "the tool never read the map"
        os.close(writer)
        writer = None
        try:
            process.wait(timeout=1)
            return None
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            return "the tool went on reading"
    finally:
        for end in (reader, writer):
            if end is not None:
                os.close(end)


def main():
    command, native, package, node = (os.path.abspath(a) for a in sys.argv[1:5])
    # (name, what is sent, standard error, expected: stdout, stderr, status,
    # whether the tool's process is left)
    cases = [
        ("control_c_to_the_command", lambda p: p.send_signal(signal.SIGINT), "file",
         (b"", INTERRUPTED, 255, False)),
        ("control_c_to_the_process_group", lambda p: os.killpg(p.pid, signal.SIGINT), "file",
         (b"", INTERRUPTED, 255, False)),
        ("control_c_stderr_a_socket", lambda p: p.send_signal(signal.SIGINT), "socket",
         (b"", INTERRUPTED, 255, False)),
        ("control_c_stderr_a_full_socket", lambda p: p.send_signal(signal.SIGINT), "full socket",
         (b"", b"", 255, False)),
        ("terminated", lambda p: p.send_signal(signal.SIGTERM), "file",
         (b"", b"", -signal.SIGTERM, False)),
        # The tool's process is gone at once and writes nothing more.
        ("killed", lambda p: p.send_signal(signal.SIGKILL), "file",
         (b"", b"", -signal.SIGKILL, False)),
    ]
    failures = address_space_checks(command, native, package, node)
    # Without a limit the tool runs in the command's process; under one, in
    # a child of it.
    for limit in (None, 8 << 30):
        for kind in ("pipe", "socket"):
            for name, send, status in [
                    ("killed", lambda p: p.kill(), -signal.SIGKILL),
                    ("control_c", lambda p: p.send_signal(signal.SIGINT), 255),
                    ("terminated", lambda p: p.send_signal(signal.SIGTERM), -signal.SIGTERM)]:
                waiting = while_the_tool_waits_to_write(
                    command, "%s while the tool waits to write to a full %s%s"
                    % (name, kind, ", under ulimit -v" if limit else ""), send, status, kind,
                    limit)
                if waiting is not None:
                    failures.append(waiting)
    with tempfile.TemporaryDirectory() as folder:
        slow_map(folder)
        alone = tool_alone_once_the_pipe_closes(package, node, folder)
        if alone is not None:
            failures.append("the tool once the command's pipe closes: " + alone)
        cases += signal_cases(native, folder)
        # Under a limit the tool runs in a child of the command: each case
        # once more there, but the signals to the process group.
        limit = 8 << 30
        cases += [(name + "_under_ulimit_v", send, stderr_kind, expected, limit)
                  for name, send, stderr_kind, expected in cases if "group" not in name]
        for name, send, stderr_kind, expected, *limit in cases:
            actual = run(command, folder, send, stderr_kind, *limit)
            if actual != expected:
                failures.append("%s:\n  expected %r\n  actual   %r" % (name, expected, actual))
    for failure in failures:
        print("FAIL " + failure)
    print("%d interruption checks failed" % len(failures) if failures else
          "all interruption checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
