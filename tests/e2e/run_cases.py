#!/usr/bin/env python3
"""Runs the built tool in temporary directories and compares standard output
bytes, standard error bytes and the return code with what each case expects.

Usage: run_cases.py TOOL
"""
import ctypes
import fcntl
import glob
import os
import pty
import resource
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import tty

BANNER = (b"Corvanth Telm Series MAIN.MAP Checksum Generator v1.1\r\n"
          b"Copyright (c) the telmcksum authors.\r\n"
          b"Free to use, copy and change; no warranty.\r\n"
          b"\r\n")

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
EXAMPLE_MAP = os.path.join(SOURCE, "examples", "MAIN.MAP")
with open(EXAMPLE_MAP, "rb") as example_file:
    EXAMPLE_LINES = example_file.read().split(b"\r\n")[:-1]


def join(lines, end=b"\r\n"):
    return b"".join(line + end for line in lines)


def example(end=b"\r\n", **replaced):
    """The example map, with lines replaced by number: example(l6=b"12")."""
    lines = list(EXAMPLE_LINES)
    for key, text in replaced.items():
        lines[int(key[1:]) - 1] = text
    return join(lines, end)


def no_layers():
    return b"0\n" * 10


def checksum(value):
    return BANNER + b"Checksum:  %d\r\n" % value


def message(text):
    return text.encode() + b"\r\n"


EXAMPLE = example()
CANT_FIND = message("Can't find MAIN.MAP file!")
DIMENSION_ERROR = message("Map dimension error!")


def every_code_map():
    """Terrain rows of every letter in both cases; hexside rows of codes
    1-255; the checksum worked out by hand from the weights and values."""
    weights = {ord(c): w for c, w in zip(" wfostdr", range(1, 9))}
    codes = bytes(c for c in range(1, 256) if c not in (10, 13, 26))
    width = len(codes)
    letters = (b" abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ" * 5)[:width]
    terrain = [letters, letters[::-1]]
    hexside = [codes, codes[::-1]]
    signed = [c - 256 if c >= 128 else c for c in codes]
    total = width + 2 + sum(weights.get(c, 0) for row in terrain for c in row)
    lines = [b"every code", b"%d 2" % width, b"notes"] + terrain + [b"." * width] * 2
    for layer in range(10):
        present = layer in (0, 3, 9)
        lines.append(b"1" if present else b"0")
        if present:
            lines += hexside
            total += 2 * sum(v - 32 for v in signed)
    return join(lines), total


EVERY_CODE_MAP, EVERY_CODE_SUM = every_code_map()

# (name, files in the directory, arguments, stdout, stderr, return code).
# A file's content of None makes a directory; a ("->", target) pair a link.
CASES = [
    ("example", {"MAIN.MAP": EXAMPLE}, [], checksum(364), b"", 108),
    ("example_lf", {"MAIN.MAP": example(b"\n")}, [], checksum(364), b"", 108),
    ("example_mark_then_junk", {"MAIN.MAP": EXAMPLE + b"\x1a\xff\xfe"}, [], checksum(364), b"",
     108),
    ("example_blank_lines", {"MAIN.MAP": example(l2=b"\r\n\r\n3 2", l11=b"\r\n 0")}, [],
     checksum(364), b"", 108),
    ("example_more_after", {"MAIN.MAP": EXAMPLE + b"1\r\nrubbish\r\n"}, [], checksum(364), b"",
     108),
    ("example_skipped_on_dimension_line",
     {"MAIN.MAP": join(EXAMPLE_LINES[:1] + [b"3 2 Notes"] + EXAMPLE_LINES[3:])}, [],
     checksum(364), b"", 108),
    ("arguments_ignored", {"MAIN.MAP": EXAMPLE}, ["-h", "--version", "other.map", ""],
     checksum(364), b"", 108),
    ("lower_case_name", {"main.map": EXAMPLE}, [], checksum(364), b"", 108),
    ("mixed_case_name", {"Main.Map": EXAMPLE}, [], checksum(364), b"", 108),
    ("exact_lower_case_wins", {"main.map": EXAMPLE, "MAIN.MAP": b"", "Main.map": b""}, [],
     checksum(364), b"", 108),
    ("upper_case_beats_others", {"MAIN.MAP": EXAMPLE, "Main.Map": b"", "mAIN.MAP": b""}, [],
     checksum(364), b"", 108),
    ("first_in_byte_order", {"Main.Map": EXAMPLE, "mAIN.MAP": b""}, [], checksum(364), b"", 108),
    ("link_to_file", {"real.map": EXAMPLE, "MAIN.MAP": ("->", "real.map")}, [], checksum(364),
     b"", 108),
    ("missing_map", {}, [], BANNER, CANT_FIND, 255),
    ("other_name_only", {"MAIN.MAP.bak": EXAMPLE, "MAINMAP": EXAMPLE}, [], BANNER, CANT_FIND,
     255),
    ("directory_named_map", {"MAIN.MAP": None}, [], BANNER, CANT_FIND, 255),
    ("directory_beside_file", {"main.map": None, "MAIN.MAP": EXAMPLE}, [], checksum(364), b"",
     108),
    ("link_to_directory", {"sub": None, "MAIN.MAP": ("->", "sub")}, [], BANNER, CANT_FIND, 255),
    ("dangling_link", {"MAIN.MAP": ("->", "nowhere")}, [], BANNER, CANT_FIND, 255),
    ("empty_map", {"MAIN.MAP": b""}, [], BANNER, message("EOF error!"), 255),
    ("mark_first", {"MAIN.MAP": b"\x1a" + EXAMPLE}, [], BANNER, message("EOF error!"), 255),
    ("ends_early", {"MAIN.MAP": join(EXAMPLE_LINES[:7])}, [], BANNER, message("EOF error!"), 255),
    ("hex_terrain_error", {"MAIN.MAP": example(l4=b"wf")}, [], BANNER,
     message("Hex terrain map error!"), 255),
    ("elevation_error", {"MAIN.MAP": example(l6=b"12")}, [], BANNER,
     message("Elevation map error!"), 255),
    ("hexside_error", {"MAIN.MAP": example(l14=b"x=x=")}, [], BANNER,
     message("Hexside terrain map error!"), 255),
    ("flag_error", {"MAIN.MAP": example(l11=b"2")}, [], BANNER,
     message("Hexside terrain flag error!"), 255),
    ("row_with_cr_cr_lf", {"MAIN.MAP": example(l4=b"wfo\r")}, [], BANNER,
     message("Hex terrain map error!"), 255),
    ("row_of_255_characters", {"MAIN.MAP": b"h\n255 1\ns\n" + b"w" * 255 + b"\n"}, [], BANNER,
     message("Hex terrain map error!"), 255),
    ("row_of_254_characters",
     {"MAIN.MAP": b"h\n254 1\ns\n" + b"w" * 254 + b"\n" + b"e" * 254 + b"\n" + no_layers()}, [],
     checksum(254 + 1 + 2 * 254), b"", (254 + 1 + 2 * 254) % 256),
    # W = -1: rows that start with their NUL pass and add nothing, in
    # every block.
    ("width_minus_one_rows", {"MAIN.MAP": b"h\n-1 1\ns\n\0\n\0e\n" + b"1\n\0\n" * 10}, [],
     checksum(0), b"", 0),
    ("negative_checksum",
     {"MAIN.MAP": b"h\n3 1\ns\nXXX\nXXX\n1\n\t\t\t\n" + b"0\n" * 9}, [], checksum(4 - 69), b"",
     (4 - 69) % 256),
    ("checksum_255", {"MAIN.MAP": b"h\n255 0\ns\n" + no_layers()}, [], checksum(255), b"", 255),
    ("checksum_256", {"MAIN.MAP": b"h\n256 0\ns\n" + no_layers()}, [], checksum(256), b"", 0),
    ("checksum_1234", {"MAIN.MAP": b"h\n1234 0\ns\n" + no_layers()}, [], checksum(1234), b"", 210),
    ("sum_of_minus_one", {"MAIN.MAP": b"h\n2147483647 -2147483648\ns\n" + no_layers()}, [],
     BANNER, b"", 255),
    ("wrap_around", {"MAIN.MAP": b"h\n-1 -2147483648\ns\n" + no_layers()}, [],
     checksum(2147483647), b"", 255),
    ("largest_negative", {"MAIN.MAP": b"h\n-2147483648 0\ns\n" + no_layers()}, [],
     checksum(-2147483648), b"", 0),
    # Every terrain letter in both cases, and every hexside code a row can
    # hold (not NUL, LF, CR or the end-of-file mark), signed bytes included.
    ("every_code", {"MAIN.MAP": EVERY_CODE_MAP}, [], checksum(EVERY_CODE_SUM), b"",
     EVERY_CODE_SUM % 256),
    # Files that are not maps, and lines without the numbers they need.
    ("text_not_a_map", {"MAIN.MAP": b"Name:\tcat\nUmask:\t0022\nState:\tR (running)\n"}, [],
     BANNER, DIMENSION_ERROR, 255),
    ("letters_not_a_map", {"MAIN.MAP": b"A" * 1000000}, [], BANNER, DIMENSION_ERROR, 255),
    ("high_bytes_not_a_map", {"MAIN.MAP": b"\xff" * 1000000}, [], BANNER, DIMENSION_ERROR, 255),
    ("nul_bytes_not_a_map", {"MAIN.MAP": b"\0" * 1000000}, [], BANNER, DIMENSION_ERROR, 255),
    ("link_to_proc_status", {"MAIN.MAP": ("->", "/proc/self/status")}, [], BANNER,
     DIMENSION_ERROR, 255),
    ("row_count_missing", {"MAIN.MAP": b"h\n3 x\ns\n" + no_layers()}, [], BANNER,
     DIMENSION_ERROR, 255),
    ("flag_without_number", {"MAIN.MAP": example(l11=b"x")}, [], BANNER,
     message("Hexside terrain flag error!"), 255),
    ("flags_written_plus_1_and_01", {"MAIN.MAP": example(l8=b"+1", l12=b"01 present")}, [],
     checksum(364), b"", 108),
]


def populate(directory, files):
    for name, content in files.items():
        path = os.path.join(directory, name)
        if content is None:
            os.mkdir(path)
        elif isinstance(content, tuple):
            os.symlink(content[1], path)
        else:
            with open(path, "wb") as f:
                f.write(content)
            check_edits(path)


def check_edits(path):
    """Where TELMCKSUM_FIX_EDITS_CHECK names the checker, that --fix's
    edits of the map at `path` make its copy exactly."""
    checker = os.environ.get("TELMCKSUM_FIX_EDITS_CHECK")
    if checker:
        subprocess.run([checker, path], check=True)


def read_file(path):
    """The bytes of a file, or None when there is none."""
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def in_folder(files, run):
    """`run` on a temporary folder that holds `files`."""
    with tempfile.TemporaryDirectory() as directory:
        populate(directory, files)
        return run(directory)


class BatchSuite:
    """Case folders C01, C02, ... under one root, each with its files, and
    one batch file that runs them all, for the suites that run the cases in
    one start of an emulator. A suite says how one case is run
    (case_lines)."""

    def __init__(self, root):
        self.root = root
        self.batch = ["@echo off"]
        self.runs = []  # (name, folder, outputs, expected)

    def add(self, name, files, command, outputs, expected):
        folder = "C%02d" % (len(self.runs) + 1)
        path = os.path.join(self.root, folder)
        os.mkdir(path)
        populate(path, files)
        self.batch += self.case_lines(folder, command)
        self.runs.append((name, folder, outputs, expected))

    def write_batch(self):
        with open(os.path.join(self.root, "SUITE.BAT"), "wb") as f:
            f.write("\r\n".join(self.batch + [""]).encode())


def run_redirected(tool, directory, arguments):
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        rc = subprocess.run([tool] + arguments, cwd=directory, stdin=subprocess.DEVNULL,
                            stdout=out, stderr=err).returncode
        out.seek(0)
        err.seek(0)
        return out.read(), err.read(), rc


def run_to_one_file(tool, directory):
    with tempfile.TemporaryFile() as both:
        rc = subprocess.run([tool], cwd=directory, stdin=subprocess.DEVNULL, stdout=both,
                            stderr=both).returncode
        both.seek(0)
        return both.read(), rc


def run_on_terminal(tool, directory):
    """Both streams on one pseudo-terminal, read as the bytes arrive."""
    master, slave = pty.openpty()
    # Raw mode: the terminal passes the bytes as they are written.
    tty.setraw(slave)
    process = subprocess.Popen([tool], cwd=directory, stdin=subprocess.DEVNULL, stdout=slave,
                               stderr=slave)
    os.close(slave)
    seen = b""
    while True:
        ready, _, _ = select.select([master], [], [], 10)
        if not ready:
            break
        try:
            chunk = os.read(master, 4096)
        except OSError:
            break
        if not chunk:
            break
        seen += chunk
    os.close(master)
    return seen, process.wait(timeout=10)


def run_with_stdout(tool, directory, stdout, preexec=None):
    with tempfile.TemporaryFile() as err:
        rc = subprocess.run([tool], cwd=directory, stdin=subprocess.DEVNULL, stdout=stdout,
                            stderr=err, preexec_fn=preexec).returncode
        err.seek(0)
        return err.read(), rc


def run_into_closed_pipe(tool, directory):
    reader, writer = os.pipe()
    os.close(reader)
    try:
        return run_with_stdout(tool, directory, writer)
    finally:
        os.close(writer)


def full_pipe():
    """A pipe whose buffer is full, its write end non-blocking."""
    reader, writer = os.pipe()
    os.set_blocking(writer, False)
    for chunk in (b"x" * 4096, b"x"):
        try:
            while True:
                os.write(writer, chunk)
        except BlockingIOError:
            pass
    return reader, writer


def family(pid):
    """The process and its descendants: a tool that runs as a child of a
    launcher (the node command) does its waiting there."""
    pids = [pid]
    for parent in pids:
        for task in glob.glob("/proc/%d/task/*/children" % parent):
            try:
                with open(task) as f:
                    pids += [int(child) for child in f.read().split()]
            except OSError:
                pass
    return pids


def wait_in_kernel(process, words, seconds=30):
    """Waits until the process, or a process it started, sleeps in a kernel
    function named by one of `words`; False when none does within
    `seconds`."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and process.poll() is None:
        for pid in family(process.pid):
            try:
                with open("/proc/%d/wchan" % pid) as f:
                    if any(word in f.read() for word in words):
                        return True
            except OSError:
                pass
        time.sleep(0.01)
    return False


def drain(reader):
    os.set_blocking(reader, True)
    data = b""
    while True:
        chunk = os.read(reader, 65536)
        if not chunk:
            return data
        data += chunk


def run_interrupted(tool, directory, stderr_to_pipe=False, waiting=None):
    """Standard output is a pipe that is already full and nobody reads, so
    the tool waits in its exit flush until Control-C comes; with
    `stderr_to_pipe`, standard error is the same full pipe (2>&1).
    `waiting(process, err)` returns once the tool waits on the pipe; by
    default, once it sleeps in a pipe write."""
    reader, writer = full_pipe()
    os.set_blocking(writer, True)
    with tempfile.TemporaryFile() as err:
        process = subprocess.Popen([tool], cwd=directory, stdin=subprocess.DEVNULL,
                                   stdout=writer, stderr=writer if stderr_to_pipe else err)
        os.close(writer)
        if waiting is None:
            # A write, not any pipe wait: a launcher's child may read a
            # pipe of its own while it starts.
            wait_in_kernel(process, ("pipe_write",))
        else:
            waiting(process, err)
        process.send_signal(signal.SIGINT)
        try:
            rc = process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            rc = "hung after Control-C"
        os.close(reader)
        err.seek(0)
        return err.read(), rc


def run_with_file_limit(tool, directory):
    """A file-size limit of 0 on both output files (ulimit -f 0)."""
    def limit():
        resource.setrlimit(resource.RLIMIT_FSIZE, (0, 0))
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        rc = subprocess.run([tool], cwd=directory, stdin=subprocess.DEVNULL, stdout=out,
                            stderr=err, preexec_fn=limit).returncode
        return out.tell() + err.tell(), rc


def run_into_nonblocking_full_pipe(tool, directory):
    """Standard output is a non-blocking pipe that is full when the tool
    writes; the reader drains it once the tool waits."""
    reader, writer = full_pipe()
    filled = bytes_in_pipe(reader)
    with tempfile.TemporaryFile() as err:
        process = subprocess.Popen([tool], cwd=directory, stdin=subprocess.DEVNULL,
                                   stdout=writer, stderr=err)
        os.close(writer)
        wait_in_kernel(process, ("poll", "select"), seconds=3)
        data = drain(reader)
        os.close(reader)
        return data[filled:], process.wait(timeout=10)


def bytes_in_pipe(reader):
    """How many bytes a pipe holds, counted without taking them."""
    return struct.unpack("i", fcntl.ioctl(reader, termios.FIONREAD, b"\0\0\0\0"))[0]


NOBODY = 65534


def run_unprivileged(program, directory, arguments=()):
    """Runs `program` as nobody when the tests run as root, so that file
    modes count, from a copy that nobody can run; as the user otherwise."""
    if os.geteuid() != 0:
        return run_redirected(program, directory, list(arguments))
    with tempfile.TemporaryDirectory() as bin_dir:
        os.chmod(bin_dir, 0o755)
        copy = os.path.join(bin_dir, os.path.basename(program))
        shutil.copy(program, copy)
        os.chmod(copy, 0o755)
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            rc = subprocess.run([copy] + list(arguments), cwd=directory,
                                stdin=subprocess.DEVNULL, stdout=out, stderr=err, user=NOBODY,
                                group=NOBODY, extra_groups=[]).returncode
            out.seek(0)
            err.seek(0)
            return out.read(), err.read(), rc


class OpenWatch:
    """The names opened in a folder while the watch lasts (Linux inotify);
    None where inotify is not to be had."""
    IN_OPEN = 0x20

    def __init__(self, folder):
        self.fd = -1
        try:
            libc = ctypes.CDLL(None, use_errno=True)
            self.fd = libc.inotify_init1(os.O_NONBLOCK)
            if self.fd >= 0 and libc.inotify_add_watch(self.fd, folder.encode(),
                                                       self.IN_OPEN) < 0:
                os.close(self.fd)
                self.fd = -1
        except (AttributeError, OSError):
            self.fd = -1

    def opened(self):
        if self.fd < 0:
            return None
        try:
            data = os.read(self.fd, 65536)
        except BlockingIOError:
            data = b""
        os.close(self.fd)
        names, offset = set(), 0
        while offset < len(data):
            _, _, _, length = struct.unpack_from("iIII", data, offset)
            name = data[offset + 16:offset + 16 + length].rstrip(b"\0")
            if name:
                names.add(name.decode())
            offset += 16 + length
        return names


def report(failures, failed, passed):
    """Prints each failure and the total (`failed` takes their count); the
    exit status of a test script."""
    for failure in failures:
        print("FAIL " + failure)
    print(failed % len(failures) if failures else passed)
    return 1 if failures else 0


def readme_block(marker):
    """The fenced code block of the README that holds the line `marker`."""
    with open(os.path.join(SOURCE, "README.md")) as f:
        blocks = f.read().split("```")[1::2]
    for block in blocks:
        language, _, body = block.partition("\n")
        if marker in body.splitlines():
            return body
    raise LookupError("no block with %r in README.md" % marker)


def recipe(name, marker):
    """A recipe that ships as a file, scripts/NAME, checked against its copy
    in the README (which shows it with LF line ends): the file's bytes."""
    with open(os.path.join(SOURCE, "scripts", name), "rb") as f:
        shipped = f.read()
    if shipped.replace(b"\r\n", b"\n").decode() != readme_block(marker):
        raise AssertionError("README.md's copy of scripts/%s differs from the file" % name)
    return shipped


def run_check_maps(tool):
    """The check-maps script as it ships, over a passing map, a failing one,
    a checksum of 255 and a sum of exactly -1."""
    script = recipe("check-maps",
                    "# check-maps FOLDER...: PASS and the checksum, or FAIL and why, for each").decode()
    folders = {"coast": EXAMPLE, "river": example(l6=b"12"),
               "valley": b"h\n255 0\ns\n" + no_layers(),
               "void": b"h\n2147483647 -2147483648\ns\n" + no_layers()}
    with tempfile.TemporaryDirectory() as root:
        bin_dir = os.path.join(root, "bin")
        os.mkdir(bin_dir)
        os.symlink(os.path.abspath(tool), os.path.join(bin_dir, "telmcksum"))
        with open(os.path.join(bin_dir, "check-maps"), "w") as f:
            f.write(script)
        for name, content in folders.items():
            populate(root, {name: None})
            populate(os.path.join(root, name), {"MAIN.MAP": content})
        environment = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ["PATH"])
        result = subprocess.run(["sh", os.path.join(bin_dir, "check-maps"), "coast/", "river/",
                                 "valley/", "void/", "missing/"], cwd=root, env=environment,
                                capture_output=True)
        lines = result.stdout.decode().splitlines()
        return lines[:4], lines[4].split(":")[0], result.returncode


def name_lookup_checks(tool, check):
    """Finding the map as an unprivileged user: a folder that can be entered
    but not listed, an unreadable match beside a readable one, and FIFOs
    that must not be opened."""
    cases = [
        ("unlistable_folder", {"MAIN.MAP": EXAMPLE}, 0o111, {}, (checksum(364), b"", 108)),
        ("unlistable_folder_lower_case", {"main.map": EXAMPLE}, 0o111, {},
         (checksum(364), b"", 108)),
        ("unreadable_upper_case_beside_readable", {"MAIN.MAP": b"secret", "Main.map": EXAMPLE},
         0o755, {"MAIN.MAP": 0o000}, (checksum(364), b"", 108)),
        ("unreadable_only_match", {"MAIN.MAP": EXAMPLE}, 0o755, {"MAIN.MAP": 0o000},
         (BANNER, CANT_FIND, 255)),
        ("fifo_named_map", {"main.map": "fifo"}, 0o755, {}, (BANNER, CANT_FIND, 255)),
        ("fifo_beside_file", {"main.map": "fifo", "MAIN.MAP": EXAMPLE}, 0o755, {},
         (checksum(364), b"", 108)),
    ]
    for name, files, folder_mode, file_modes, expected in cases:
        with tempfile.TemporaryDirectory() as directory:
            fifos = [n for n, content in files.items() if content == "fifo"]
            populate(directory, {n: c for n, c in files.items() if c != "fifo"})
            for fifo in fifos:
                os.mkfifo(os.path.join(directory, fifo))
            for file_name, mode in file_modes.items():
                os.chmod(os.path.join(directory, file_name), mode)
            watch = OpenWatch(directory)
            os.chmod(directory, folder_mode)
            try:
                check(name, run_unprivileged(tool, directory), expected)
            finally:
                os.chmod(directory, 0o755)
            opened = watch.opened()
            if opened is not None:
                check(name + "_fifo_never_opened", sorted(opened & set(fifos)), [])


def main():
    tool = os.path.abspath(sys.argv[1])
    failures = []

    def check(name, actual, expected):
        if actual != expected:
            failures.append("%s:\n  expected %r\n  actual   %r" % (name, expected, actual))

    for name, files, arguments, stdout, stderr, rc in CASES:
        with tempfile.TemporaryDirectory() as directory:
            populate(directory, files)
            check(name, run_redirected(tool, directory, arguments), (stdout, stderr, rc))

    with tempfile.TemporaryDirectory() as directory:
        check("both_streams_to_one_file_message_first", run_to_one_file(tool, directory),
              (CANT_FIND + BANNER, 255))
        check("terminal_banner_before_message", run_on_terminal(tool, directory),
              (BANNER + CANT_FIND, 255))
        check("interrupted", run_interrupted(tool, directory),
              (CANT_FIND + b"Interrupted\r\n", 255))
        populate(directory, {"MAIN.MAP": EXAMPLE})
        check("interrupted_with_stderr_on_the_full_pipe",
              run_interrupted(tool, directory, stderr_to_pipe=True), (b"", 255))
        check("file_size_limit", run_with_file_limit(tool, directory), (0, 108))
        check("nonblocking_full_stdout", run_into_nonblocking_full_pipe(tool, directory),
              (checksum(364), 108))
        check("terminal_example", run_on_terminal(tool, directory), (checksum(364), 108))
        check("closed_stdout", run_with_stdout(tool, directory, None, lambda: os.close(1)),
              (b"", 108))
        with open("/dev/full", "wb") as full:
            check("full_disk", run_with_stdout(tool, directory, full), (b"", 108))
        check("closed_pipe", run_into_closed_pipe(tool, directory), (b"", 108))
        with open(os.path.join(directory, "MAIN.MAP"), "wb") as f:
            f.write(example(l6=b"12"))
        check("closed_stdout_failure", run_with_stdout(tool, directory, None,
                                                      lambda: os.close(1)),
              (message("Elevation map error!"), 255))
        with open(os.path.join(directory, "MAIN.MAP"), "rb") as f:
            check("map_left_unchanged", f.read(), example(l6=b"12"))

    name_lookup_checks(tool, check)
    # Past 4 GiB (sparse, the example map first): a 32-bit build without
    # 64-bit file offsets can open no such file, nor list a folder whose
    # entries have large offsets, as the letter-case lookup must.
    for name in ("MAIN.MAP", "Main.Map"):
        with tempfile.TemporaryDirectory() as directory:
            with open(os.path.join(directory, name), "wb") as f:
                f.write(EXAMPLE)
                f.truncate(2**32 + 4096)
            check("map_over_4_gib_" + name, run_redirected(tool, directory, []),
                  (checksum(364), b"", 108))
    check("readme_check_maps", run_check_maps(tool),
          (["PASS coast/: checksum 364 (return code 108)", "FAIL river/: Elevation map error!",
            "PASS valley/: checksum 255 (return code 255)",
            "FAIL void/: the sum is exactly -1, a failure without a message"],
           "FAIL missing/", 1))

    return report(failures, "%d end-to-end checks failed", "all end-to-end checks passed")


if __name__ == "__main__":
    sys.exit(main())
