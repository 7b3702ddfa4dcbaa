#!/usr/bin/env python3
"""A real editor with the README's configuration for the language server,
as printed: Neovim run headless with neovim_test.lua, or Emacs in batch
with eglot and emacs_test.el. Each opens a failing map, reads the
diagnostics of its two failures, hovers a hexagon, lists the outline,
applies the quick fix of each, saves and sees the diagnostics clear; the steps it logs are compared with
what they must be.

With "fixes", each map of editor_fixes.py instead: every preferred quick
fix taken in turn and the map saved.

Usage: run_editors.py COMPANION neovim|emacs [fixes]
Exit status 77 (skipped) where the editor is not installed, unless
TELMCKSUM_REQUIRE_EDITORS=1."""
import os
import shutil
import subprocess
import sys
import tempfile

from editor_fixes import fixes_in  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import run_cases  # noqa: E402

COMPANION, EDITOR = sys.argv[1], sys.argv[2]
MODE = sys.argv[3] if len(sys.argv) > 3 else "tour"
# The README's example map with a blank at the end of rows 1 and 2 (lines 4
# and 5): two failures, told in one round.
MAP = b"Example map\n3 2\nNotes\nwfo \nw t \n123\n456\n" + b"0\n" * 10
INSERT_SLIP = ("or a character too many stands elsewhere in the row; the picture shows the row "
               "against its neighbours")
STEPS = [
    "attached: telmcksum-explain",
    "diagnostic: line 4, column 4, trailing_blank: Hex terrain map error!: row 1 of 2 of the hex "
    "terrain map, 4 expected (W = 3 and the line end), 5 found",
    "diagnostics: line 4 trailing_blank, line 5 trailing_blank",
    "hover: line 4, column 2: row 1 of H = 2 of the hex terrain map (line 4), read up to the "
    "failure / 'f': terrain, weight 3",
    "outline: header, dimensions W = 3, H = 2, skipped line, hex terrain map",
    # One blank after a row of terrain is a guess: a letter typed too many
    # before a blank hexagon looks the same.
    "quick fix: Guess: Remove the white space at the end of line 4 (%s)" % INSERT_SLIP,
    "left: line 5 trailing_blank",
    "quick fix: Guess: Remove the white space at the end of line 5 (%s)" % INSERT_SLIP,
    "saved: no diagnostics",
    "passed",
]


def installed(editor):
    program = {"neovim": "nvim", "emacs": "emacs-nox"}[editor]
    found = shutil.which(program) is not None
    if found and editor == "emacs":
        found = subprocess.run([program, "--batch", "--eval", "(require 'eglot)"],
                               capture_output=True, timeout=60).returncode == 0
    return found


def session(editor, script, map_bytes):
    """The editor with the README's configuration runs `script` on the map
    saved as Main.map: the log it wrote, its status and output, and the map
    as it was saved."""
    with tempfile.TemporaryDirectory() as home:
        # The companion by its name, as the configuration calls it.
        bin_folder = os.path.join(home, "bin")
        os.mkdir(bin_folder)
        os.symlink(os.path.abspath(COMPANION), os.path.join(bin_folder, "telmcksum-explain"))
        maps = os.path.join(home, "maps")
        os.mkdir(maps)
        map_path = os.path.join(maps, "Main.map")
        with open(map_path, "wb") as f:
            f.write(map_bytes)
        log = os.path.join(home, "steps.log")
        environment = dict(os.environ, HOME=home, PATH=bin_folder + os.pathsep + os.environ["PATH"],
                           TELMCKSUM_EDITOR_LOG=log, TELMCKSUM_EDITOR_MAP=map_path,
                           XDG_CONFIG_HOME=os.path.join(home, ".config"),
                           XDG_DATA_HOME=os.path.join(home, ".local/share"),
                           XDG_STATE_HOME=os.path.join(home, ".local/state"))
        if editor == "neovim":
            config = os.path.join(home, ".config", "nvim")
            os.makedirs(config)
            with open(os.path.join(config, "init.lua"), "w") as f:
                f.write(run_cases.readme_block(
                    "-- MAIN.MAP, in any letter case, is a map that telmcksum-explain checks."))
            command = ["nvim", "--headless", "-n", "-i", "NONE", "-c",
                       "luafile " + os.path.join(HERE, script + ".lua"), map_path]
        else:
            init = os.path.join(home, "init.el")
            with open(init, "w") as f:
                f.write(run_cases.readme_block(
                    ";; MAIN.MAP, in any letter case, is a map that telmcksum-explain checks."))
            command = ["emacs-nox", "--batch", "-l", init, "-l",
                       os.path.join(HERE, script + ".el")]
        try:
            run = subprocess.run(command, cwd=maps, env=environment, stdin=subprocess.DEVNULL,
                                 capture_output=True, timeout=120)
            output = (run.stdout + run.stderr).decode(errors="replace")
            status = run.returncode
        except subprocess.TimeoutExpired as timeout:
            output, status = str(timeout), "timeout"
        steps = open(log, encoding="utf-8", errors="surrogateescape").read() \
            if os.path.exists(log) else ""
        with open(map_path, "rb") as f:
            saved = f.read()
    return steps, status, output, saved


def tour():
    """The failing map's diagnostics, hover, outline and quick fixes."""
    steps, status, output, saved = session(EDITOR, EDITOR + "_test", MAP)
    steps = steps.splitlines()
    failures = []
    if steps != STEPS:
        failures.append("the steps:\n  " + "\n  ".join(steps) + "\nexpected:\n  "
                        + "\n  ".join(STEPS) + "\n" + output[-3000:])
    if status != 0:
        failures.append("%s ended with status %r" % (EDITOR, status))
    if saved != MAP.replace(b"wfo \n", b"wfo\n").replace(b"w t \n", b"w t\n"):
        failures.append("the saved map: %r" % saved)
    return failures


def fixes():
    return fixes_in(COMPANION, lambda text: session(EDITOR, EDITOR + "_fixes", text))


def main():
    if not installed(EDITOR):
        if os.environ.get("TELMCKSUM_REQUIRE_EDITORS") == "1":
            print("%s is not installed (apt-get install neovim emacs-nox elpa-eglot)" % EDITOR)
            return 1
        print("skipped: %s is not installed" % EDITOR)
        return 77
    failures = fixes() if MODE == "fixes" else tour()
    for failure in failures:
        print(failure)
    print("%s: %s" % (EDITOR, "failed" if failures else "every step passed"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
