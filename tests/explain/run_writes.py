#!/usr/bin/env python3
"""Tests of where telmcksum-explain writes a picture, a report or a copy:
never to the map under any name that reaches it, through a descriptor, a
FIFO or a device, private from its first byte, under any name that OUT may
have, judged from the bytes written, and nothing left behind by a signal.

Usage: run_writes.py TELMCKSUM-EXPLAIN TELMCKSUM
The FAT image's case needs fusefat and dosfstools and the /dev/stdout case
a private mount namespace, both as root: each is skipped where it cannot
run, unless TELMCKSUM_REQUIRE_FUSE=1 or TELMCKSUM_REQUIRE_NAMESPACE=1.
"""
import hashlib
import os
import re
import resource
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_cases  # noqa: E402
import run_explain  # noqa: E402
from run_cases import example, join  # noqa: E402
from run_explain import leftovers  # noqa: E402

EXPLAIN = None
TOOL = None
IS_THE_MAP = "is the map itself, and a map is never written to"
UNFINISHED = ".telmcksum-explain-unfinished-"
SLOPPY = example(l4=b"wfo ")  # one blank after a row: a copy to mend


def run(arguments, cwd=None, **options):
    result = subprocess.run([EXPLAIN] + arguments, cwd=cwd, stdin=subprocess.DEVNULL,
                            capture_output=True, **options)
    return result.stdout.decode(errors="replace"), result.stderr.decode(errors="replace"), \
        result.returncode


def skip_or_fail(test, variable, why):
    if os.environ.get(variable) == "1":
        test.fail(why + ", and " + variable + "=1")
    test.skipTest(why)


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).digest()


def big_sloppy_map(height=150000):
    """About 30 MB that take a while to write, with one blank to mend."""
    row = b"wf" * 50
    return join([b"h", b"100 %d" % height, b"s", row + b" "] + [row] * (2 * height - 1) +
                [b"0"] * 10)


def caught(arguments, folder, before=None):
    """Starts the companion and stops it while its unfinished file stands
    in `folder` (beside any that stood before): the process and that
    file's name, or None where the run was over first."""
    standing = set(os.listdir(folder))
    process = subprocess.Popen([EXPLAIN] + arguments, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               preexec_fn=before)
    deadline = time.monotonic() + 60
    while process.poll() is None and time.monotonic() < deadline:
        names = [name for name in os.listdir(folder)
                 if name.startswith(".") and name not in standing]
        if names:
            os.kill(process.pid, signal.SIGSTOP)
            if os.path.exists(os.path.join(folder, names[0])):
                return process, names[0]
            os.kill(process.pid, signal.SIGCONT)
    process.communicate()
    return None


def caught_or_fail(test, arguments, folder, before=None):
    for _ in range(20):
        got = caught(arguments, folder, before)
        if got is not None:
            return got
    test.fail("the unfinished file was never seen")


def resumed(process):
    os.kill(process.pid, signal.SIGCONT)
    out, err = process.communicate(timeout=120)
    return out.decode(errors="replace"), err.decode(errors="replace"), process.returncode


class Fixture(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        os.chmod(self.root, 0o755)
        self.addCleanup(shutil.rmtree, self.root)

    def folder(self, name, files):
        path = os.path.join(self.root, name)
        os.makedirs(path)
        run_cases.populate(path, files)
        return path


def refused_spellings(test, base):
    """Every spelling of the map under `base` as OUT is refused, and the
    map stays as it was. `base` holds maps/MYMAP.TXT and maps2/MAIN.MAP."""
    maps, maps2 = os.path.join(base, "maps"), os.path.join(base, "maps2")
    for arguments, out in [
            (["--fix", "maps/mymap.txt", "maps/MYMAP.TXT"], "maps/mymap.txt"),
            (["--fix", "MAPS/mymap.TXT", "maps/MYMAP.TXT"], "MAPS/mymap.TXT"),
            (["--svg", "MAPS2/main.map", "maps2"], "MAPS2/main.map"),
            (["--cells", "Maps2/Main.Map", "maps2/MAIN.MAP"], "Maps2/Main.Map"),
            (["--format=json:maps2/main.MAP", "maps2"], "maps2/main.MAP"),
            (["--fix", "./maps2/../MAPS2/main.map", "maps2"], "./maps2/../MAPS2/main.map")]:
        with test.subTest(arguments=arguments):
            test.assertEqual(run(arguments, cwd=base),
                             ("", "telmcksum-explain: %s: %s\n" % (out, IS_THE_MAP), 2))
            with open(os.path.join(maps, "MYMAP.TXT"), "rb") as f:
                test.assertEqual(f.read(), SLOPPY)
            with open(os.path.join(maps2, "MAIN.MAP"), "rb") as f:
                test.assertEqual(f.read(), SLOPPY)
            test.assertEqual([name.upper() for name in leftovers(maps)], ["MYMAP.TXT"])
            test.assertEqual([name.upper() for name in leftovers(maps2)], ["MAIN.MAP"])


class TheMapUnderAnySpelling(Fixture):
    def test_two_spellings_of_folder_and_name(self):
        """Where the file system tells letter cases apart, a name that the
        tool's lookup takes for the map's is still refused: the folders
        MAPS and maps, and the names that differ in case alone."""
        self.folder("maps", {"MYMAP.TXT": SLOPPY})
        self.folder("maps2", {"MAIN.MAP": SLOPPY})
        os.mkdir(os.path.join(self.root, "MAPS"))
        os.mkdir(os.path.join(self.root, "MAPS2"))
        os.mkdir(os.path.join(self.root, "Maps2"))
        refused_spellings(self, self.root)

    def test_on_a_fat_file_system(self):
        """On a FAT image that fusefat mounts, each spelling has a file
        number of its own: the name alone tells the map."""
        if os.geteuid() != 0 or not os.path.exists("/dev/fuse"):
            skip_or_fail(self, "TELMCKSUM_REQUIRE_FUSE", "FUSE needs root and /dev/fuse")
        if shutil.which("fusefat") is None or shutil.which("mkfs.fat") is None:
            skip_or_fail(self, "TELMCKSUM_REQUIRE_FUSE", "fusefat and dosfstools are not installed")
        image, mount = os.path.join(self.root, "fat.img"), os.path.join(self.root, "mnt")
        os.mkdir(mount)
        subprocess.run(["mkfs.fat", "-C", image, "4096"], check=True, capture_output=True)
        mounted = subprocess.run(["fusefat", "-o", "rw+", image, mount], capture_output=True)
        if mounted.returncode != 0:
            skip_or_fail(self, "TELMCKSUM_REQUIRE_FUSE",
                         "fusefat cannot mount here: " + mounted.stderr.decode(errors="replace"))
        self.addCleanup(subprocess.run, ["fusermount", "-u", mount], capture_output=True)
        for folder, name in (("maps", "MYMAP.TXT"), ("maps2", "MAIN.MAP")):
            os.mkdir(os.path.join(mount, folder))
            with open(os.path.join(mount, folder, name), "wb") as f:
                f.write(SLOPPY)
        self.assertNotEqual(os.stat(os.path.join(mount, "maps", "mymap.txt")).st_ino,
                            os.stat(os.path.join(mount, "maps", "MYMAP.TXT")).st_ino)
        refused_spellings(self, mount)


class Written(Fixture):
    def test_verdict_is_of_the_copy_written(self):
        """OUT's folder swapped for one with a failing map at OUT's name
        while the copy is written: the verdict is still the copy's."""
        maps = self.folder("maps", {"MAIN.MAP": big_sloppy_map()})
        out_folder = os.path.join(self.root, "d")
        os.mkdir(out_folder)
        out = os.path.join(out_folder, "out.map")
        process, _ = caught_or_fail(self, ["--fix", out, maps], out_folder)
        os.rename(out_folder, out_folder + ".old")
        self.folder("d", {"out.map": example(l6=b"12")})
        said, err, status = resumed(process)
        self.assertEqual((err, status), ("", 0))
        self.assertRegex(said, re.escape(out) + r": passes, checksum -?\d+, return code \d+\n$")
        with open(out, "rb") as f:
            self.assertEqual(f.read(), example(l6=b"12"))
        self.assertEqual(leftovers(out_folder + ".old"), ["out.map"])

    def test_private_from_the_first_byte(self):
        """The unfinished file has the mode of the file it replaces, or the
        umask's for a new one, from its first byte."""
        maps = self.folder("maps", {"MAIN.MAP": big_sloppy_map()})
        for existing, mask, expected in [(0o600, 0o022, 0o600), (0o640, 0o077, 0o640),
                                         (None, 0o077, 0o600), (None, 0o027, 0o640)]:
            for option in ("--fix", "--svg"):
                with self.subTest(existing=existing, mask=mask, option=option):
                    out_folder = self.folder("out-%s-%o-%o" % (option, existing or 0, mask), {})
                    out = os.path.join(out_folder, "out")
                    if existing is not None:
                        with open(out, "wb") as f:
                            f.write(b"old")
                        os.chmod(out, existing)
                    process, name = caught_or_fail(self, [option, out, maps], out_folder,
                                                   lambda mask=mask: os.umask(mask))
                    mode = stat.S_IMODE(os.stat(os.path.join(out_folder, name)).st_mode)
                    self.assertEqual(resumed(process)[2], 0 if option == "--fix" else 1)
                    self.assertEqual(mode, expected)
                    self.assertEqual(stat.S_IMODE(os.stat(out).st_mode), expected)

    def test_names_up_to_the_longest(self):
        maps = self.folder("maps", {"MAIN.MAP": SLOPPY})
        for length in (200, 242, 255):
            name = "n" * (length - 4) + ".map"
            for option in ("--fix", "--svg"):
                with self.subTest(length=length, option=option):
                    out = os.path.join(self.root, name)
                    said, err, status = run([option, out, maps])
                    self.assertEqual((err, status), ("", 0 if option == "--fix" else 1))
                    self.assertTrue(os.path.isfile(out))
                    os.remove(out)
        self.assertEqual(leftovers(self.root), ["maps"])


# What each signal's default does, in the status that a shell shows.
ENDING_SIGNALS = ["SIGHUP", "SIGQUIT", "SIGTERM", "SIGABRT", "SIGALRM", "SIGUSR1", "SIGUSR2",
                  "SIGXCPU", "SIGVTALRM", "SIGPROF", "SIGSYS", "SIGPWR", "SIGIO", "SIGRTMIN",
                  "SIGRTMAX"]


def no_core():
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


class Signals(Fixture):
    def test_nothing_left_by_a_signal(self):
        """Each signal that ends the run removes the unfinished file first,
        and the run ends as the signal's default ends it."""
        maps = self.folder("maps", {"MAIN.MAP": big_sloppy_map()})
        for name in ENDING_SIGNALS + ["SIGINT"]:
            number = getattr(signal, name, None)
            if number is None:
                continue
            for option in ("--fix", "--svg", "--cells"):
                with self.subTest(signal=name, option=option):
                    out_folder = self.folder("%s%s" % (name, option), {})
                    out = os.path.join(out_folder, "out")
                    process, _ = caught_or_fail(self, [option, out, maps], out_folder, no_core)
                    os.kill(process.pid, number)
                    status = resumed(process)[2]
                    self.assertEqual(status, 255 if name == "SIGINT" else -number)
                    self.assertEqual(leftovers(out_folder), [])

    def test_sigkill_leaves_a_name_that_tells(self):
        """SIGKILL leaves the unfinished file, under a name that tells whose
        it is, and a later run interrupted in the same folder removes only
        its own."""
        maps = self.folder("maps", {"MAIN.MAP": big_sloppy_map()})
        out_folder = self.folder("out", {})
        out = os.path.join(out_folder, "out.svg")
        process, left = caught_or_fail(self, ["--svg", out, maps], out_folder)
        os.kill(process.pid, signal.SIGKILL)
        self.assertEqual(resumed(process)[2], -signal.SIGKILL)
        self.assertRegex(left, "^" + re.escape(UNFINISHED) + "[A-Za-z]{8}$")
        self.assertEqual(leftovers(out_folder), [left])
        process, own = caught_or_fail(self, ["--svg", out, maps], out_folder)
        self.assertNotEqual(own, left)
        os.kill(process.pid, signal.SIGTERM)
        self.assertEqual(resumed(process)[2], -signal.SIGTERM)
        self.assertEqual(leftovers(out_folder), [left])


class OutOfMemory(Fixture):
    def test_message_names_the_map(self):
        if run_explain.is_sanitized(EXPLAIN):
            self.skipTest("a sanitizer build cannot start under a memory limit")
        if run_explain.is_emulated(EXPLAIN):
            self.skipTest("under an emulator the limit binds the emulator, not the program")
        maps = self.folder("maps", {"MAIN.MAP": big_sloppy_map(300000)})
        out = os.path.join(self.root, "out.map")
        for megabytes in (40, 60, 80):
            limit = megabytes << 20
            with self.subTest(megabytes=megabytes):
                said, err, status = run(
                    ["--fix", out, maps],
                    preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit)))
                self.assertEqual((err, status),
                                 ("telmcksum-explain: %s: not enough memory\n" % maps, 2))
        self.assertEqual(leftovers(self.root), ["maps"])


def main():
    global EXPLAIN, TOOL
    EXPLAIN, TOOL = (os.path.abspath(path) for path in sys.argv[1:3])
    run_explain.EXPLAIN, run_explain.TOOL = EXPLAIN, TOOL
    unittest.main(argv=sys.argv[:1], verbosity=1)


if __name__ == "__main__":
    main()
