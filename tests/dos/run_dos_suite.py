#!/usr/bin/env python3
"""Runs the end-to-end cases on TELMCKSM.COM in DOSBox, all in one start,
and compares each case's standard output, standard error and return code
with what the host build gives for the same map.

Usage: run_dos_suite.py TELMCKSM.COM RUNCASE.COM TOOL [DOSBOX]
Exits with 77 (skipped) when dosbox is not installed, unless the
environment sets TELMCKSUM_REQUIRE_DOSBOX=1, as CI does.
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import run_cases  # noqa: E402

SKIPPED = 77
TIME_LIMIT_SECONDS = 120
CONFIG = "[cpu]\ncore=dynamic\ncycles=fixed 1000000\n"


def fits_dos(files):
    """Plain 8.3 names, none differing from another only in letter case."""
    names = [name.upper() for name in files]
    if len(set(names)) != len(names):
        return False
    for name, content in files.items():
        if isinstance(content, tuple):
            return False
        stem, _, extension = name.partition(".")
        if not 1 <= len(stem) <= 8 or len(extension) > 3 or "." in extension:
            return False
    return True


def screen_lines(text):
    """The rows a console shows for `text`: trailing blanks and the empty
    rows below the last text dropped."""
    rows = [line.rstrip() for line in text.decode("latin-1").split("\r\n")]
    while rows and not rows[-1]:
        rows.pop()
    return rows


class Suite(run_cases.BatchSuite):
    """Each case through RUNCASE.COM, given its words."""

    def case_lines(self, folder, runcase_words):
        return ["cd \\" + folder, "\\RUNCASE.COM " + runcase_words, "cd \\"]


def run_readme_recipe(com, tool, environment):
    """CHECKMAP.BAT as it ships and the README's headless DOSBox command
    line as it stands there, on maps with return codes of 108, 0, 255, 210 and 251; each result
    compared with what the host build gives."""
    batch = run_cases.recipe("CHECKMAP.BAT", "REM CHECKMAP.BAT: the tool's output in OUT.TXT, "
                             "its return code in RC.TXT")
    command = run_cases.readme_block("cd /path/to/the/map/folder")
    command = command.split("\n", 1)[1]  # the folder is the one made here
    maps = {"example": run_cases.EXAMPLE, "checksum_256": b"h\n256 0\ns\n" + run_cases.no_layers(),
            "checksum_255": b"h\n255 0\ns\n" + run_cases.no_layers(),
            "checksum_1234": b"h\n1234 0\ns\n" + run_cases.no_layers(),
            "checksum_minus_5": b"h\n-5 0\ns\n" + run_cases.no_layers(),
            "elevation_error": run_cases.example(l6=b"12")}
    failures = 0
    # Without TELMCKSM.COM the batch file writes no return code, and a
    # stale RC.TXT goes.
    maps["no_program"] = run_cases.EXAMPLE
    for name, content in maps.items():
        with tempfile.TemporaryDirectory() as folder:
            files = {"MAIN.MAP": content, "RC.TXT": b"000\r\n"}
            run_cases.populate(folder, files)
            out, _, rc = run_cases.run_redirected(tool, folder, [])
            if name != "no_program":
                shutil.copy(com, os.path.join(folder, "TELMCKSM.COM"))
            with open(os.path.join(folder, "CHECKMAP.BAT"), "wb") as f:
                f.write(batch)
            result = subprocess.run(["sh", "-c", command], cwd=folder, env=environment,
                                    stdin=subprocess.DEVNULL, capture_output=True,
                                    timeout=TIME_LIMIT_SECONDS)
            expected = out.replace(b"\r", b"") + b"%03d\r\n" % rc
            if name == "no_program":
                expected = b""
            if result.stdout != expected:
                print("FAIL readme_recipe_%s:\n  host %r\n  DOS  %r" % (name, expected,
                                                                        result.stdout))
                failures += 1
    return len(maps), failures


def main():
    com, runcase, tool = (os.path.abspath(p) for p in sys.argv[1:4])
    # The dosbox that the build found, or the one on the PATH.
    dosbox = sys.argv[4] if len(sys.argv) > 4 else shutil.which("dosbox")
    if dosbox is not None and not os.path.isfile(dosbox):
        dosbox = None
    if dosbox is None:
        if os.environ.get("TELMCKSUM_REQUIRE_DOSBOX") == "1":
            print("dosbox is not installed, and the DOS suite is required")
            return 1
        print("dosbox is not installed: DOS suite skipped")
        return SKIPPED

    with tempfile.TemporaryDirectory() as root:
        shutil.copy(com, os.path.join(root, "TELMCKSM.COM"))
        shutil.copy(runcase, os.path.join(root, "RUNCASE.COM"))
        suite = Suite(root)

        for name, files, arguments, stdout, stderr, rc in run_cases.CASES:
            if not fits_dos(files):
                continue
            words = " ".join(a for a in arguments if a)
            host = run_cases.in_folder(files,
                                       lambda d: run_cases.run_redirected(tool, d, arguments))
            if host != (stdout, stderr, rc):
                print("FAIL %s: the host build gives %r" % (name, host))
                return 1
            suite.add(name, files, "OUT.TXT ERR.TXT RC.TXT - " + words,
                      ("OUT.TXT", "ERR.TXT"), host)

        suite.add("both_streams_to_one_file", {}, "ALL.TXT = RC.TXT -", ("ALL.TXT",),
                  run_cases.in_folder({}, lambda d: run_cases.run_to_one_file(tool, d)))
        # Console cases: standard output line-buffered on the screen.
        for name, files in (("console_example", {"MAIN.MAP": run_cases.EXAMPLE}),
                            ("console_missing_map", {})):
            seen, rc = run_cases.in_folder(files, lambda d: run_cases.run_on_terminal(tool, d))
            suite.batch.append("cls")
            suite.add(name, files, "- - RC.TXT SCREEN.TXT", ("SCREEN.TXT",),
                      (screen_lines(seen), rc))

        suite.write_batch()
        with open(os.path.join(root, "dosbox.conf"), "w") as f:
            f.write(CONFIG)
        home = os.path.join(root, "home")
        os.mkdir(home)
        environment = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy",
                           HOME=home)
        try:
            subprocess.run([dosbox, "-conf", os.path.join(root, "dosbox.conf"), "-noconsole",
                            "-c", "mount c " + root, "-c", "c:", "-c", "call SUITE.BAT",
                            "-c", "exit"], env=environment, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=TIME_LIMIT_SECONDS)
        except subprocess.TimeoutExpired:
            print("DOSBox did not finish within %d s" % TIME_LIMIT_SECONDS)

        cases, failures = run_readme_recipe(com, tool, environment)
        for name, folder, outputs, expected in suite.runs:
            path = os.path.join(root, folder)
            rc = run_cases.read_file(os.path.join(path, "RC.TXT"))
            if rc is None:
                print("FAIL %s: no return code recorded (the run hung or never started)" % name)
                failures += 1
                continue
            captured = [run_cases.read_file(os.path.join(path, output)) for output in outputs]
            if outputs == ("SCREEN.TXT",):
                captured = [screen_lines(captured[0])]
            actual = tuple(captured) + (int(rc),)
            if actual != expected:
                print("FAIL %s:\n  host %r\n  DOS  %r" % (name, expected, actual))
                failures += 1
        print("%d DOS cases, %d failed" % (len(suite.runs) + cases, failures))
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
