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
SLOPPY = example(l4=b"wfo  ")  # two blanks after a row: a copy to mend, certainly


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
    """About 30 MB that take a while to write, with two blanks to mend."""
    row = b"wf" * 50
    return join([b"h", b"100 %d" % height, b"s", row + b"  "] + [row] * (2 * height - 1) +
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
        """The unfinished file is never wider than the file it replaces, or
        than the umask allows for a new one, from its first byte; the copy
        has that mode."""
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
                    # Never wider: where the umask takes bits that the file it
                    # replaces has, they are given back at once, and the run
                    # may be caught before that.
                    self.assertEqual(mode & ~expected, 0, oct(mode))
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


# A cross build's tests run the programs through an emulator.
EMULATED = os.environ.get("TELMCKSUM_EMULATED") == "1"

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
            # qemu-user keeps the real-time signals for itself: a program
            # it runs never sees them as sent.
            if number is None or (name.startswith("SIGRT") and EMULATED):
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


OUTPUTS = [["--svg"], ["--cells"], ["--format=json:"], ["--fix"]]


def with_out(option, out):
    return [option[0] + out] if option[0].endswith(":") else option + [out]


class Through(Fixture):
    """A descriptor, a FIFO or a device at OUT is written through, never
    replaced; "-" is standard output."""

    def setUp(self):
        super().setUp()
        self.maps = self.folder("maps", {"MAIN.MAP": SLOPPY})
        self.expected = {}
        for option in OUTPUTS:
            out = os.path.join(self.root, "expected")
            said, err, status = run(with_out(option, out) + [self.maps])
            self.assertEqual(err, "")
            with open(out, "rb") as f:
                self.expected[option[0]] = f.read()
            os.remove(out)

    def written_to(self, option, out, **options):
        options.setdefault("stdout", subprocess.PIPE)
        result = subprocess.run([EXPLAIN] + with_out(option, out) + [self.maps], cwd=self.root,
                                stdin=subprocess.DEVNULL, stderr=subprocess.PIPE, **options)
        return result.stdout or b"", result.stderr.decode(errors="replace"), result.returncode

    def test_dash_is_standard_output(self):
        """With "-", the output has standard output to itself: the report,
        or --fix's changes and verdict, go to standard error."""
        for option in OUTPUTS:
            with self.subTest(option=option):
                out, err, status = self.written_to(option, "-")
                self.assertEqual(out, self.expected[option[0]])
                if option[0] == "--fix":
                    self.assertEqual(status, 0)
                    self.assertTrue(err.startswith("%s/MAIN.MAP:4: 2 blanks" % self.maps), err)
                    self.assertTrue(err.endswith("-: passes, checksum 364, return code 108\n"))
                else:
                    self.assertEqual(status, 1)
                    self.assertTrue(err.startswith(self.maps + ": Hex terrain map error!"), err)
        self.assertEqual(leftovers(self.root), ["maps"])
        # The copy is checked from its bytes as they pass, kept in a private
        # file of the temporary folder, which is left empty; where there is
        # none, nothing is written.
        scratch = os.path.join(self.root, "scratch")
        os.mkdir(scratch)
        for folder, expected in ((scratch, 0), (os.path.join(self.root, "none"), 2)):
            with self.subTest(temporary=folder):
                out, err, status = self.written_to(["--fix"], "-",
                                                   env=dict(os.environ, TMPDIR=folder))
                self.assertEqual((status, os.listdir(scratch)), (expected, []))
                if expected == 2:
                    self.assertEqual((out, err), (b"", "telmcksum-explain: -: cannot be read "
                                                  "back: no private file can be made in the "
                                                  "temporary folder (TMPDIR) to check the copy "
                                                  "from\n"))
        os.rmdir(scratch)
        target = os.path.join(self.root, "target")
        with open(target, "wb") as f:
            result = subprocess.run([EXPLAIN, "--svg", target, "--cells", "/dev/stdout",
                                     self.maps], stdin=subprocess.DEVNULL, stdout=f,
                                    stderr=subprocess.PIPE)
        self.assertEqual((result.stderr, result.returncode),
                         (b"telmcksum-explain: --cells: names the file of --svg\n"
                          b"Try 'telmcksum-explain --help' for more information.\n", 2))
        os.remove(target)
        self.assertEqual(run(["--svg", "-", "--cells", "-", self.maps], cwd=self.root),
                         ("", "telmcksum-explain: --cells: names the file of --svg\n"
                          "Try 'telmcksum-explain --help' for more information.\n", 2))

    def test_descriptors(self):
        """/dev/stdout, /dev/fd/N and /proc/self/fd/N write through the
        descriptor itself, which keeps its offset: an append appends."""
        for name in ("/dev/stdout", "/dev/fd/%d", "/proc/self/fd/%d"):
            for option in OUTPUTS:
                with self.subTest(name=name, option=option[0]):
                    target = os.path.join(self.root, "target")
                    with open(target, "wb") as f:
                        f.write(b"before\n")
                    with open(target, "ab") as f:
                        if name == "/dev/stdout":
                            out, err, status = self.written_to(option, name, stdout=f)
                            err = out.decode() + err
                        else:
                            descriptor = os.dup(f.fileno())
                            self.addCleanup(os.close, descriptor)
                            out, err, status = self.written_to(option, name % descriptor,
                                                               pass_fds=[descriptor])
                    self.assertEqual(status, 0 if option[0] == "--fix" else 1, err)
                    with open(target, "rb") as f:
                        self.assertEqual(f.read(), b"before\n" + self.expected[option[0]])
                    self.assertEqual(leftovers(self.root), ["maps", "target"])
        self.assertEqual(self.written_to(["--svg"], "/dev/fd/9")[1:],
                         ("telmcksum-explain: /dev/fd/9: Bad file descriptor\n", 2))

    def test_fifo_and_device(self):
        fifo = os.path.join(self.root, "fifo")
        os.mkfifo(fifo)
        for option in OUTPUTS:
            with self.subTest(option=option[0]):
                got = []
                def read():
                    with open(fifo, "rb") as f:
                        got.append(f.read())
                reader = threading.Thread(target=read, daemon=True)
                reader.start()
                status = self.written_to(option, fifo, timeout=60)[2]
                reader.join(timeout=10)
                if reader.is_alive():
                    # A run that never opened the FIFO leaves its reader
                    # waiting for a writer.
                    os.close(os.open(fifo, os.O_WRONLY | os.O_NONBLOCK))
                    reader.join(timeout=10)
                self.assertEqual(status, 0 if option[0] == "--fix" else 1)
                self.assertEqual(got, [self.expected[option[0]]])
                self.assertTrue(stat.S_ISFIFO(os.stat(fifo).st_mode))
                self.assertEqual(self.written_to(option, "/dev/null")[1:],
                                 ("", 0 if option[0] == "--fix" else 1))
                self.assertTrue(stat.S_ISCHR(os.stat("/dev/null").st_mode))
        self.assertEqual(leftovers(self.root), ["fifo", "maps"])

    def test_nothing_created_in_a_system_folder(self):
        if not os.path.isdir("/dev/shm"):
            self.skipTest("no /dev/shm here")
        name = "/dev/shm/telmcksum-explain-test-%d.svg" % os.getpid()
        self.assertEqual(run(["--svg", name, self.maps]),
                         ("", "telmcksum-explain: %s: is in a folder of the system's, where "
                          "nothing is replaced: a picture is written there only through a "
                          "descriptor, a FIFO or a device\n" % name, 2))
        self.assertFalse(os.path.exists(name))

    def test_the_map_through_a_descriptor(self):
        the_map = os.path.join(self.maps, "MAIN.MAP")
        for name in ("/dev/stdout", "-"):
            for option in OUTPUTS:
                with self.subTest(name=name, option=option[0]):
                    with open(the_map, "ab") as f:
                        out, err, status = self.written_to(option, name, stdout=f)
                    self.assertEqual((err, status), ("telmcksum-explain: %s: %s\n" % (
                        name, IS_THE_MAP), 2))
                    with open(the_map, "rb") as f:
                        self.assertEqual(f.read(), SLOPPY)

    def test_system_links_in_a_private_mount_namespace(self):
        """As root, where /dev is the system's: the links /dev/stdout and
        /dev/stderr stay links, and the output goes through them. Run in a
        mount namespace of its own over a /dev of its own, so that a fault
        harms nothing of the machine's."""
        if os.geteuid() != 0 or shutil.which("unshare") is None:
            skip_or_fail(self, "TELMCKSUM_REQUIRE_NAMESPACE",
                         "a private mount namespace needs root and unshare")
        script = r"""
            set -e
            mount --make-rprivate /
            mount -t tmpfs none /dev
            ln -s /proc/self/fd/1 /dev/stdout
            ln -s /proc/self/fd/2 /dev/stderr
            ln -s /proc/self/fd /dev/fd
            for option in --svg --cells --format=json: --fix; do
                for out in /dev/stdout /dev/stderr; do
                    case $option in
                        *:) arguments="$option$out" ;;
                        *) arguments="$option $out" ;;
                    esac
                    status=0
                    "$1" $arguments "$2" > "$3/$option-${out#/dev/}" 2>&1 || status=$?
                    echo "$option $out $status"
                    test -L /dev/stdout && test -L /dev/stderr
                done
            done
            ls -A /dev
        """
        probe = subprocess.run(["unshare", "-m", "true"], capture_output=True)
        if probe.returncode != 0:
            skip_or_fail(self, "TELMCKSUM_REQUIRE_NAMESPACE",
                         "unshare -m cannot run here: " + probe.stderr.decode(errors="replace"))
        result = subprocess.run(["unshare", "-m", "sh", "-c", script, "sh", EXPLAIN, self.maps,
                                 self.root], capture_output=True, stdin=subprocess.DEVNULL)
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.decode().splitlines()
        self.assertEqual(sorted(lines[-3:]), ["fd", "stderr", "stdout"])
        for option in OUTPUTS:
            status = 0 if option[0] == "--fix" else 1
            for out in ("stdout", "stderr"):
                self.assertIn("%s /dev/%s %d" % (option[0], out, status), lines)
                with open(os.path.join(self.root, "%s-%s" % (option[0], out)), "rb") as f:
                    self.assertIn(self.expected[option[0]], f.read())


def blank_after_each_row(height):
    """A map of W = 254 whose every terrain row has a blank after it, to
    mend: some 510 bytes a row."""
    terrain = (b"wfostdr " * 32)[:254]
    elevation = (b"0123456789" * 26)[:254]
    return join([b"h", b"254 %d" % height, b"s"] + [terrain + b" "] * height +
                [elevation] * height + [b"0"] * 10)


class OutOfMemory(Fixture):
    def setUp(self):
        super().setUp()
        if run_explain.is_sanitized(EXPLAIN):
            self.skipTest("a sanitizer build cannot start under a memory limit")
        if run_explain.is_emulated(EXPLAIN):
            self.skipTest("under an emulator the limit binds the emulator, not the program")

    def fix_under(self, megabytes, maps, out):
        # One blank after a row may be a letter typed too many before a
        # blank hexagon: each mend is a guess, made as asked (status 3).
        limit = megabytes << 20
        return run(["--fix", out, "--guess", maps],
                   preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit)))

    def test_message_names_the_map(self):
        maps = self.folder("maps", {"MAIN.MAP": big_sloppy_map(300000)})
        out = os.path.join(self.root, "out.map")
        for megabytes in (40, 60, 80):
            with self.subTest(megabytes=megabytes):
                said, err, status = self.fix_under(megabytes, maps, out)
                self.assertEqual((err, status),
                                 ("telmcksum-explain: %s: not enough memory: --fix holds the "
                                  "map, 62 MB, and needs some 74 MB in all\n" % maps, 2))
        self.assertEqual(leftovers(self.root), ["maps"])

    def test_fix_fits_in_a_little_over_the_map(self):
        # The program's own needs: the least limit, in steps of 4 MiB, under
        # which a small map is mended.
        small = self.folder("small", {"MAIN.MAP": blank_after_each_row(10)})
        out = os.path.join(self.root, "out.map")
        base = next(megabytes for megabytes in range(8, 200, 4)
                    if self.fix_under(megabytes, small, out)[2] == 3)
        height = 80000
        maps = self.folder("maps", {"MAIN.MAP": blank_after_each_row(height)})
        size = os.path.getsize(os.path.join(maps, "MAIN.MAP")) / (1 << 20)
        said, err, status = self.fix_under(int(base + 1.25 * size), maps, out)
        self.assertEqual((err, status), ("", 3))
        self.assertRegex(said.splitlines()[-1], r"out\.map: passes, checksum -?\d+, return code \d+$")
        self.assertEqual(said.count("\n"), height + 1)
        said, err, status = self.fix_under(int(base + 0.5 * size), maps, out)
        self.assertRegex(err, r"^telmcksum-explain: %s: not enough memory: --fix holds the "
                         r"map, 42 MB, and needs some 50 MB in all\n$" % re.escape(maps))
        self.assertEqual(status, 2)


def main():
    global EXPLAIN, TOOL
    EXPLAIN, TOOL = (os.path.abspath(path) for path in sys.argv[1:3])
    run_explain.EXPLAIN, run_explain.TOOL = EXPLAIN, TOOL
    unittest.main(argv=sys.argv[:1], verbosity=1)


if __name__ == "__main__":
    main()
