#!/usr/bin/env python3
"""The language server's times, each beside a measure taken in the same run.

- (default) From a change to its diagnostic on a map of 10,000 lines: the
  time from writing a didChange (one character of a row, incremental) to
  reading the publishDiagnostics of that version, which takes in the 20 ms
  the server waits for a further change. Printed, not tested.
- --batches: a message of 10,000 edits on a 2.5 MB map (in the order of
  their places from the end, as VS Code sends its cursors' edits, and at
  random places), and on a 51 MB map 1,000 messages of one edit each and
  a message of the same edits at random places, each followed by a save,
  as a ratio to one change of the whole text of the same map and its save.
- --saved: the check of a 1M-line map (W = 20) after a one-character
  change and a save, the file on disk the buffer, so that no wait for a
  further change counts, as a ratio to the tool on the same file.

Usage: bench/lsp_bench.py [--build build] [--batches | --saved] [--runs N]"""
import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "lsp"))
import lsp_client  # noqa: E402


def make_map(lines, width):
    """Two blocks of H rows, ten absent layers: some `lines` lines."""
    height = (lines - 13) // 2
    terrain = ("wfostdr " * (width // 8 + 1))[:width]
    elevation = ("0123456789" * (width // 10 + 1))[:width]
    return ("Benchmark map\n%d %d\nNotes\n" % (width, height) + (terrain + "\n") * height
            + (elevation + "\n") * height + "0\n" * 10), height


def one_character(row, character, text):
    return {"range": {"start": {"line": row, "character": character},
                      "end": {"line": row, "character": character + 1}}, "text": text}


class Bench:
    def __init__(self, build, uri, text):
        self.uri = uri
        self.version = 1
        self.server = lsp_client.Server(os.path.join(build, "telmcksum-explain"))
        self.server.initialize(["utf-8"])
        self.server.open(uri, text)
        self.server.diagnostics(uri, 1, timeout=120)

    def timed(self, messages, passes=True):
        """The seconds from the first of `messages` (lists of changes) to the
        diagnostics of the last, saved after it."""
        started = time.perf_counter()
        for changes in messages:
            self.version += 1
            self.server.notify("textDocument/didChange",
                               {"textDocument": {"uri": self.uri, "version": self.version},
                                "contentChanges": changes})
        self.server.notify("textDocument/didSave", {"textDocument": {"uri": self.uri}})
        diagnostics = self.server.diagnostics(self.uri, self.version, timeout=300)
        seconds = time.perf_counter() - started
        if passes != (not diagnostics):
            sys.exit("unexpected diagnostics: %r" % diagnostics[:1])
        return seconds

    def close(self):
        self.server.request("shutdown", None)
        self.server.notify("exit", None)
        self.server.close()


def batches(options):
    print("language server, batches of edits: %d runs each, interleaved, medians" % options.runs)
    for lines, width, edits, in_messages in [(41000, 60, 10000, False), (836000, 60, 1000, True)]:
        text, height = make_map(lines, width)
        bench = Bench(options.build, "file:///bench/MAIN.MAP", text)
        # Each edit turns a letter of the hex terrain map into another, so
        # that the map still passes; the whole text is the map with them made.
        places = sorted(random.Random(lines).sample(range(3 * height), edits), reverse=True)
        changes = [one_character(3 + place // 3, place % 3, "o") for place in places]
        shuffled = random.Random(edits).sample(changes, len(changes))
        rows = text.split("\n")
        for place in places:
            row = rows[3 + place // 3]
            rows[3 + place // 3] = row[:place % 3] + "o" + row[place % 3 + 1:]
        whole = "\n".join(rows)
        forms = {"whole text": lambda: [[{"text": whole}]]}
        if in_messages:
            forms["messages, one edit each"] = lambda: [[change] for change in changes]
            forms["one message, random places"] = lambda: [shuffled]
        else:
            forms["edits, from the end"] = lambda: [changes]
            forms["edits, at random places"] = lambda: [shuffled]
        times = {name: [] for name in forms}
        for _ in range(options.runs):
            for name, messages in forms.items():
                # Back to the text that the edits change.
                bench.timed([[{"text": text}]])
                times[name].append(bench.timed(messages()))
        bench.close()
        print()
        print("%d lines, %.1f MB, %d edits%s" % (text.count("\n"), len(text) / 1e6, edits,
                                                 " in as many messages, or one" if in_messages
                                                 else " in one message"))
        whole_time = statistics.median(times["whole text"])
        for name, values in times.items():
            median = statistics.median(values)
            print("  %-26s %9.1f ms %8.2fx" % (name, median * 1e3, median / whole_time))


def saved(options):
    print("language server, a change and a save: %d runs each, interleaved, medians" % options.runs)
    text, height = make_map(1000000, 20)
    folder = tempfile.mkdtemp(prefix="telmcksum-lsp-bench-")
    try:
        path = os.path.join(folder, "MAIN.MAP")
        with open(path, "w", newline="") as out:
            out.write(text)
        tool = os.path.abspath(os.path.join(options.build, "telmcksum"))
        verdict = subprocess.run([tool], cwd=folder, capture_output=True).stdout
        uri = "file://" + urllib.parse.quote(path)
        # The buffer as the file, and as Neovim holds a file: without its
        # last line end, which it adds on saving.
        servers = {"server": Bench(options.build, uri, text),
                   "server, last line end added": Bench(options.build, uri, text[:-1])}
        row = 3 + height // 2
        row_offset = sum(len(line) + 1 for line in text.split("\n")[:row])
        original = text[row_offset]
        times = {"telmcksum": []}
        for name, bench in servers.items():
            times[name] = []
            bench.timed([])
        for run in range(options.runs):
            started = time.perf_counter()
            subprocess.run([tool], cwd=folder, capture_output=True)
            times["telmcksum"].append(time.perf_counter() - started)
            # A letter changed and changed back: the map passes each time.
            letter = "o" if run % 2 == 0 else original
            with open(path, "r+", newline="") as out:
                out.seek(row_offset)
                out.write(letter)
            for name, bench in servers.items():
                times[name].append(bench.timed([[one_character(row, 0, letter)]]))
        for bench in servers.values():
            bench.close()
    finally:
        shutil.rmtree(folder)
    print()
    print("%d lines, W = 20, %.1f MB (%s)" % (text.count("\n"), len(text) / 1e6,
                                               verdict.decode().strip().splitlines()[-1]))
    tool_time = statistics.median(times["telmcksum"])
    for name, values in times.items():
        median = statistics.median(values)
        print("  %-30s %9.1f ms %8.2fx" % (name, median * 1e3, median / tool_time))


def change_to_diagnostic(options):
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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--lines", type=int, default=10000)
    parser.add_argument("--width", type=int, default=60)
    parser.add_argument("--runs", type=int)
    mode = parser.add_mutually_exclusive_group()
    mode.add_argument("--batches", action="store_true")
    mode.add_argument("--saved", action="store_true")
    options = parser.parse_args()
    if options.batches:
        options.runs = options.runs or 5
        batches(options)
    elif options.saved:
        options.runs = options.runs or 21
        saved(options)
    else:
        options.runs = options.runs or 30
        change_to_diagnostic(options)


if __name__ == "__main__":
    main()
