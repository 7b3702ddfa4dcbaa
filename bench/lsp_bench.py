#!/usr/bin/env python3
"""The language server's time from a change to its diagnostic, for a map of
10,000 lines: the time from writing a didChange (one character of a row,
incremental) to reading the publishDiagnostics of that version, which
takes in the 20 ms the server waits for a further change. Printed, not
tested: the target is 50 ms on the development machine.

Usage: bench/lsp_bench.py [--build build] [--lines 10000] [--width 60] [--runs 30]"""
import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "lsp"))
import lsp_client  # noqa: E402


def make_map(lines, width):
    """Two blocks of H rows, ten absent layers: some `lines` lines."""
    height = (lines - 13) // 2
    terrain = ("wfostdr " * (width // 8 + 1))[:width]
    elevation = ("0123456789" * (width // 10 + 1))[:width]
    return ("Benchmark map\n%d %d\nNotes\n" % (width, height) + (terrain + "\n") * height
            + (elevation + "\n") * height + "0\n" * 10), height


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--lines", type=int, default=10000)
    parser.add_argument("--width", type=int, default=60)
    parser.add_argument("--runs", type=int, default=30)
    options = parser.parse_args()
    text, height = make_map(options.lines, options.width)
    uri = "file:///bench/MAIN.MAP"
    server = lsp_client.Server(os.path.join(options.build, "telmcksum-explain"))
    server.initialize(["utf-8"])
    started = time.perf_counter()
    server.open(uri, text)
    server.diagnostics(uri, 1)
    opened = time.perf_counter() - started
    times = {"fails": [], "passes": []}
    version = 1
    row = 3 + height // 2  # a row in the middle of the hex terrain map (from 0)
    for run in range(options.runs):
        # A blank added at the row's end (the map fails), then taken away.
        for kind, change in [("fails", {"range": {"start": {"line": row, "character": options.width},
                                                  "end": {"line": row, "character": options.width}},
                                        "text": " "}),
                             ("passes", {"range": {"start": {"line": row, "character": options.width},
                                                   "end": {"line": row, "character": options.width + 1}},
                                         "text": ""})]:
            version += 1
            started = time.perf_counter()
            server.notify("textDocument/didChange", {"textDocument": {"uri": uri, "version": version},
                                                     "contentChanges": [change]})
            diagnostics = server.diagnostics(uri, version)
            times[kind].append(time.perf_counter() - started)
            if (kind == "fails") != bool(diagnostics):
                sys.exit("unexpected diagnostics for %s: %r" % (kind, diagnostics[:1]))
    server.request("shutdown", None)
    server.notify("exit", None)
    server.close()
    print("map: %d lines, W = %d, %d bytes; opened and checked in %.1f ms"
          % (text.count("\n"), options.width, len(text), opened * 1000))
    for kind, values in times.items():
        print("change to diagnostic, the map %s: median %.1f ms, min %.1f, max %.1f (%d runs)"
              % (kind, statistics.median(values) * 1000, min(values) * 1000,
                 max(values) * 1000, len(values)))


if __name__ == "__main__":
    main()
