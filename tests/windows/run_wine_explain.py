#!/usr/bin/env python3
"""Runs telmcksum-explain.exe under Wine on a few maps, folders and files,
and checks its JSON, its text report, its picture and its exit status
against what each map is known to give; then telmcksum.exe in folders whose
names no ANSI code page spells; then the cmd sessions of the manuals as
text in PACKAGE, the .zip's texts, as printed.

Usage: run_wine_explain.py TELMCKSUM-EXPLAIN.EXE [PACKAGE]
Exits with 77 (skipped) when wine or the program is missing, unless the
environment sets TELMCKSUM_REQUIRE_WINE=1, as CI does.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "explain"))
import run_wine_suite  # noqa: E402
from run_wine_suite import run_cases  # noqa: E402
from run_explain import SVG, hexagon_count  # noqa: E402

EXAMPLE_ADDS = [5, 16, 0, 103, 0, 240] + [0] * 7
# What a report says: found, message, checksum, return code, the adds of
# the blocks read, where the map fails (line, block, row) and the kinds of
# its hints, or of its warnings where it passes.
PASSES = (True, None, 364, 108, EXAMPLE_ADDS, None, ["terrain_upper_case"])
ELEVATION_ERROR = (True, "Elevation map error!", None, 255, [5, 16], (6, "elevation", 1),
                   ["row_shorter"])

# Folder name: (what it holds, as MAIN.MAP unless a dict of files, its report).
MAPS = {
    "coast": (run_cases.EXAMPLE, PASSES),
    "river": (run_cases.example(l6=b"12"), ELEVATION_ERROR),
    # Two blanks: one may be a letter typed too many, which --fix only
    # guesses.
    "shore": (run_cases.example(l4=b"wfo  "),
              (True, "Hex terrain map error!", None, 255, [5], (4, "terrain", 1),
               ["trailing_blank"])),
    "marked": (run_cases.join(run_cases.EXAMPLE_LINES[:6]) + b"\x1a" + b"junk\r\n",
               (True, "EOF error!", None, 255, [5, 16], (7, "elevation", 2),
                ["end_of_file_mark", "file_ends_in_block"])),
    "cr_only": (run_cases.EXAMPLE.replace(b"\r\n", b"\r"),
                (True, "EOF error!", None, 255, [], (1, "dimensions", None),
                 ["lone_cr", "file_ends_early"])),
    "mixed": ({"Main.Map": run_cases.EXAMPLE}, PASSES),
    # No map: the advice is the failure's hint, as in the text report.
    "empty": ({}, (False, "Can't find MAIN.MAP file!", None, 255, [], (None, "file", None),
                   ["no_map_file"])),
    # Names that no ANSI code page spells.
    "\u5730\u56f3": (run_cases.EXAMPLE, PASSES),
    "\U0001f5fa\ufe0f map": ({"Main.Map": run_cases.example(l6=b"12")}, ELEVATION_ERROR),
}
UNICODE_FOLDERS = ["\u5730\u56f3", "\U0001f5fa\ufe0f map"]


def run(command, root, environment):
    result = subprocess.run(command, cwd=root, env=environment, stdin=subprocess.DEVNULL,
                            capture_output=True, timeout=120)
    # Text written in text mode ends its lines as the system's text does.
    return result.stdout, result.stderr.replace(b"\r\n", b"\n"), result.returncode


def summary(report):
    failure = report["failure"]
    hints = failure["hints"] if failure else report["warnings"]
    return (report["found"], report["message"], report["checksum"], report["return_code"],
            [block["adds"] for block in report["blocks"]],
            failure and (failure["line"], failure["block"], failure["row"]),
            [hint["kind"] for hint in hints])


def picture_faults(path, hexagons, fails):
    """What is wrong with the picture at `path`: it must parse, hold the
    hexagons of the terrain map, and show the failing row where the map
    fails."""
    if not os.path.isfile(path):
        return "no picture at %s" % path
    svg = ElementTree.parse(path).getroot()
    os.remove(path)
    found = hexagon_count(svg.find(".//" + SVG + "g[@id='hexes']"))
    strip = svg.find(".//" + SVG + "g[@id='strip']") is not None
    if (found, strip) != (hexagons, fails):
        return "%d hexagons; a strip of the failing row: %s" % (found, strip)
    return None


PROMPT = re.compile(r"^ {7}C:\\Tools\\telmcksum[^>]*> (.*)$")


def manual_sessions(exe, package, environment):
    """The cmd sessions of the manuals as text (the .zip's EXAMPLES), each
    run as printed in a folder laid out as the .zip is, under one `wine
    cmd`: what each prints, as the manual shows it."""
    failures = []
    for manual in ("telmcksum.txt", "telmcksum-explain.txt"):
        path = os.path.join(package, manual)
        if not os.path.exists(path):
            failures.append("%s is missing" % path)
            continue
        with open(path, "rb") as f:
            lines = f.read().decode("ascii").split("\r\n")
        start = lines.index("EXAMPLES") + 1
        end = next(i for i in range(start, len(lines)) if lines[i] and lines[i][0] != " ")
        batch, expected, session = ["@echo off"], [], False
        for line in lines[start:end]:
            prompt = PROMPT.match(line)
            if prompt:
                session = True
                batch.append(prompt.group(1))
            elif session and line:
                expected.append(line[7:])
        with tempfile.TemporaryDirectory() as folder:
            os.mkdir(os.path.join(folder, "example"))
            shutil.copy(run_cases.EXAMPLE_MAP, os.path.join(folder, "example", "MAIN.MAP"))
            for program in ("telmcksum.exe", "telmcksum-explain.exe"):
                shutil.copy(os.path.join(os.path.dirname(exe), program), folder)
            with open(os.path.join(folder, "EXAMPLES.BAT"), "wb") as f:
                f.write("\r\n".join(batch).encode() + b"\r\n")
            result = subprocess.run(["wine", "cmd", "/c", "EXAMPLES.BAT"], cwd=folder,
                                    env=environment, stdin=subprocess.DEVNULL,
                                    capture_output=True, timeout=120)
        got = result.stdout.decode(errors="replace").split("\r\n")
        if len(batch) < 2 or got != expected + [""]:
            failures.append("%s's EXAMPLES, %d commands:\n  shown %r\n  Wine  %r"
                            % (manual, len(batch) - 1, expected, got))
    return failures


def main():
    exe = os.path.abspath(sys.argv[1])
    if shutil.which("wine") is None:
        return run_wine_suite.skip("wine is not installed")
    if not os.path.isfile(exe):
        return run_wine_suite.skip("%s is missing" % exe)
    environment = run_wine_suite.wine_environment()
    failures = []

    def check(name, actual, expected):
        if actual != expected:
            failures.append("%s:\n  expected %r\n  Wine     %r" % (name, expected, actual))

    with tempfile.TemporaryDirectory() as root:
        for name, (content, _) in MAPS.items():
            os.mkdir(os.path.join(root, name))
            files = content if isinstance(content, dict) else {"MAIN.MAP": content}
            run_cases.populate(os.path.join(root, name), files)
        shutil.copy(os.path.join(root, "coast", "MAIN.MAP"), os.path.join(root, "coast.txt"))

        # Every path, a map file and one that is not there among them: the
        # names come back as given, through the UTF-16 of the command line.
        paths = list(MAPS) + ["coast.txt", "nowhere"]
        out, err, status = run(["wine", exe, "--json"] + paths, root, environment)
        check("json_status", (err, status),
              (b"telmcksum-explain: nowhere: No such file or directory\n", 2))
        try:
            reports = json.loads(out)
        except ValueError:
            reports = []
            failures.append("--json wrote no JSON: %r" % out[:200])
        check("json_paths", [r["path"] for r in reports], paths[:-1])
        expected = dict(MAPS, **{"coast.txt": MAPS["coast"]})
        for report in reports:
            check(report["path"], summary(report), expected.get(report["path"], (0, None))[1])

        out, err, status = run(["wine", exe] + UNICODE_FOLDERS, root, environment)
        firsts = [line for line in out.decode().splitlines() if line and line[0] != " "]
        check("text_report", (firsts, err, status),
              (["\u5730\u56f3: passes, checksum 364, return code 108",
                "\U0001f5fa\ufe0f map: Elevation map error!, return code 255"], b"", 1))

        # The picture of a failing map, and one written to a Unicode name.
        unicode_picture = os.path.join(UNICODE_FOLDERS[0], "\u7d75.svg")
        for folder, picture, status, fails in [("river", "PICTURE.SVG", 1, True),
                                               (UNICODE_FOLDERS[0], unicode_picture, 0, False)]:
            _, err, got = run(["wine", exe, "--svg", picture, folder], root, environment)
            check("svg %s" % picture, (err, got), (b"", status))
            check("svg %s picture" % picture,
                  picture_faults(os.path.join(root, picture), 6, fails), None)

        # A link at the picture's name is replaced, never followed; a hard
        # link to the map is the map, and refused.
        with open(os.path.join(root, "other.svg"), "wb") as f:
            f.write(b"other")
        os.symlink("other.svg", os.path.join(root, "link.svg"))
        os.link(os.path.join(root, "coast", "MAIN.MAP"), os.path.join(root, "hard.svg"))
        _, err, got = run(["wine", exe, "--svg", "link.svg", "coast"], root, environment)
        check("svg over a link", (err, got, os.path.islink(os.path.join(root, "link.svg"))),
              (b"", 0, False))
        with open(os.path.join(root, "other.svg"), "rb") as f:
            check("svg over a link leaves what it named", f.read(), b"other")
        _, err, got = run(["wine", exe, "--svg", "hard.svg", "coast"], root, environment)
        check("svg over the map", (err, got), (b"telmcksum-explain: hard.svg: is the map itself, "
                                               b"and a map is never written to\n", 2))

        # Another spelling of the map is the map; "-" is standard output,
        # the picture's alone, and the copy's, whose verdict is of its bytes.
        _, err, got = run(["wine", exe, "--svg", "Coast\\main.map", "coast"], root, environment)
        check("svg over another spelling", (err, got), (
            b"telmcksum-explain: Coast\\main.map: is the map itself, and a map is never "
            b"written to\n", 2))
        out, err, got = run(["wine", exe, "--svg", "-", "river"], root, environment)
        with open(os.path.join(root, "dash.svg"), "wb") as f:
            f.write(out)
        check("svg to -", (err.startswith(b"river: "), got), (True, 1))
        check("svg to - picture", picture_faults(os.path.join(root, "dash.svg"), 6, True), None)
        out, err, got = run(["wine", exe, "--fix", "-", "shore"], root, environment)
        check("fix to -", (out, err.splitlines()[-1:], got),
              (run_cases.EXAMPLE, [b"-: passes, checksum 364, return code 108"], 0))
        check("nothing named -", os.path.exists(os.path.join(root, "-")), False)

        # The GNU lines name the file that the lookup opened, in its letter
        # case, not the name asked for.
        out, _, _ = run(["wine", exe, "--format=gnu", "river"], root, environment)
        check("gnu names the file read", out.split(b":")[0], b"river\\MAIN.MAP")

        # A wildcard as cmd hands it on, expanded by the program itself into
        # the folders it matches; one that matches nothing stays as typed.
        os.mkdir(os.path.join(root, "maps"))
        for name in ("coast", "river"):
            shutil.copytree(os.path.join(root, name), os.path.join(root, "maps", name))
        out, err, status = run(["wine", exe, "--format=gnu", "maps\\*", "none*"], root,
                               environment)
        named = sorted({line.split(b":")[0] for line in out.splitlines()})
        check("gnu on maps\\*", (named, err, status),
              ([b"maps\\coast\\MAIN.MAP", b"maps\\river\\MAIN.MAP"],
               b"telmcksum-explain: none*: No such file or directory\n", 2))

        # The tool itself, run in those folders.
        tool = os.path.join(os.path.dirname(exe), "telmcksum.exe")
        for folder, expected in zip(UNICODE_FOLDERS, [b"Checksum:  364\r\n", b""]):
            out, _, status = run(["wine", tool], os.path.join(root, folder), environment)
            if not out.endswith(expected) or status != (108 if expected else 255):
                failures.append("telmcksum.exe in %s: %r, %d" % (folder, out, status))
    if len(sys.argv) > 2:
        failures += manual_sessions(exe, sys.argv[2], environment)
    for failure in failures:
        print("FAIL " + failure)
    print("%d maps, telmcksum-explain.exe run under Wine; %d failed"
          % (len(MAPS) + 1, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
