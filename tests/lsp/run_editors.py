#!/usr/bin/env python3
"""A real editor with the README's configuration for the language server,
as printed: Neovim run headless with neovim_test.lua, or Emacs in batch
with eglot and emacs_test.el. Each opens a failing map, reads the
diagnostics, hovers a hexagon, lists the outline, applies the quick fix,
saves and sees the diagnostics clear; the steps it logs are compared with
what they must be.

Usage: run_editors.py COMPANION neovim|emacs
Exit status 77 (skipped) where the editor is not installed, unless
TELMCKSUM_REQUIRE_EDITORS=1."""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import run_cases  # noqa: E402

COMPANION, EDITOR = sys.argv[1], sys.argv[2]
# The README's example map with a blank at the end of row 1 (line 4).
MAP = b"Example map\n3 2\nNotes\nwfo \nw t\n123\n456\n" + b"0\n" * 10
STEPS = [
    "attached: telmcksum-explain",
    "diagnostic: line 4, column 4, trailing_blank: Hex terrain map error!: row 1 of 2 of the hex "
    "terrain map, 4 expected (W = 3 and the line end), 5 found",
    "hover: line 4, column 2: row 1 of H = 2 of the hex terrain map (line 4), read up to the "
    "failure / 'f': terrain, weight 3",
    "outline: header, dimensions W = 3, H = 2, skipped line, hex terrain map",
    "quick fix: Remove the white space at the end of line 4",
    "saved: no diagnostics",
    "passed",
]


def main():
    program = {"neovim": "nvim", "emacs": "emacs-nox"}[EDITOR]
    installed = shutil.which(program) is not None
    if installed and EDITOR == "emacs":
        installed = subprocess.run([program, "--batch", "--eval", "(require 'eglot)"],
                                   capture_output=True, timeout=60).returncode == 0
    if not installed:
        if os.environ.get("TELMCKSUM_REQUIRE_EDITORS") == "1":
            print("%s is not installed (apt-get install neovim emacs-nox elpa-eglot)" % EDITOR)
            return 1
        print("skipped: %s is not installed" % EDITOR)
        return 77
    with tempfile.TemporaryDirectory() as home:
        # The companion by its name, as the configuration calls it.
        bin_folder = os.path.join(home, "bin")
        os.mkdir(bin_folder)
        os.symlink(os.path.abspath(COMPANION), os.path.join(bin_folder, "telmcksum-explain"))
        maps = os.path.join(home, "maps")
        os.mkdir(maps)
        map_path = os.path.join(maps, "Main.map")
        with open(map_path, "wb") as f:
            f.write(MAP)
        log = os.path.join(home, "steps.log")
        environment = dict(os.environ, HOME=home, PATH=bin_folder + os.pathsep + os.environ["PATH"],
                           TELMCKSUM_EDITOR_LOG=log, TELMCKSUM_EDITOR_MAP=map_path,
                           XDG_CONFIG_HOME=os.path.join(home, ".config"),
                           XDG_DATA_HOME=os.path.join(home, ".local/share"),
                           XDG_STATE_HOME=os.path.join(home, ".local/state"))
        if EDITOR == "neovim":
            config = os.path.join(home, ".config", "nvim")
            os.makedirs(config)
            with open(os.path.join(config, "init.lua"), "w") as f:
                f.write(run_cases.readme_block(
                    "-- MAIN.MAP, in any letter case, is a map that telmcksum-explain checks."))
            command = ["nvim", "--headless", "-n", "-i", "NONE", "-c",
                       "luafile " + os.path.join(HERE, "neovim_test.lua"), map_path]
        else:
            init = os.path.join(home, "init.el")
            with open(init, "w") as f:
                f.write(run_cases.readme_block(
                    ";; MAIN.MAP, in any letter case, is a map that telmcksum-explain checks."))
            command = ["emacs-nox", "--batch", "-l", init, "-l",
                       os.path.join(HERE, "emacs_test.el")]
        try:
            run = subprocess.run(command, cwd=maps, env=environment, stdin=subprocess.DEVNULL,
                                 capture_output=True, timeout=120)
            output = (run.stdout + run.stderr).decode(errors="replace")
            status = run.returncode
        except subprocess.TimeoutExpired as timeout:
            output, status = str(timeout), "timeout"
        steps = open(log).read().splitlines() if os.path.exists(log) else []
        with open(map_path, "rb") as f:
            saved = f.read()
    expected = STEPS
    failures = []
    if steps != expected:
        failures.append("the steps:\n  " + "\n  ".join(steps) + "\nexpected:\n  "
                        + "\n  ".join(expected) + "\n" + output[-3000:])
    if status != 0:
        failures.append("%s ended with status %r" % (program, status))
    if saved != MAP.replace(b"wfo \n", b"wfo\n"):
        failures.append("the saved map: %r" % saved)
    for failure in failures:
        print(failure)
    print("%s: %s" % (EDITOR, "failed" if failures else "every step passed"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
