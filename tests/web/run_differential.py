#!/usr/bin/env python3
"""Runs the native tool and the node command on the same generated maps, and
run() of the package with each of its builds, and compares standard output
bytes, standard error bytes and the return code; run()'s checksum must be
the one that the native tool printed.

Usage: run_differential.py NATIVE COMMAND PACKAGE NODE
"""
import collections
import concurrent.futures
import json
import os
import random
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "explain"))
import run_cases  # noqa: E402
from run_cases import join  # noqa: E402
from run_explain import damaged_map  # noqa: E402

# The read block of the host builds: maps past it have rows that cross it.
BLOCK = 262144


def random_map(rng):
    """A map of any width up to 254 and any height, rows drawn from bytes
    that the vector forms treat apart (line stops, the end-of-file mark,
    bytes just above it, letters in both cases, signed bytes), sometimes
    damaged; a few are large enough to cross read blocks."""
    width = rng.choice([rng.randrange(255), rng.randrange(15, 50), 254, 16, 32, 31, 33])
    large = rng.random() < 0.03
    height = rng.randrange(BLOCK // (width + 2) + 2, 3 * BLOCK // (width + 2)) if large else \
        rng.randrange(30)
    odd = rng.random() < 0.2
    plain = b" wfostdrWFXa~\x7f\x80\xff\x1b\x1f!"
    stops = b"\t\r\0\x1a\n"

    def row(alphabet):
        row = bytearray(rng.choice(alphabet) for _ in range(width))
        if odd and row and rng.random() < 0.05:
            row[rng.randrange(len(row))] = rng.choice(stops)
        return bytes(row)

    def rows(alphabet):
        if not large:
            return [row(alphabet) for _ in range(height)]
        # A large map's rows come from a few, to keep it quick to make.
        pool = [row(alphabet) for _ in range(64)]
        return [rng.choice(pool) for _ in range(height)]
    lines = [b"random", b"%d %d" % (width, height), b"notes"] + rows(plain) + rows(b"0123456789")
    for _ in range(10):
        present = rng.random() < 0.4
        lines.append(b"1" if present else b"0")
        if present:
            lines += rows(bytes(range(1, 256)) if odd else plain + b"#$%&")
    ends = [b"\n", b"\r\n"]
    data = b"".join(line + rng.choice(ends if rng.random() < 0.1 else ends[:1] if
                                      rng.random() < 0.5 else ends[1:]) for line in lines)
    if rng.random() < 0.1:
        at = rng.randrange(len(data) + 1)
        data = data[:at] + rng.choice([b"\r", b"\n", b"\x1a", b"x"]) + data[at:]
    if rng.random() < 0.05:
        data = data[:rng.randrange(len(data) + 1)]
    return data


def hand_maps():
    """The end-to-end cases' maps, and rows that end just at, before and
    after a read block's end."""
    maps = [files["MAIN.MAP"] for _, files, *_ in run_cases.CASES
            if isinstance(files.get("MAIN.MAP"), bytes)]
    width = 100
    for shift in range(-3, 4):
        for end in (b"\n", b"\r\n"):
            rows = (BLOCK + shift) // (width + len(end)) + 1
            maps.append(join([b"h", b"%d %d" % (width, rows), b"s"] + [b"w" * width] * rows +
                             [b"1" * width] * rows + [b"0"] * 10, end))
    return maps


def row_form_maps():
    """Rows of every width, each ending inside a vector or at its end; and
    rows of the widths about one and two vectors, and the widest, with a
    line stop, the end-of-file mark, a tab or a byte just above the mark at
    the places where a vector form's masks and tests change."""
    maps = []
    for width in range(255):
        terrain = bytes(b" wfostdrWX`{"[(i * 7 + width) % 12] for i in range(width))
        hexside = bytes(0x21 + (i * 37 + width) % 0xDF for i in range(width))
        lines = [b"h", b"%d 2" % width, b"s", terrain, terrain[::-1], b"9" * width, b"0" * width,
                 b"1", hexside, hexside[::-1]] + [b"0"] * 9
        maps.append(join(lines, b"\n" if width % 2 else b"\r\n"))
    for width in (15, 16, 17, 31, 32, 33, 254):
        for at in sorted({0, 1, 15, 16, 17, width // 2, width - 2, width - 1}):
            if at >= width:
                continue
            for stop in b"\t\x1b\0\x1a\r":
                row = bytearray(b"w" * width)
                row[at] = stop
                layer = [b"0"] * 10 if stop % 2 else [b"1", b"#" * width, bytes(row)] + [b"0"] * 9
                lines = [b"h", b"%d 2" % width, b"s", bytes(row) if stop % 2 else b"f" * width,
                         b"s" * width, b"1" * width, b"2" * width]
                maps.append(join(lines + layer))
    return maps


def narrow_row_maps():
    """Narrow rows, several a vector: in one of the first rows or the last
    of the terrain or of a hexside layer, a line end one byte early or
    late, the other line end, or a CR, LF, NUL, tab or end-of-file mark at
    the row's first bytes, its middle, its last byte and its line end."""
    maps = []
    height = 16
    for width in (20, 36, 63):
        terrain = [bytes(b" wfostdrWX`{\x1b"[(i * 7 + r) % 13] for i in range(width))
                   for r in range(height)]
        hexside = [bytes(0x1B + (i * 37 + r) % 0xE5 for i in range(width)) for r in range(height)]
        for end in (b"\n", b"\r\n"):
            other = b"\n" if end == b"\r\n" else b"\r\n"
            for r in (0, 1, height - 1):
                for in_hexside in (False, True):
                    rows = hexside if in_hexside else terrain
                    row = rows[r] + end
                    spoilt = [rows[r][:-1] + end, rows[r] + b"w" + end, rows[r] + other]
                    for stop in b"\r\n\0\t\x1a":
                        for at in sorted({0, 1, width // 2, width - 1, width, width + 1}):
                            if at < len(row):
                                spoilt.append(row[:at] + bytes([stop]) + row[at + 1:])
                    for changed in spoilt:
                        block = [line + end for line in rows]
                        block[r] = changed
                        head = [b"h", b"%d %d" % (width, height), b"s"]
                        elevation = [b"5" * width] * height
                        if in_hexside:
                            data = (join(head) + b"".join(terrain[i] + end for i in range(height))
                                    + join(elevation + [b"1"]) + b"".join(block) + join([b"0"] * 9))
                        else:
                            data = (join(head) + b"".join(block) +
                                    join(elevation + [b"1"] + hexside + [b"0"] * 9))
                        maps.append(data)
    return maps


def run_in(program, folder):
    result = subprocess.run([program], cwd=folder, stdin=subprocess.DEVNULL,
                            capture_output=True)
    return result.stdout, result.stderr, result.returncode


def printed_checksum(stdout):
    match = re.search(rb"Checksum:  (-?\d+)\r\n$", stdout)
    return int(match.group(1)) if match else None


def main():
    native, command, package, node = (os.path.abspath(a) for a in sys.argv[1:5])
    rng = random.Random(20261231)
    maps = hand_maps() + row_form_maps() + narrow_row_maps()
    maps += [damaged_map(rng) for _ in range(1000)]
    maps += [random_map(rng) for _ in range(1200)]
    failures = []
    verdicts = collections.Counter()
    with tempfile.TemporaryDirectory() as root:
        folders = []
        for index, data in enumerate(maps):
            folder = os.path.join(root, "m%04d" % index)
            os.mkdir(folder)
            run_cases.populate(folder, {"MAIN.MAP": data})
            folders.append(folder)
        with concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
            expected = list(pool.map(lambda f: run_in(native, f), folders))
            commands = list(pool.map(lambda f: run_in(command, f), folders))
        modules = {}
        for build in ("simd128", "plain"):
            out = subprocess.run([node, os.path.join(HERE, "run_module.js"), package, build, root,
                                  str(len(maps))], check=True, capture_output=True).stdout
            modules[build] = [json.loads(line) for line in out.splitlines()]
        for index, want in enumerate(expected):
            verdicts[want[1].decode().strip() or ("passes" if want[2] != 255 or
                                                  printed_checksum(want[0]) is not None
                                                  else "sum of -1")] += 1
            if commands[index] != want:
                failures.append("map %d, node command: %r, native: %r" %
                                (index, commands[index], want))
            for build, results in modules.items():
                result = results[index]
                got = (bytes.fromhex(result["stdout"]), bytes.fromhex(result["stderr"]),
                       result["returnCode"])
                if got != want or result["checksum"] != printed_checksum(want[0]):
                    failures.append("map %d, run() on %s: %r, checksum %r; native: %r" %
                                    (index, build, got, result["checksum"], want))
        if failures:
            with open(os.path.join(root, "..", "telmcksum-differential-failures.txt"), "w") as f:
                f.write("\n".join(failures))
    for failure in failures[:20]:
        print("FAIL " + failure[:2000])
    print("verdicts of the native tool: %s" % dict(verdicts.most_common()))
    # Every verdict, passing in good number, or the maps test little.
    if verdicts["passes"] < len(maps) // 4 or len(verdicts) < 8:
        failures.append("too few kinds of verdict: %s" % dict(verdicts))
        print("FAIL " + failures[-1])
    print("%d maps: %d differences between the native tool and the node command or run()"
          % (len(maps), len(failures)) if failures else
          "%d maps: the node command and run() on both builds agree with the native tool"
          % len(maps))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
