#!/usr/bin/env python3
"""The language server of telmcksum-explain.exe under Wine, through the
transcripts that the POSIX build's server passes (the life cycle, the
diagnostics, the hovers, the quick fixes and the file on disk).

Usage: run_wine_lsp.py TELMCKSUM-EXPLAIN.EXE
Exits with 77 (skipped) when wine or the program is missing, unless the
environment sets TELMCKSUM_REQUIRE_WINE=1, as CI does.
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from run_wine_suite import skip, wine_environment  # noqa: E402


def main():
    exe = os.path.abspath(sys.argv[1])
    if shutil.which("wine") is None:
        return skip("wine is not installed")
    if not os.path.isfile(exe):
        return skip("%s is missing" % exe)
    # A prefix of its own, kept between runs as the suite's is: the Wine
    # server is held for the whole run and ended after it, which would end
    # the other suites' programs in a shared prefix.
    environment = wine_environment()
    environment["WINEPREFIX"] += "-lsp"
    with tempfile.TemporaryDirectory() as root:
        # The transcripts start the server as one program with its arguments:
        # through cmd, whose exit status is the program's exit code as a
        # Windows client sees it. Wine's own status is at times SIGKILL where
        # the process ends while its reader thread waits in ReadFile.
        launcher = os.path.join(root, "telmcksum-explain")
        with open(launcher, "w") as f:
            f.write('#!/bin/sh\nexec wine cmd /c "Z:%s" "$@"\n' % exe.replace("/", "\\"))
        os.chmod(launcher, 0o755)
        # The Wine server and the services that the first program starts
        # hold the standard streams they were started with: started here,
        # away from the pipes of a server under test, whose standard error
        # would never end otherwise. Held for every start, rather than one
        # each.
        quiet = {"stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL,
                 "stderr": subprocess.DEVNULL, "env": environment}
        subprocess.run(["wineserver", "-p"], check=False, **quiet)
        subprocess.run(["wine", "cmd", "/c", "exit"], check=False, timeout=300, **quiet)
        try:
            return subprocess.run([sys.executable, os.path.join(HERE, "..", "lsp",
                                                                "run_transcripts.py"),
                                   launcher, "--windows"], env=environment, cwd=root).returncode
        finally:
            subprocess.run(["wineserver", "-k"], check=False, **quiet)


if __name__ == "__main__":
    sys.exit(main())
