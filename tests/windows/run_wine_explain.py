#!/usr/bin/env python3
"""Runs telmcksum-explain.exe under Wine on a few maps, folders and files,
and compares its JSON, its picture and its exit status with the host
build's on the same paths.

Usage: run_wine_explain.py TELMCKSUM-EXPLAIN.EXE TELMCKSUM-EXPLAIN
Exits with 77 (skipped) when wine or either program is missing, unless the
environment sets TELMCKSUM_REQUIRE_WINE=1, as CI does.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_wine_suite  # noqa: E402
from run_wine_suite import run_cases  # noqa: E402

MAPS = {
    "coast": run_cases.EXAMPLE,
    "river": run_cases.example(l6=b"12"),
    "shore": run_cases.example(l4=b"wfo "),
    "marked": run_cases.join(run_cases.EXAMPLE_LINES[:6]) + b"\x1a" + b"junk\r\n",
    "crlf": run_cases.EXAMPLE.replace(b"\r\n", b"\r"),
    "mixed": {"Main.Map": run_cases.EXAMPLE},
    "empty": {},
    # Names that no ANSI code page spells.
    "\u5730\u56f3": run_cases.EXAMPLE,
    "\U0001f5fa\ufe0f map": {"Main.Map": run_cases.example(l6=b"12")},
}
UNICODE_FOLDERS = ["\u5730\u56f3", "\U0001f5fa\ufe0f map"]


def run(command, root, environment):
    result = subprocess.run(command, cwd=root, env=environment, stdin=subprocess.DEVNULL,
                            capture_output=True, timeout=120)
    return result.stdout, result.returncode


def main():
    exe, host = (os.path.abspath(p) for p in sys.argv[1:3])
    if shutil.which("wine") is None:
        return run_wine_suite.skip("wine is not installed")
    for path in (exe, host):
        if not os.path.isfile(path):
            return run_wine_suite.skip("%s is missing" % path)
    environment = run_wine_suite.wine_environment()
    failures = []
    with tempfile.TemporaryDirectory() as root:
        for name, content in MAPS.items():
            os.mkdir(os.path.join(root, name))
            files = content if isinstance(content, dict) else {"MAIN.MAP": content}
            run_cases.populate(os.path.join(root, name), files)
        shutil.copy(os.path.join(root, "coast", "MAIN.MAP"), os.path.join(root, "coast.txt"))
        paths = list(MAPS) + ["coast.txt", "nowhere"]
        picture = os.path.join(UNICODE_FOLDERS[0], "\u7d75.svg")
        runs = [(["--json"] + paths, "json"), (["--svg", "PICTURE.SVG", "river"], "svg"),
                (UNICODE_FOLDERS, "text"), (["--svg", picture, UNICODE_FOLDERS[0]], picture)]
        for arguments, kind in runs:
            picture_file = os.path.join(root, "PICTURE.SVG" if kind in ("json", "svg", "text")
                                        else kind)
            host_out, host_status = run([host] + arguments, root, environment)
            host_picture = take(picture_file)
            wine_out, wine_status = run(["wine", exe] + arguments, root, environment)
            wine_picture = take(picture_file)
            if kind == "json":
                host_out, wine_out = json.loads(host_out), json.loads(wine_out)
            elif kind == "text":
                # The text report's lines end as the system's text does.
                wine_out = wine_out.replace(b"\r\n", b"\n")
            else:
                host_out, wine_out = host_picture, wine_picture
            if (wine_out, wine_status) != (host_out, host_status):
                failures.append("%s:\n  host %r\n  Wine %r" % (arguments, (host_out, host_status),
                                                               (wine_out, wine_status)))
        # The tool itself, run in those folders.
        tool = os.path.join(os.path.dirname(exe), "telmcksum.exe")
        for folder, expected in zip(UNICODE_FOLDERS, [b"Checksum:  364\r\n", b""]):
            out, status = run(["wine", tool], os.path.join(root, folder), environment)
            if not out.endswith(expected) or status != (108 if expected else 255):
                failures.append("telmcksum.exe in %s: %r, %d" % (folder, out, status))
    for failure in failures:
        print("FAIL " + failure)
    print("%d runs of telmcksum-explain.exe under Wine; %d failed" % (len(runs), len(failures)))
    return 1 if failures else 0


def take(path):
    """The file's bytes, or None; the file is gone afterwards."""
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        data = f.read()
    os.remove(path)
    return data


if __name__ == "__main__":
    sys.exit(main())
