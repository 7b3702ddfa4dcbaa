#!/usr/bin/env python3
"""Benchmark: telmcksum, and the tool with each of its row forms forced
(bench/telmcksum_with), against `wc -l`, `dd bs=1M`, the floor of any
reader (bench/byte_floor: the file read in the tool's blocks and every byte
added once with vectors) and a port on the C library's fgets/fscanf, on the
same generated ~1 GiB map with LF and with CR LF line ends; peak resident
memory for a 1 KiB and the 1 GiB map; and the whole process on the small
example map against /bin/true.

Usage: bench/run_bench.py [--build build] [--size 1G] [--runs 5] [--small-runs 300]
                          [--work DIR] [--pin CPU] [--widths 20,36,40,254] [--widths-only]

--widths adds a table of the tool and its forms against `wc -l` on maps of
each row width, LF and CR LF, of --size bytes each; --widths-only prints
that table alone. --pin runs every command on the one processor CPU.

All figures come from one run on one machine, and only their ratios are
meant to be compared. Medians of interleaved runs; the map is read once
first so that every run finds it in the page cache.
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


def run(argv, cwd):
    """Wall time in seconds of one whole process."""
    with open(os.devnull, "wb") as null:
        start = time.perf_counter()
        subprocess.run(argv, cwd=cwd, stdout=null, stderr=null)
        return time.perf_counter() - start


def peak_rss(probe, tool, folder):
    """Peak resident memory in KiB, the largest of three runs."""
    return max(int(subprocess.run([probe, folder, tool], capture_output=True, check=True)
                   .stdout) for _ in range(3))


def medians(commands, runs):
    """Runs each command `runs` times, interleaved; median wall time."""
    times = {name: [] for name in commands}
    for _ in range(runs):
        for name, (argv, cwd) in commands.items():
            times[name].append(run(argv, cwd))
    return {name: statistics.median(values) for name, values in times.items()}


def make_map(make_map_tool, size, line_end, folder, width=None):
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "MAIN.MAP")
    argv = [make_map_tool, size, line_end, path] + ([str(width)] if width else [])
    subprocess.run(argv, check=True)
    with open(path, "rb") as f:
        while f.read(1 << 20):
            pass
    return path


def same_outputs(commands):
    """Whether the last output line of every command is the same; that line."""
    outputs = {subprocess.run(argv, cwd=cwd, capture_output=True).stdout.replace(
        b"\r", b"").split(b"\n")[-2] for argv, cwd in commands.values()}
    return outputs.pop().decode() if len(outputs) == 1 else None


def width_table(widths, args, generator, tool, forced, forms, wc, work):
    """The tool and each forced form against wc -l, for each width and line end."""
    print()
    print("row widths, %s maps: median seconds and / wc -l" % args.size)
    names = ["telmcksum"] + forms
    print("  %-10s" % "" + "".join("%16s" % name for name in names) + "%10s" % "wc -l")
    for width in widths:
        for line_end in ("lf", "crlf"):
            folder = os.path.join(work, "w%d%s" % (width, line_end))
            path = make_map(generator, args.size, line_end, folder, width=width)
            commands = {"telmcksum": ([tool], folder)}
            for form in forms:
                commands[form] = ([forced, form], folder)
            if same_outputs(commands) is None:
                print("the tool's forms disagree at W = %d, %s" % (width, line_end))
                return 1
            commands["wc -l"] = ([wc, "-l", path], None)
            result = medians(commands, args.runs)
            print("  W=%-3d %-4s" % (width, line_end.upper()) + "".join(
                "%7.3f s %5.2fx" % (result[name], result[name] / result["wc -l"])
                for name in names) + "%8.3f s" % result["wc -l"])
            os.remove(path)
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build"),
                        help="the build folder, configured with -DTELMCKSUM_BENCH=ON "
                        "(default: build)")
    parser.add_argument("--size", default="1G",
                        help="the size of the big map, with K, M or G (default: 1G)")
    parser.add_argument("--runs", type=int, default=5,
                        help="runs of each command on the big maps (default: 5)")
    parser.add_argument("--small-runs", type=int, default=300,
                        help="runs of the tool and /bin/true on the example map (default: 300)")
    parser.add_argument("--work", help="folder for the maps (default: a temporary one)")
    parser.add_argument("--pin", type=int,
                        help="run every command on this one processor (default: any)")
    parser.add_argument("--widths",
                        help="row widths, comma-separated, for a table against wc -l alone")
    parser.add_argument("--widths-only", action="store_true",
                        help="print the table of --widths alone")
    args = parser.parse_args()
    if args.pin is not None:
        # The children inherit it.
        os.sched_setaffinity(0, {args.pin})

    build = os.path.abspath(args.build)
    tool = os.path.join(build, "telmcksum")
    forced = os.path.join(build, "bench", "telmcksum_with")
    port = os.path.join(build, "bench", "libc_port")
    floor = os.path.join(build, "bench", "byte_floor")
    generator = os.path.join(build, "bench", "make_map")
    probe = os.path.join(build, "bench", "peak_rss")
    wc = shutil.which("wc")
    dd = shutil.which("dd")
    true = shutil.which("true")
    forms = subprocess.run([forced, "--list"], capture_output=True, check=True,
                           text=True).stdout.split()
    work = args.work or tempfile.mkdtemp(prefix="telmcksum-bench-")
    print("telmcksum benchmark: %s, %d runs each, interleaved, medians%s" % (
        args.size, args.runs, "" if args.pin is None else ", on processor %d" % args.pin))
    big_rss = {}
    try:
        if args.widths:
            widths = [int(width) for width in args.widths.split(",")]
            if width_table(widths, args, generator, tool, forced, forms, wc, work) != 0:
                return 1
        if args.widths_only:
            return 0
        for line_end in ("lf", "crlf"):
            folder = os.path.join(work, line_end)
            path = make_map(generator, args.size, line_end, folder)
            commands = {"telmcksum": ([tool], folder)}
            for form in forms:
                commands["telmcksum, %s forced" % form] = ([forced, form], folder)
            commands.update({"wc -l": ([wc, "-l", path], None),
                             "dd bs=1M": ([dd, "if=" + path, "of=/dev/null", "bs=1M"], None),
                             "byte floor": ([floor], folder), "libc port": ([port], folder)})
            outputs = {subprocess.run(argv, cwd=cwd, capture_output=True).stdout.replace(
                b"\r", b"").split(b"\n")[-2] for name, (argv, cwd) in commands.items()
                if name.startswith("telmcksum") or name == "libc port"}
            if len(outputs) != 1:
                print("the tool's forms and the port disagree: %r" % outputs)
                return 1
            result = medians(commands, args.runs)
            print()
            print("%s map (%s)" % (line_end.upper(), outputs.pop().decode()))
            print("  %-26s %10s %10s %10s" % ("", "median", "/ wc -l", "/ floor"))
            for name, seconds in result.items():
                print("  %-26s %8.3f s %9.2fx %9.2fx" % (name, seconds, seconds / result["wc -l"],
                                                         seconds / result["byte floor"]))
            big_rss[line_end] = peak_rss(probe, tool, folder)
            os.remove(path)

        small = os.path.join(work, "small")
        make_map(generator, "1K", "crlf", small, width=20)
        small_rss = peak_rss(probe, tool, small)
        print()
        print("peak resident memory: 1 KiB map %d KiB; %s map LF %d KiB, CR LF %d KiB"
              " (differences %+d KiB, %+d KiB)" % (
                  small_rss, args.size, big_rss["lf"], big_rss["crlf"],
                  big_rss["lf"] - small_rss, big_rss["crlf"] - small_rss))

        example = os.path.join(HERE, "..", "examples")
        result = medians({"tool": ([tool], example), "true": ([true], None)}, args.small_runs)
        print("example map, whole process: telmcksum %.3f ms, /bin/true %.3f ms, ratio %.2fx"
              % (result["tool"] * 1e3, result["true"] * 1e3, result["tool"] / result["true"]))
    finally:
        if not args.work:
            shutil.rmtree(work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
