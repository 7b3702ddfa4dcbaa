#!/usr/bin/env python3
"""Runs the built tool in temporary directories and compares standard output
bytes, standard error bytes and the return code with what each case expects.

Usage: run_cases.py TOOL
"""
import os
import pty
import select
import signal
import subprocess
import sys
import tempfile
import time
import tty

BANNER = (b"Corvanth Telm Series MAIN.MAP Checksum Generator v1.1\r\n"
          b"Copyright (c) the telmcksum authors.\r\n"
          b"Free to use, copy and change; no warranty.\r\n"
          b"\r\n")

EXAMPLE_LINES = [b"Example map", b"3 2", b"Notes", b"wfo", b"W t", b"123", b"456",
                 b"1", b"1 2", b"AB!", b"0", b"1", b"+-+", b"x=x"] + [b"0"] * 7


def join(lines, end=b"\r\n"):
    return b"".join(line + end for line in lines)


def example(end=b"\r\n", **replaced):
    """The worked example, with lines replaced by number: example(l6=b"12")."""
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


def run_interrupted(tool, directory):
    """Standard output is a pipe that is already full, so the tool waits in
    its exit flush until Control-C comes."""
    reader, writer = os.pipe()
    os.set_blocking(writer, False)
    try:
        while True:
            os.write(writer, b"x" * 4096)
    except BlockingIOError:
        pass
    os.set_blocking(writer, True)
    with tempfile.TemporaryFile() as err:
        process = subprocess.Popen([tool], cwd=directory, stdin=subprocess.DEVNULL,
                                   stdout=writer, stderr=err)
        os.close(writer)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            with open("/proc/%d/wchan" % process.pid) as f:
                if "pipe" in f.read():
                    break
            time.sleep(0.01)
        process.send_signal(signal.SIGINT)
        rc = process.wait(timeout=10)
        os.close(reader)
        err.seek(0)
        return err.read(), rc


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

    for failure in failures:
        print("FAIL " + failure)
    print("%d end-to-end checks failed" % len(failures) if failures
          else "all end-to-end checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
