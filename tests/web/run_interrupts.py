#!/usr/bin/env python3
"""Control-C and other signals to the node command while the tool is busy
reading a map that takes minutes (64 GiB, sparse, of rows that pass): the
run ends at once, with the native tool's result, its buffered output
dropped, and the tool's process gone with it.

Usage: run_interrupts.py COMMAND
"""
import os
import signal
import socket
import subprocess
import sys
import tempfile
import time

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


def run(command, folder, send, stderr_kind):
    """Runs the command until the tool reads the map, then `send`s; standard
    output and (unless a socket) standard error go to files. Gives what
    each stream got, the exit status, and whether the tool outlived it."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        ours = theirs = None
        if stderr_kind == "file":
            stderr = err
        else:
            ours, theirs = full_socket_pair() if stderr_kind == "full socket" else \
                socket.socketpair()
            stderr = theirs.fileno()
        process = subprocess.Popen([command], cwd=folder, stdin=subprocess.DEVNULL, stdout=out,
                                   stderr=stderr, start_new_session=True)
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
        time.sleep(0.1)
        # Ended and reaped: no process of it is left, not even a zombie.
        left = tool != process.pid and os.path.exists("/proc/%d" % tool)
        out.seek(0)
        err.seek(0)
        got = err.read() if ours is None else received(ours)
        if stderr_kind == "full socket":
            got = got.replace(b"x", b"")
        return out.read(), got, status, left


def main():
    command = os.path.abspath(sys.argv[1])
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
    ]
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        slow_map(folder)
        for name, send, stderr_kind, expected in cases:
            actual = run(command, folder, send, stderr_kind)
            if actual != expected:
                failures.append("%s:\n  expected %r\n  actual   %r" % (name, expected, actual))
    for failure in failures:
        print("FAIL " + failure)
    print("%d interruption checks failed" % len(failures) if failures else
          "all interruption checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
