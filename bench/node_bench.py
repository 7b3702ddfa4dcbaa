#!/usr/bin/env python3
"""Benchmark of the node command (web/npm/bin/telmcksum.js) against its
peers, measured in one run, interleaved, medians:

1. Start-up: the whole command on examples/MAIN.MAP against `node -e 0`.
   Target: at most 1.3x.
2. A map of --size bytes (bench/make_map, LF): the command's time less its
   time on the example map, against the same for the native tool
   (`telmcksum` of the native build), both on the file in the page cache.
   Target: at most 2x.
3. The peak resident memory of each process on the big map (a child of the
   command not counted; information).

Usage: bench/node_bench.py [--web-build build-web] [--build build]
                           [--runs 15] [--small-runs 40] [--size 200M]
                           [--work DIR]

It needs the web build (cmake --workflow --preset web) and the native one
with the benchmark's programs (cmake --preset default -DTELMCKSUM_BENCH=ON).
All figures come from one run on one machine; compare ratios, not seconds.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
EXAMPLES = os.path.join(SOURCE, "examples")
START_TARGET = 1.3
LARGE_TARGET = 2.0


def need(path, what, how):
    if not os.path.exists(path):
        sys.exit("%s not found: %s\n  %s" % (what, path, how))
    return path


def timed(command, folder):
    """Seconds of the whole process, its peak resident memory in KiB and its
    output."""
    start = time.perf_counter()
    process = subprocess.Popen(command, cwd=folder, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    out = process.stdout.read()
    _, _, usage = os.wait4(process.pid, 0)
    seconds = time.perf_counter() - start
    process.stdout.close()
    process.returncode = 0
    return seconds, usage.ru_maxrss, out


def interleaved(commands, runs):
    """{name: [(seconds, KiB)]} of `runs` rounds, each command once a round;
    one round first unmeasured (page cache, node's own files)."""
    results = {name: [] for name in commands}
    for round_number in range(runs + 1):
        for name, (command, folder) in commands.items():
            seconds, rss, _ = timed(command, folder)
            if round_number > 0:
                results[name].append((seconds, rss))
    return results


def median(samples, index=0):
    return statistics.median(sample[index] for sample in samples)


def spread_ms(samples):
    values = [sample[0] * 1000 for sample in samples]
    return "%.1f ms (%.1f-%.1f)" % (statistics.median(values), min(values), max(values))


def met(ok):
    return "met" if ok else "NOT met"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--web-build", default=os.path.join(SOURCE, "build-web"))
    parser.add_argument("--build", default=os.path.join(SOURCE, "build"))
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--small-runs", type=int, default=40)
    parser.add_argument("--size", default="200M")
    parser.add_argument("--work")
    options = parser.parse_args()

    node = shutil.which("node") or sys.exit("node not found (apt-get install nodejs)")
    command = need(os.path.join(options.web_build, "web", "npm", "bin", "telmcksum.js"),
                   "the node command", "cmake --workflow --preset web")
    native = need(os.path.join(options.build, "telmcksum"), "the native tool",
                  "cmake --preset default -DTELMCKSUM_BENCH=ON && cmake --build --preset default")
    make_map = need(os.path.join(options.build, "bench", "make_map"), "bench/make_map",
                    "cmake --preset default -DTELMCKSUM_BENCH=ON && cmake --build --preset default")
    node_version = subprocess.run([node, "--version"], capture_output=True,
                                  text=True).stdout.strip()

    work = options.work or tempfile.mkdtemp(prefix="telmcksum-node-bench-")
    try:
        big = os.path.join(work, "big")
        os.makedirs(big, exist_ok=True)
        map_path = os.path.join(big, "MAIN.MAP")
        if not os.path.exists(map_path):
            subprocess.run([make_map, options.size, "lf", map_path], check=True)
        with open(map_path, "rb") as f:
            while f.read(1 << 24):
                pass
        # The same last line from both, or the comparison means nothing.
        for folder in (EXAMPLES, big):
            lines = [timed(program, folder)[2].splitlines()[-1:]
                     for program in ([native], [node, command])]
            if lines[0] != lines[1]:
                sys.exit("the node command and the native tool disagree in %s: %r" %
                         (folder, lines))

        print("telmcksum node command benchmark: node %s; web build %s, native build %s"
              % (node_version, options.web_build, options.build))
        print()
        start = interleaved({"node -e 0": ([node, "-e", "0"], EXAMPLES),
                             "command": ([node, command], EXAMPLES)}, options.small_runs)
        ratio = median(start["command"]) / median(start["node -e 0"])
        print("1. Start-up, examples/MAIN.MAP, %d runs interleaved, median (min-max)"
              % options.small_runs)
        print("   node -e 0                   %s" % spread_ms(start["node -e 0"]))
        print("   node command                %s" % spread_ms(start["command"]))
        print("   command / node -e 0: %.2fx; target <= %.1fx: %s"
              % (ratio, START_TARGET, met(ratio <= START_TARGET)))
        print()

        size = os.path.getsize(map_path)
        large = interleaved({"native example": ([native], EXAMPLES),
                             "native big": ([native], big),
                             "command example": ([node, command], EXAMPLES),
                             "command big": ([node, command], big)}, options.runs)
        native_work = median(large["native big"]) - median(large["native example"])
        command_work = median(large["command big"]) - median(large["command example"])
        ratio = command_work / native_work
        print("2. A %s map (%d bytes, LF, in the page cache), %d runs interleaved, "
              "median (min-max)" % (options.size, size, options.runs))
        for name in large:
            print("   %-26s %s" % (name, spread_ms(large[name])))
        print("   after start-up (big less example): native %.1f ms, command %.1f ms"
              % (native_work * 1000, command_work * 1000))
        print("   command / native: %.2fx; target <= %.1fx: %s"
              % (ratio, LARGE_TARGET, met(ratio <= LARGE_TARGET)))
        print()
        print("3. Peak resident memory on the big map, median, a child of the command not counted: "
              "native %d KiB, command %d KiB "
              "(%.1f MiB)" % (median(large["native big"], 1), median(large["command big"], 1),
                              median(large["command big"], 1) / 1024))
    finally:
        if not options.work:
            shutil.rmtree(work)


if __name__ == "__main__":
    main()
