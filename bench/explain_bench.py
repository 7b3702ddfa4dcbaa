#!/usr/bin/env python3
"""Benchmark: telmcksum-explain's plain report against telmcksum on the
same passing map, for each width asked: terrain rows of "wfostdr "
repeated, elevation rows of digits, ten absent layers, some SIZE bytes.
Prints both medians and their ratio, and the tool forced to its plain row
form for scale. The target is a ratio within 3x at 200 MB. Then the peak
resident memory of `--fix` on a map of the same size and W = 254 with a
blank after every terrain row, over the map's size: the target is 1.2x.

Usage: bench/explain_bench.py [--build build] [--size 200M] [--widths 254,20]
                              [--runs 9] [--work DIR]

All figures come from one run on one machine, and only their ratios are
meant to be compared. Medians of interleaved runs; each map is read once
first so that every run finds it in the page cache.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

from run_bench import medians

HERE = os.path.dirname(os.path.abspath(__file__))


def parse_size(text):
    scale = {"K": 1 << 10, "M": 1 << 20, "G": 1 << 30}
    return int(text[:-1]) * scale[text[-1]] if text[-1] in scale else int(text)


def make_map(size, width, folder):
    """The passing map of about `size` bytes; its height."""
    os.makedirs(folder, exist_ok=True)
    height = max(1, size // (2 * (width + 1)))
    terrain = (("wfostdr " * (width // 8 + 1))[:width] + "\n").encode()
    elevation = (("0123456789" * (width // 10 + 1))[:width] + "\n").encode()
    path = os.path.join(folder, "MAIN.MAP")
    chunk = 4096
    with open(path, "wb") as f:
        f.write(b"Benchmark map\n%d %d\nNotes\n" % (width, height))
        for row in (terrain, elevation):
            for done in range(0, height, chunk):
                f.write(row * min(chunk, height - done))
        f.write(b"0\n" * 10)
    with open(path, "rb") as f:
        while f.read(1 << 20):
            pass
    return height


def make_blank_map(size, folder):
    """A map of about `size` bytes, W = 254, with a blank after every
    terrain row for --fix to take away; its size."""
    os.makedirs(folder, exist_ok=True)
    width = 254
    height = max(1, size // (2 * width + 3))
    terrain = (("wfostdr " * 32)[:width] + " \n").encode()
    elevation = (("0123456789" * 26)[:width] + "\n").encode()
    path = os.path.join(folder, "MAIN.MAP")
    with open(path, "wb") as f:
        f.write(b"Benchmark map\n%d %d\nNotes\n" % (width, height))
        for row in (terrain, elevation):
            for done in range(0, height, 4096):
                f.write(row * min(4096, height - done))
        f.write(b"0\n" * 10)
    return os.path.getsize(path)


def fix_memory(build, companion, size, work):
    """The peak resident memory of --fix over the map's size, the largest
    of three runs."""
    folder = os.path.join(work, "fix")
    map_size = make_blank_map(size, folder)
    peak_rss = os.path.join(build, "bench", "peak_rss")
    # One blank after a row may be a letter typed too many before a blank
    # hexagon: each mend is a guess, made as asked (status 3).
    fix = [companion, "--fix", "fixed.map", "--guess"]
    peaks = [int(subprocess.run([peak_rss, folder] + fix, capture_output=True, check=True).stdout)
             for _ in range(3)]
    fixed = subprocess.run(fix, cwd=folder, capture_output=True)
    if fixed.returncode != 3:
        print("--fix does not pass its copy: %s" % fixed.stdout.decode()[-200:])
        return 1
    print()
    print("--fix, W = 254, a blank after every terrain row")
    print("  map %10.1f MiB  peak %10.1f MiB %8.2fx"
          % (map_size / (1 << 20), max(peaks) / 1024, max(peaks) * 1024 / map_size))
    shutil.rmtree(folder)
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build"),
                        help="the build folder, configured with -DTELMCKSUM_BENCH=ON "
                        "(default: build)")
    parser.add_argument("--size", default="200M",
                        help="the size of each map, with K, M or G (default: 200M)")
    parser.add_argument("--widths", default="254,20",
                        help="the widths W of the maps, by commas (default: 254,20)")
    parser.add_argument("--runs", type=int, default=9,
                        help="runs of each command on each map (default: 9)")
    parser.add_argument("--work", help="folder for the maps (default: a temporary one)")
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    tool = os.path.join(build, "telmcksum")
    companion = os.path.join(build, "telmcksum-explain")
    forced = os.path.join(build, "bench", "telmcksum_with")
    work = args.work or tempfile.mkdtemp(prefix="telmcksum-explain-bench-")
    print("telmcksum-explain benchmark: %s maps, %d runs each, interleaved, medians"
          % (args.size, args.runs))
    try:
        for width in (int(w) for w in args.widths.split(",")):
            folder = os.path.join(work, "w%d" % width)
            height = make_map(parse_size(args.size), width, folder)
            checksum = subprocess.run([tool], cwd=folder, capture_output=True)
            report = subprocess.run([companion], cwd=folder, capture_output=True)
            verdict = checksum.stdout.decode().splitlines()[-1]
            if report.returncode != 0 or verdict.split()[-1].encode() not in report.stdout:
                print("the companion does not pass the map with the tool's %s" % verdict)
                return 1
            commands = {"telmcksum": ([tool], folder),
                        "telmcksum-explain": ([companion], folder),
                        "telmcksum, plain forced": ([forced, "plain"], folder)}
            result = medians(commands, args.runs)
            print()
            print("W = %d, H = %d (%s)" % (width, height, verdict))
            for name, seconds in result.items():
                print("  %-26s %8.1f ms %8.2fx" % (name, seconds * 1e3,
                                                   seconds / result["telmcksum"]))
            os.remove(os.path.join(folder, "MAIN.MAP"))
        if fix_memory(build, companion, parse_size(args.size), work) != 0:
            return 1
    finally:
        if not args.work:
            shutil.rmtree(work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
