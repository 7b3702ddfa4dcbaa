#!/usr/bin/env python3
"""Runs the end-to-end cases on telmcksum.exe under Wine and compares each
case's standard output, standard error and return code with what the case
expects, as the Linux end-to-end run does.

Most cases run in one batch file under one `wine cmd /c`, with Windows
redirections, so that the return code is the one %ERRORLEVEL% shows (all
32 bits, where a Unix exit status keeps only eight). The cases that need a
pipe, a console or Control-C run the program through `wine` directly.

Usage: run_wine_suite.py TELMCKSUM.EXE [PACKAGE]
PACKAGE is the folder of the .zip's own texts (README.txt, the man pages
as text): the cmd lines of README.txt are run as printed.
Exits with 77 (skipped) when wine or TELMCKSUM.EXE is missing, unless the
environment sets TELMCKSUM_REQUIRE_WINE=1, as CI does.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import run_cases  # noqa: E402

SKIPPED = 77
TIME_LIMIT_SECONDS = 240
# The console's cursor and colour sequences, which Wine's console adds
# around each write to a terminal.
CONTROL_SEQUENCE = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]")


def skip(reason):
    if os.environ.get("TELMCKSUM_REQUIRE_WINE") == "1":
        print("%s, and the Wine suite is required" % reason)
        return 1
    print("%s: Wine suite skipped" % reason)
    return SKIPPED


def wine_environment():
    """A prefix of the suite's own, kept between runs: creating one takes
    far longer than the whole suite."""
    prefix = os.environ.get("TELMCKSUM_WINEPREFIX",
                            os.path.join(tempfile.gettempdir(), "telmcksum-wine-%d" % os.getuid()))
    environment = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all",
                       WINEDLLOVERRIDES="mscoree,mshtml=")
    environment.pop("DISPLAY", None)
    return environment


class Suite(run_cases.BatchSuite):
    """Each case as a cmd command line, its return code recorded after it."""

    def case_lines(self, folder, command):
        return ["cd " + folder, command, ">RC.TXT echo %ERRORLEVEL%", "cd .."]

    def run(self, environment):
        self.write_batch()
        subprocess.run(["wine", "cmd", "/c", "SUITE.BAT"], cwd=self.root, env=environment,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=TIME_LIMIT_SECONDS)

    def failures(self):
        failures = []
        for name, folder, outputs, expected in self.runs:
            path = os.path.join(self.root, folder)
            rc = run_cases.read_file(os.path.join(path, "RC.TXT"))
            if rc is None:
                failures.append("%s: no return code recorded" % name)
                continue
            actual = tuple(run_cases.read_file(os.path.join(path, output)) for output in outputs)
            actual += (int(rc),)
            if actual != expected:
                failures.append("%s:\n  expected %r\n  Wine     %r" % (name, expected, actual))
        return failures


def skip_reason(files):
    for content in files.values():
        if isinstance(content, tuple):
            return "a Unix symbolic link is no Windows link: Wine shows what it points to"
    return None


def waiting_under_wine(error_also_full):
    """Wine reads pipes at its start, so the program is taken to be waiting
    only once its message is out (or, with standard error full, once it
    waits to write at all)."""
    def waiting(process, err):
        deadline = time.monotonic() + 20
        while (not error_also_full and os.fstat(err.fileno()).st_size == 0
               and time.monotonic() < deadline):
            time.sleep(0.01)
        run_cases.wait_in_kernel(process, ("pipe_write",), seconds=20)
    return waiting


def on_console(program, directory):
    seen, rc = run_cases.run_on_terminal(program, directory)
    return CONTROL_SEQUENCE.sub(b"", seen), rc


def run_readme_cmd_line(exe, environment):
    """The README's cmd line, as it stands there, with its folder replaced by
    a folder of the example map."""
    marker = "REM The output, the message and the return code in OUT.TXT, ERR.TXT and RC.TXT"
    line = run_cases.readme_block(marker).splitlines()[1]
    match = re.fullmatch(r'cmd (/v:on) /c "(.*)"', line)
    if match is None:
        return ["readme_cmd_line: the README's line is not a cmd /v:on /c line: %r" % line]
    with tempfile.TemporaryDirectory() as folder:
        run_cases.populate(folder, {"MAIN.MAP": run_cases.EXAMPLE})
        shutil.copy(exe, os.path.join(folder, "telmcksum.exe"))
        command = match.group(2).replace("C:\\Maps\\Coast", "Z:" + folder.replace("/", "\\"))
        subprocess.run(["wine", "cmd", match.group(1), "/c", command], env=environment,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=TIME_LIMIT_SECONDS)
        got = tuple(run_cases.read_file(os.path.join(folder, name))
                    for name in ("OUT.TXT", "ERR.TXT", "RC.TXT"))
    expected = (run_cases.checksum(364), b"", b"108\r\n")
    return [] if got == expected else ["readme_cmd_line:\n  expected %r\n  Wine     %r"
                                       % (expected, got)]


def run_checkmap_bat(exe, environment):
    """CHECKMAP.BAT as it ships, under `wine cmd`: with telmcksum.exe beside
    it, on the PATH only, and nowhere, where it must write no return code."""
    batch = run_cases.recipe("CHECKMAP.BAT", "REM CHECKMAP.BAT: the tool's output in OUT.TXT, "
                             "its return code in RC.TXT")
    runs = [("beside", run_cases.EXAMPLE, True, False,
             (run_cases.checksum(364), b"", b"108\r\n")),
            ("on_path", run_cases.example(l6=b"12"), False, True,
             (run_cases.BANNER, run_cases.message("Elevation map error!"), b"255\r\n")),
            ("zero", b"h\n256 0\ns\n" + run_cases.no_layers(), True, False,
             (run_cases.checksum(256), b"", b"000\r\n")),
            ("missing", run_cases.EXAMPLE, False, False, (None, None, None))]
    failures = []
    for name, data, beside, on_path, expected in runs:
        with tempfile.TemporaryDirectory() as root:
            folder, bin_dir = os.path.join(root, "map"), os.path.join(root, "bin")
            os.mkdir(folder)
            os.mkdir(bin_dir)
            run_cases.populate(folder, {"MAIN.MAP": data})
            with open(os.path.join(folder, "CHECKMAP.BAT"), "wb") as f:
                f.write(batch)
            shutil.copy(exe, os.path.join(folder if beside else bin_dir, "telmcksum.exe"))
            path = "Z:" + bin_dir.replace("/", "\\") if on_path else "C:\\windows"
            # A stale RC.TXT must go, not stand for this run.
            with open(os.path.join(folder, "RC.TXT"), "wb") as f:
                f.write(b"000\r\n")
            subprocess.run(["wine", "cmd", "/c", "CHECKMAP.BAT"], cwd=folder,
                           env=dict(environment, WINEPATH=path), stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=TIME_LIMIT_SECONDS)
            got = tuple(run_cases.read_file(os.path.join(folder, name))
                        for name in ("OUT.TXT", "ERR.TXT", "RC.TXT"))
        if got != expected:
            failures.append("checkmap_bat_%s:\n  expected %r\n  Wine     %r"
                            % (name, expected, got))
    return len(runs), failures


# README.txt's cmd lines in the order a reader types them, in the unzipped
# folder: into the example folder, the tool from the folder above, the
# return code, the folder on the PATH for the window, the tool by name,
# CHECKMAP.BAT, cmd's exact redirection, the manual. Each with what it
# prints; "C:\\Tools\\telmcksum" stands for wherever the folder is.
ZIP_README_LINES = [
    ("  cmd:          cd example", b""),
    ("                ..\\telmcksum.exe", run_cases.checksum(364)),
    ("  cmd:          echo %ERRORLEVEL%", b"108\r\n"),
    ("  cmd:          set PATH=%PATH%;C:\\Tools\\telmcksum", b""),
    ("  C:\\Maps\\Coast> telmcksum.exe", run_cases.checksum(364)),
    ("  cmd:          CHECKMAP.BAT", b""),
    ("                type RC.TXT", b"108\r\n"),
    ('  PowerShell:   cmd /c "telmcksum.exe > result.txt 2> errors.txt"', b""),
    ("  cmd:          echo %ERRORLEVEL%", b"108\r\n"),
]


def run_zip_readme(exe, package, environment):
    """README.txt's cmd lines as printed, in a folder laid out as the .zip
    is, under one `wine cmd`: each line's output as README.txt gives it,
    and the files that they leave."""
    with open(os.path.join(package, "README.txt"), "rb") as f:
        readme = f.read().decode("ascii").split("\r\n")
    with tempfile.TemporaryDirectory() as root:
        folder = os.path.join(root, "telmcksum")
        run_cases.populate(root, {"telmcksum": None})
        run_cases.populate(folder, {"example": None})
        run_cases.populate(os.path.join(folder, "example"), {"MAIN.MAP": run_cases.EXAMPLE})
        shutil.copy(exe, os.path.join(folder, "telmcksum.exe"))
        shutil.copy(os.path.join(run_cases.SOURCE, "scripts", "CHECKMAP.BAT"), folder)
        batch = ["@echo off"]
        expected = b""
        for line, output in ZIP_README_LINES:
            if line not in readme:
                return ["zip_readme: README.txt lacks the line %r" % line]
            command = line.split(":", 1)[1] if line.lstrip().startswith(("cmd:", "PowerShell:")) \
                else line.split("> ", 1)[1] if "> " in line else line
            command = command.strip().replace("C:\\Tools\\telmcksum",
                                              "Z:" + folder.replace("/", "\\"))
            # As typed at the prompt: a batch file run from a batch file
            # would not return to it without CALL.
            batch.append("call " + command if command.endswith(".BAT") else command)
            expected += output
        with open(os.path.join(folder, "README.BAT"), "wb") as f:
            f.write("\r\n".join(batch).encode() + b"\r\n")
        result = subprocess.run(["wine", "cmd", "/c", "README.BAT"], cwd=folder, env=environment,
                                stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=TIME_LIMIT_SECONDS)
        example_dir = os.path.join(folder, "example")
        files = tuple(run_cases.read_file(os.path.join(example_dir, name))
                      for name in ("OUT.TXT", "RC.TXT", "result.txt", "errors.txt"))
        failures = []
        if result.stdout != expected:
            failures.append("zip_readme:\n  expected %r\n  Wine     %r" % (expected, result.stdout))
        if files != (run_cases.checksum(364), b"108\r\n", run_cases.checksum(364), b""):
            failures.append("zip_readme: the files left: %r" % (files,))
        manual = os.path.join(package, "telmcksum.txt")
        if os.path.exists(manual):
            shutil.copy(manual, folder)
            subprocess.run(["wine", "cmd", "/c", "more < telmcksum.txt > MORE.TXT"], cwd=folder,
                           env=environment, stdin=subprocess.DEVNULL, capture_output=True,
                           timeout=TIME_LIMIT_SECONDS)
            shown = run_cases.read_file(os.path.join(folder, "MORE.TXT")) or b""
            if b"telmcksum - compute the checksum of a hex-grid game map" not in shown:
                failures.append("zip_readme: more < telmcksum.txt shows %r" % shown[:200])
        return failures


def main():
    exe = os.path.abspath(sys.argv[1])
    if shutil.which("wine") is None:
        return skip("wine is not installed")
    if not os.path.isfile(exe):
        return skip("%s is missing" % exe)
    environment = wine_environment()
    started = time.monotonic()
    failures = []
    example = {"MAIN.MAP": run_cases.EXAMPLE}
    elevation_error = run_cases.message("Elevation map error!")

    with tempfile.TemporaryDirectory() as root:
        shutil.copy(exe, os.path.join(root, "TELMCKSUM.EXE"))
        suite = Suite(root)
        program = "..\\TELMCKSUM.EXE"

        for name, files, arguments, stdout, stderr, rc in run_cases.CASES:
            reason = skip_reason(files)
            if reason is not None:
                print("skip %s: %s" % (name, reason))
                continue
            words = "".join(' "%s"' % a for a in arguments)
            suite.add(name, files, program + words + " >OUT.TXT 2>ERR.TXT",
                      ("OUT.TXT", "ERR.TXT"), (stdout, stderr, rc))

        # The message is written at once, the banner with standard output
        # at the end.
        suite.add("both_streams_to_one_file", {}, program + " >ALL.TXT 2>&1", ("ALL.TXT",),
                  (run_cases.CANT_FIND + run_cases.BANNER, 255))
        suite.add("stdout_to_nul", example, program + " >NUL 2>ERR.TXT", ("ERR.TXT",),
                  (b"", 108))
        suite.add("stdout_to_nul_failure", {"MAIN.MAP": run_cases.example(l6=b"12")},
                  program + " >NUL 2>ERR.TXT", ("ERR.TXT",), (elevation_error, 255))
        # Standard output appended to the map holds it open for writing while
        # the program reads it, as an editor would: the map is read whole
        # before the output comes.
        suite.add("map_open_for_writing", example, program + " >>MAIN.MAP 2>ERR.TXT",
                  ("MAIN.MAP", "ERR.TXT"),
                  (run_cases.EXAMPLE + run_cases.checksum(364), b"", 108))

        batch_started = time.monotonic()
        try:
            suite.run(environment)
        except subprocess.TimeoutExpired:
            failures.append("the batch did not finish within %d s" % TIME_LIMIT_SECONDS)
        batch_seconds = time.monotonic() - batch_started
        failures += suite.failures()

        # Through `wine` directly: a Unix exit status, enough for these.
        wrapper = os.path.join(root, "telmcksum.sh")
        with open(wrapper, "w") as f:
            f.write('#!/bin/sh\nexec wine "%s"\n' % os.path.join(root, "TELMCKSUM.EXE"))
        os.chmod(wrapper, 0o755)
        os.environ.update(environment)
        direct = [
            ("closed_pipe", example, run_cases.run_into_closed_pipe, (b"", 108)),
            # Control-C while the program waits to write: standard output is
            # dropped, and with standard error on the full pipe the messages
            # too.
            ("interrupted", {},
             lambda p, d: run_cases.run_interrupted(p, d, False, waiting_under_wine(False)),
             (run_cases.CANT_FIND + b"Interrupted\r\n", 255)),
            ("interrupted_with_standard_error_full", {},
             lambda p, d: run_cases.run_interrupted(p, d, True, waiting_under_wine(True)),
             (b"", 255)),
            # On a console, standard output goes out line by line.
            ("console_missing_map", {}, on_console, (run_cases.BANNER + run_cases.CANT_FIND, 255)),
            ("console_example", example, on_console, (run_cases.checksum(364), 108)),
        ]
        for name, files, run, expected in direct:
            wine = run_cases.in_folder(files, lambda d: run(wrapper, d))
            if wine != expected:
                failures.append("%s:\n  expected %r\n  Wine     %r" % (name, expected, wine))

        failures += run_readme_cmd_line(exe, environment)
        checkmap_runs, checkmap_failures = run_checkmap_bat(exe, environment)
        failures += checkmap_failures
        if len(sys.argv) > 2:
            failures += run_zip_readme(exe, sys.argv[2], environment)
            checkmap_runs += 1

    for failure in failures:
        print("FAIL " + failure)
    print("%d Wine cases in %.1f s, %d of them in one Wine start in %.1f s; %d failed" %
          (len(suite.runs) + len(direct) + 1 + checkmap_runs, time.monotonic() - started, len(suite.runs),
           batch_seconds, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
