#!/usr/bin/env python3
"""The uninstall beside a staged install: one build of the tool alone, in
a folder of this test's own, installed into a temporary prefix and, with
DESTDIR, into a staging folder, and under another prefix, whose man page
names that prefix's folders. The uninstall without DESTDIR removes the
files of the installs without it only, the one with DESTDIR the staged
ones only, and an uninstall where nothing was installed fails, saying so.

Usage: run_uninstall.py
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import run_cases  # noqa: E402


def files_under(folder):
    return sorted(os.path.relpath(os.path.join(parent, name), folder)
                  for parent, _, names in os.walk(folder) for name in names)


def main():
    failures = []
    environment = {k: v for k, v in os.environ.items() if k not in ("DESTDIR", "CMAKE_GENERATOR")}
    environment.setdefault("CMAKE_BUILD_PARALLEL_LEVEL", "4")

    def run(command, destdir=None, fails=False):
        """The output of `command`, which must exit with 0, or (`fails`)
        with another status: make and ninja each give their own."""
        env = dict(environment)
        if destdir is not None:
            env["DESTDIR"] = destdir
        result = subprocess.run(command, env=env, capture_output=True, text=True)
        if (result.returncode != 0) != fails:
            failures.append("%s%s exited with %d:\n%s%s" % (
                "DESTDIR=%s " % destdir if destdir is not None else "", " ".join(command),
                result.returncode, result.stdout[-2000:], result.stderr[-2000:]))
        return result.stdout + result.stderr

    with tempfile.TemporaryDirectory() as root:
        build = os.path.join(root, "build")
        prefix = os.path.join(root, "prefix")
        stage = os.path.join(root, "stage")
        run(["cmake", "-S", run_cases.SOURCE, "-B", build, "-DTELMCKSUM_COMPANION=OFF",
             "-DTELMCKSUM_DOS=OFF", "-DTELMCKSUM_TESTS=OFF", "-DCMAKE_INSTALL_PREFIX=" + prefix])
        run(["cmake", "--build", build, "--target", "telmcksum"])
        uninstall = ["cmake", "--build", build, "--target", "uninstall"]

        said = " ".join(run(uninstall, fails=True).split())
        if "Nothing to uninstall" not in said:
            failures.append("the uninstall before any install does not say so:\n" + said)

        run(["cmake", "--install", build])
        installed = files_under(prefix)
        if "bin/telmcksum" not in installed:
            failures.append("the install put no bin/telmcksum in %s: %s" % (prefix, installed))
        run(["cmake", "--install", build], destdir=stage)
        staged = files_under(stage)
        # Under another prefix, without DESTDIR: its man page names its
        # folders, and the uninstall without DESTDIR removes it too.
        other = os.path.join(root, "other")
        run(["cmake", "--install", build, "--prefix", other])
        with open(os.path.join(other, "share", "man", "man1", "telmcksum.1")) as f:
            named = [line for line in f.read().splitlines() if "TELMCKSM.COM" in line]
        if ".I %s/share/telmcksum/TELMCKSM.COM" % other not in named:
            failures.append("the man page installed under %s names %s" % (other, named))
        if len(staged) != len(installed):
            failures.append("the staged install holds %s, the real one %s" % (staged, installed))

        elsewhere = os.path.join(root, "elsewhere")
        said = " ".join(run(uninstall, destdir=elsewhere, fails=True).split())
        if "Nothing to uninstall" not in said or "DESTDIR=" + stage not in said:
            failures.append("the uninstall from a DESTDIR never installed into does not name "
                            "the installs there are:\n" + said)
        run(uninstall)
        for what, left, expected in (("the real install", files_under(prefix), []),
                                     ("the install under another prefix", files_under(other), []),
                                     ("the staged install", files_under(stage), staged)):
            if left != expected:
                failures.append("after the uninstall without DESTDIR, %s holds %s, not %s"
                                % (what, left, expected))
        run(uninstall, destdir=stage)
        if files_under(stage):
            failures.append("the uninstall with DESTDIR left %s" % files_under(stage))

        said = " ".join(run(uninstall, fails=True).split())
        if "Nothing to uninstall" not in said:
            failures.append("a second uninstall does not say that nothing is installed:\n" + said)
    return run_cases.report(failures, "%d uninstall steps failed",
                            "each uninstall removed its own install's files")


if __name__ == "__main__":
    sys.exit(main())
