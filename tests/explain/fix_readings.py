#!/usr/bin/env python3
"""telmcksum-explain --fix on generated maps damaged by the mistakes it
mends and by those that look the same (an insert slip before a blank
hexagon, an emptied row, text typed after the numbers where the skipped
text legitimately stands behind them, a blank line after the dimension
line, lines after the last layer, W and H swapped), with and without --guess: no run exits
0 with a copy that passes with another checksum than the undamaged map's;
nor does taking every preferred quick fix of the language server.
A fixed seed and count, some twenty-five seconds.

Usage: fix_readings.py TELMCKSUM-EXPLAIN TELMCKSUM [--lsp]
(--lsp: the host runs the language server, whose quick fixes are tried too)
"""
import os
import random
import re
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lsp"))
import lsp_client  # noqa: E402


def check_edits(path):
    """Where TELMCKSUM_FIX_EDITS_CHECK names the checker, that --fix's
    edits of the map at `path` make its copy exactly."""
    checker = os.environ.get("TELMCKSUM_FIX_EDITS_CHECK")
    if checker:
        subprocess.run([checker, path], check=True)

EXPLAIN = None
TOOL = None
WITH_SERVER = False
SEED = 3030
COUNT = 4000


def checksum_of(data, folder):
    """The tool's checksum of `data` as MAIN.MAP, or None where it fails."""
    with open(os.path.join(folder, "MAIN.MAP"), "wb") as f:
        f.write(data)
    result = subprocess.run([TOOL], cwd=folder, capture_output=True)
    for line in result.stdout.decode("latin-1").splitlines():
        if line.startswith("Checksum:"):
            return int(line.split()[-1])
    return None


class Map:
    """A map as its parts, so that a damage knows where the rows are."""

    def __init__(self, rng):
        self.width = rng.randint(1, 6)
        self.height = rng.randint(1, 3)
        hexagons = "wfotsdr" + " " * 4 + "W1."
        row = lambda alphabet: "".join(rng.choice(alphabet) for _ in range(self.width))
        self.terrain = [row(hexagons) for _ in range(self.height)]
        # A last hexagon that is a blank, where a slip and a trailing blank
        # look the same.
        if rng.random() < 0.5:
            self.terrain[0] = self.terrain[0][:-1] + " "
        self.elevation = [row("0123456789 ") for _ in range(self.height)]
        self.layers = [[row("!#$%&+-=AB ") for _ in range(self.height)]
                       if rng.random() < 0.3 else None for _ in range(10)]
        self.text_behind = rng.random() < 0.3  # `W H Notes`, as the tool allows
        self.blank_after_numbers = not self.text_behind and rng.random() < 0.3
        self.after_last = rng.choice([[], [], ["0"], ["0", "0"], ["notes", "more"], ["1", "x"]])
        # A skipped text as long as a row, which a reading a line off takes
        # for one.
        self.skipped = rng.choice(["Notes", row("wfo")])
        self.end = rng.choice(["\n", "\r\n"])

    def lines(self):
        """Each line as (text, role): a row's role is its block."""
        skipped = self.skipped
        lines = [("Example", "header")]
        if self.text_behind:
            lines.append(("%d %d %s" % (self.width, self.height, skipped), "dimensions"))
        else:
            lines.append(("%d %d" % (self.width, self.height), "dimensions"))
            if self.blank_after_numbers:
                lines.append(("", "blank"))
            lines.append((skipped, "skipped"))
        lines += [(r, "terrain") for r in self.terrain]
        lines += [(r, "elevation") for r in self.elevation]
        for layer in self.layers:
            lines.append(("1" if layer else "0", "flag"))
            lines += [(r, "layer") for r in layer or []]
        lines += [(text, "after") for text in self.after_last]
        return lines


def joined(lines, end):
    return "".join(text + end for text, _ in lines).encode("latin-1")


def damaged(good, rng):
    """The map's lines with one to three damages, then one of the damages
    of the whole file (or none)."""
    lines = good.lines()
    rows = lambda: [i for i, (_, role) in enumerate(lines)
                    if role in ("terrain", "elevation", "layer")]
    touched = set()
    for _ in range(rng.randint(1, 3)):
        kind = rng.randrange(8)
        # A row is damaged once: two damages of one row may make another
        # row that passes (a row emptied, then a letter typed in it).
        untouched = [i for i in rows() if lines[i][0] not in touched]
        if not untouched:
            break
        at = rng.choice(untouched)
        text, role = lines[at]
        if kind == 0:  # a letter typed in insert mode
            place = rng.randint(0, len(text))
            lines[at] = (text[:place] + rng.choice("wfo !A") + text[place:], role)
            touched.add(lines[at][0])
        elif kind == 1:  # white space after the row
            lines[at] = (text + rng.choice([" ", " ", "  ", "\t", " \t"]), role)
            touched.add(lines[at][0])
        elif kind == 2:  # text typed after the numbers
            dimensions = next(i for i, (_, r) in enumerate(lines) if r == "dimensions")
            lines[dimensions] = (lines[dimensions][0] + rng.choice([" W H", "\t; notes"]),
                                 "dimensions")
        elif kind == 3:  # a blank line before a block
            first = [i for i in rows() if lines[i - 1][1] != lines[i][1]]
            lines.insert(rng.choice(first), ("", "blank"))
        elif kind == 4:  # a row emptied
            lines[at] = ("", role)
            touched.add("")
        elif kind == 5:  # a line more after the last layer
            lines.append((rng.choice(["0", "x"]), "after"))
        elif kind == 6:  # the blank line after the numbers taken out or put in
            lines.insert(2, ("", "blank"))
        else:  # W and H swapped, whatever stands after them
            dimensions = next(i for i, (_, r) in enumerate(lines) if r == "dimensions")
            lines[dimensions] = (re.sub(r"^(\d+) (\d+)", r"\2 \1", lines[dimensions][0]),
                                 "dimensions")
    data = joined(lines, good.end)
    whole = rng.randrange(6)
    if whole == 0:
        data = data.replace(b"\r\n", b"\n").replace(b"\n", b"\r")
    elif whole == 1:
        data = b"\xff\xfe" + data.decode("latin-1").encode("utf-16-le")
    elif whole == 2:
        data = b"\xef\xbb\xbf" + data
    elif whole == 3:
        data = data[:-len(good.end)]
    return data


class NeverAWrongChecksumWithStatus0(unittest.TestCase):
    def test_generated_maps(self):
        rng = random.Random(SEED)
        certain_passes = guesses = 0
        with tempfile.TemporaryDirectory() as root:
            folder = os.path.join(root, "map")
            scratch = os.path.join(root, "scratch")
            os.mkdir(folder)
            os.mkdir(scratch)
            copy = os.path.join(root, "copy.map")
            for index in range(COUNT):
                good = Map(rng)
                meant = checksum_of(joined(good.lines(), good.end), scratch)
                self.assertIsNotNone(meant, index)
                data = damaged(good, rng)
                # Damages that make another map that the tool passes: no
                # repair can tell, and a passing map keeps its checksum.
                passing = checksum_of(data, scratch)
                if passing is not None:
                    meant = passing
                with open(os.path.join(folder, "MAIN.MAP"), "wb") as f:
                    f.write(data)
                check_edits(os.path.join(folder, "MAIN.MAP"))
                for guess in ([], ["--guess"]):
                    if os.path.exists(copy):
                        os.remove(copy)
                    result = subprocess.run([EXPLAIN, "--fix", copy] + guess + [folder],
                                            capture_output=True, stdin=subprocess.DEVNULL)
                    out, status = result.stdout.decode(), result.returncode
                    self.assertIn(status, (0, 1, 3), (index, out, result.stderr))
                    if not os.path.exists(copy):
                        continue
                    with open(copy, "rb") as f:
                        got = checksum_of(f.read(), scratch)
                    self.assertEqual(status == 1, got is None, (index, out))
                    if status == 0:
                        self.assertEqual(got, meant, (index, data, out))
                        certain_passes += 1
                    # 3: a guess made, or one not made whose reading the
                    # copy keeps all the same (text kept after the numbers).
                    if status == 3:
                        self.assertIn(" (a guess, or " if guess else ": not made, as it is a "
                                      "guess (or ", out)
                        guesses += 1
        # The damages reach both outcomes.
        self.assertGreater(certain_passes, COUNT // 10)
        self.assertGreater(guesses, COUNT // 20)


def applied(text, edits):
    """The edits (positions in UTF-8 bytes) as a client makes them: lines
    end at LF, CR LF or CR, as the protocol counts them."""
    data = text.encode()
    starts = [0] + [m.end() for m in re.finditer(rb"\r\n|\n|\r", data)]
    offset = lambda p: (len(data) if p["line"] >= len(starts)
                        else min(starts[p["line"]] + p["character"], len(data)))
    for edit in sorted(edits, key=lambda e: offset(e["range"]["start"]), reverse=True):
        data = (data[:offset(edit["range"]["start"])] + edit["newText"].encode()
                + data[offset(edit["range"]["end"]):])
    return data.decode()


class NoPreferredQuickFixToAWrongChecksum(unittest.TestCase):
    def test_generated_maps(self):
        """The same maps (those that are UTF-8 text) in the language server:
        every preferred quick fix taken in turn never ends at a map that
        passes with another checksum than the undamaged map's."""
        if not WITH_SERVER:
            self.skipTest("the language server is not run on this host (no --lsp given)")
        rng = random.Random(SEED)
        server = lsp_client.Server(EXPLAIN)
        self.addCleanup(server.close)
        self.assertEqual(server.initialize(["utf-8"])["result"]["capabilities"]
                         ["positionEncoding"], "utf-8")
        taken = 0
        with tempfile.TemporaryDirectory() as scratch:
            for index in range(COUNT // 4):
                good = Map(rng)
                meant = checksum_of(joined(good.lines(), good.end), scratch)
                data = damaged(good, rng)
                passing = checksum_of(data, scratch)
                if passing is not None:
                    meant = passing
                try:
                    text = data.decode()
                except UnicodeDecodeError:
                    continue
                uri = "file:///nowhere/%d/MAIN.MAP" % index
                server.open(uri, text)
                server.diagnostics(uri)
                fixed = False
                for version in range(2, 60):
                    actions = server.request("textDocument/codeAction", {
                        "textDocument": {"uri": uri},
                        "range": {"start": {"line": 0, "character": 0},
                                  "end": {"line": text.count("\n") + 1, "character": 0}},
                        "context": {"diagnostics": []}})["result"]
                    preferred = [a for a in actions if a["isPreferred"]]
                    if not preferred:
                        break
                    self.assertFalse(preferred[0]["title"].startswith("Guess"))
                    text = applied(text, preferred[0]["edit"]["changes"][uri])
                    fixed = True
                    server.notify("textDocument/didChange", {
                        "textDocument": {"uri": uri, "version": version},
                        "contentChanges": [{"text": text}]})
                server.notify("textDocument/didClose", {"textDocument": {"uri": uri}})
                if fixed:
                    taken += 1
                    # Moved, never added or lost: the mark alone goes.
                    kept = lambda t: sorted(t.replace("\ufeff", "").translate(
                        {ord(c): None for c in " \t\r\n\v\f"}))
                    self.assertEqual(kept(text), kept(data.decode()), (index, data, text))
                    got = checksum_of(text.encode(), scratch)
                    if got is not None:
                        self.assertEqual(got, meant, (index, data, text))
        print("%d maps mended by preferred quick fixes" % taken, file=sys.stderr)
        self.assertGreater(taken, COUNT // 20)


def main():
    global EXPLAIN, TOOL, WITH_SERVER, COUNT
    EXPLAIN, TOOL = (os.path.abspath(path) for path in sys.argv[1:3])
    WITH_SERVER = sys.argv[3:] == ["--lsp"]
    # A cross build's programs are scripts that start the emulator, where a
    # run costs some ten times as much: a tenth of the maps, the same seed.
    with open(EXPLAIN, "rb") as f:
        if f.read(2) == b"#!":
            COUNT //= 10
    unittest.main(argv=sys.argv[:1], verbosity=1)


if __name__ == "__main__":
    main()
