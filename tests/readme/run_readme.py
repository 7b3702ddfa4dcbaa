#!/usr/bin/env python3
"""Follows the README's own commands, in the order a newcomer types them,
on one fresh copy of the sources: make before and after the presets, the
quick start, the programs from build/, an install with check-maps on the
PATH and its uninstall, make's install and uninstall, the plain CMake lines
with the default generator and with Ninja Multi-Config, the DOS and package
builds. Each command must stand in README.md as it is run here, and its
output, where the README shows one, must be what the README shows; the
sample maps are the shipped ones (examples/maps/).

The one change to a command: the install prefix /usr/local becomes a
folder of the test's own, so that nothing is installed on the machine.

Usage: run_readme.py [SOURCE]   (the sources' top folder; by default the
one this file is in)
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import run_cases  # noqa: E402


def copy_sources(source, clone):
    """The files that a clone holds: those git tracks, and new ones that it
    does not ignore, so that uncommitted work is what is tested."""
    listed = subprocess.run(["git", "-C", source, "ls-files", "-co", "--exclude-standard", "-z"],
                            capture_output=True)
    if listed.returncode != 0:
        shutil.copytree(source, clone, symlinks=True,
                        ignore=shutil.ignore_patterns("build*", ".git"))
        return
    for name in listed.stdout.decode().split("\0"):
        path = os.path.join(source, name)
        if not name or not os.path.lexists(path) or name.startswith("build"):
            continue
        target = os.path.join(clone, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy2(path, target, follow_symlinks=False)


def indented_block(readme, first_line):
    """The lines of the README's indented block that starts with `first_line`
    (without their four blanks)."""
    lines = readme.split("\n")
    start = lines.index("    " + first_line)
    block = []
    for line in lines[start:]:
        if not line.startswith("    "):
            break
        block.append(line[4:])
    return block


class Newcomer:
    def __init__(self, clone, prefix, readme):
        self.clone = clone
        self.prefix = prefix
        self.readme = readme
        self.failures = []
        self.environment = dict(os.environ)
        # The machine is shared: two jobs where a command gives no -j.
        self.environment.setdefault("CMAKE_BUILD_PARALLEL_LEVEL", "2")
        for variable in ("DESTDIR", "CMAKE_GENERATOR", "MAKEFLAGS", "MAKELEVEL", "MFLAGS"):
            self.environment.pop(variable, None)

    def types(self, command, folder=".", expected_status=0, path=None, build=None,
              with_errors=False):
        """Runs `command` as the README prints it, in `folder` of the clone;
        its standard output (and standard error after it, `with_errors`), or
        None when it did not exit with `expected_status`. `build` stands for
        the README's BUILD."""
        if command not in " ".join(self.readme.split()):
            self.failures.append("README.md does not give the command %r" % command)
            return None
        run = command.replace("/usr/local", self.prefix)
        if build:
            run = run.replace("BUILD", build)
        environment = dict(self.environment)
        if path:
            environment["PATH"] = path + os.pathsep + environment["PATH"]
        print("$ " + command.replace("BUILD", build or "BUILD"), flush=True)
        result = subprocess.run(["sh", "-c", run], cwd=os.path.join(self.clone, folder),
                                env=environment, stdin=subprocess.DEVNULL, capture_output=True)
        if result.returncode != expected_status:
            self.failures.append("%s (in %s) exited with %d:\n%s%s" % (
                command, folder, result.returncode, result.stdout.decode(errors="replace")[-3000:],
                result.stderr.decode(errors="replace")[-3000:]))
            return None
        return result.stdout + result.stderr if with_errors else result.stdout

    def check(self, what, actual, expected):
        if actual != expected:
            self.failures.append("%s:\n  expected %r\n  actual   %r" % (what, expected, actual))

    def installed(self):
        """The files and links under the install prefix (os.walk lists a
        link to a file, or a dangling one, among the files)."""
        return sorted(os.path.relpath(os.path.join(folder, name), self.prefix)
                      for folder, _, files in os.walk(self.prefix) for name in files)


def main():
    source = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", ".."))
    with open(os.path.join(source, "README.md")) as f:
        readme = f.read()
    with tempfile.TemporaryDirectory() as root:
        clone = os.path.join(root, "telmcksum")
        prefix = os.path.join(root, "usr", "local")
        copy_sources(source, clone)
        user = Newcomer(clone, prefix, readme)
        bin_dir = os.path.join(prefix, "bin")

        # The quick start's packages, each one that Debian knows.
        line = indented_block(readme, "apt-get install cmake ninja-build make g++ libgtest-dev "
                                      "python3")[0]
        if shutil.which("apt-cache"):
            for package in line.split()[2:]:
                known = subprocess.run(["apt-cache", "show", package], capture_output=True)
                user.check("apt-cache knows %s" % package, known.returncode, 0)

        # make first, in its own folder, then the quick start's presets.
        user.types("make")
        out = user.types("cmake --workflow --preset example", with_errors=True)
        if out is not None:
            text = out.decode().replace("\r", "")
            for line in ("Checksum:  364", "return code: 108"):
                user.check("the example's output holds %r" % line, line in text.splitlines(),
                           True)
        user.types("cmake --workflow --preset test")

        # Use: the programs where the quick start leaves them, then installed.
        user.check("the tool from build/ on the coast map",
                   user.types("cd examples/maps/coast && ../../../build/telmcksum",
                              expected_status=108),
                   run_cases.checksum(364))
        user.types("cmake --install build --prefix /usr/local")
        user.types("ln -s /usr/local/share/telmcksum/check-maps /usr/local/bin/check-maps")
        user.check("the tool on the PATH",
                   user.types("telmcksum", "examples/maps/coast", expected_status=108,
                              path=bin_dir), run_cases.checksum(364))
        # What it prints, and every other printed session, the test
        # printed_sessions compares.
        user.types("check-maps maps/*/", "examples", expected_status=1, path=bin_dir)
        user.types("rm /usr/local/bin/check-maps")
        user.types("cmake --build build --target uninstall")
        user.check("left after the uninstall", user.installed(), [])

        # make after the presets, its tests, install and uninstall.
        user.types("make")
        user.types("make test")
        user.types("make install PREFIX=/usr/local")
        user.check("make install puts the tool in place",
                   os.path.isfile(os.path.join(bin_dir, "telmcksum")), True)
        user.types("make uninstall")
        user.check("left after make uninstall", user.installed(), [])

        # The plain CMake lines: the default generator, in make's folder,
        # then Ninja Multi-Config in a folder of its own.
        for block in ("cmake -S . -B build-make && cmake --build build-make",
                      'cmake -S . -B build-multi -G "Ninja Multi-Config" && cmake --build build-multi'):
            lines = indented_block(readme, block)
            build = lines[0].split()[4]
            for line in lines:
                user.types(line)
            user.check("%s installs the tool" % build,
                       os.path.isfile(os.path.join(bin_dir, "telmcksum")), True)
            user.types("cmake --build BUILD --target uninstall", build=build)
            user.check("left after %s's uninstall" % build, user.installed(), [])

        # The DOS section's build and the packages, over the presets' folder.
        user.types("cmake --preset default && cmake --build --preset default")
        user.check("the DOS program", os.path.isfile(os.path.join(clone, "build", "TELMCKSM.COM")),
                   True)
        user.types("(cd build && cpack)")
        user.check("the .tar.gz", os.path.isfile(
            os.path.join(clone, "build", "telmcksum-1.1-Linux.tar.gz")), True)
        # And make once more, after all of it.
        user.types("make")

    return run_cases.report(user.failures, "%d README steps failed", "every README step passed")


if __name__ == "__main__":
    sys.exit(main())
