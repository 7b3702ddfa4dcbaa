#!/usr/bin/env python3
"""Tests of telmcksum-explain's reading on past the first failure: each
further failure in the JSON, the text report, the GNU lines and the
picture; one entry where the reading goes out of step; the bound.

Usage: further_failures.py TELMCKSUM-EXPLAIN TELMCKSUM
"""
import os
import random
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_explain  # noqa: E402
from run_explain import (LINES, SVG, example, explain_json, in_folders, join, run,  # noqa: E402
                         tool_verdict, verdict, with_example_lines)


def lines_changed(**replaced):
    """The example's lines, some replaced by number, as a list."""
    lines = list(LINES)
    for key, text in replaced.items():
        lines[int(key[1:]) - 1] = text
    return lines


# Terrain rows of "wfo " each: every one fails, more than the bound.
TALL = join([b"h", b"3 60", b"s"] + [b"wfo "] * 60 + [b"123"] * 60 + [b"0"] * 10)

# (name, map, line of the first failure, each further failure as (line,
# first hint kind, line where the reading goes out of step or None), cut).
CASES = [
    ("three_trailing_blanks", example(l4=b"wfo ", l6=b"123 ", l13=b"+-+ "), 4,
     [(6, "trailing_blank", None), (13, "trailing_blank", None)], False),
    ("short_row_then_long_row_in_a_later_block", example(l5=b"W ", l9=b"1 2 x"), 5,
     [(9, "row_longer", None)], False),
    # Line 6 missing: the flag line of layer 1 is read as an elevation row,
    # and everything after it is out of step: one entry says so.
    ("missing_row", with_example_lines(6, removed=1), 7, [(10, "row_shorter", 7)], False),
    ("width_height_swapped", example(l2=b"2 3"), 4, [(5, "row_longer", 4)], False),
    ("flag_without_rows", example(l11=b"1"), 12, [(14, "number_missing", 12)], False),
    ("non_ascii_then_tab", example(l4=b"w\xc3\xa9o", l6=b"12\t3"), 4,
     [(6, "row_longer", None)], False),
    # A blank line is taken out: the rows after it stay in step.
    ("blank_line_then_trailing_blank", join(lines_changed(l14=b"x=x ")[:5] + [b""] +
                                            lines_changed()[5:13] + [b"x=x "] + LINES[14:]),
     6, [(15, "trailing_blank", None)], False),
    ("blank_line_alone", with_example_lines(6, [b""]), 6, [], False),
    # The row after the failing one begins with CR CR: the first is dropped,
    # the second is a character of the row, which then holds W.
    ("row_after_begins_with_cr_cr", example(l4=b"wfo ", l5=b"\r\rWt"), 4, [], False),
    # A row too many: the elevation map's last row is read as the flag line
    # of layer 1, taken out; the rows after it are in step again.
    ("extra_row", join(lines_changed(l14=b"x=x ")[:5] + [b"www"] +
                       lines_changed(l14=b"x=x ")[5:]), 8, [(15, "trailing_blank", None)], False),
    # H too small: the next line is no flag line either.
    ("height_too_small", example(l2=b"3 1"), 6, [(7, "flag_value", 7)], False),
    # W = 254: a blank after the row makes the first read pass as row 1 and
    # the rest of the line fail as row 2; line 5 is row 2 again.
    ("rest_of_a_long_line_taken_out", join([b"h", b"254 2", b"s", b"w" * 254 + b" ", b"w" * 254,
                                            b"1" * 254, b"1" * 253] + [b"0"] * 10),
     4, [(7, "row_shorter", None)], False),
    # A NUL cuts row 1 of layer 1 to "0": no flag of 1 without its rows,
    # so the reading stays in step.
    ("nul_cuts_a_row_to_a_flag", example(l9=b"0\0 2", l13=b"+-"), 9,
     [(13, "row_shorter", None)], False),
    ("one_failure", example(l6=b"12"), 6, [], False),
    ("bound_reached", TALL, 4, [(line, "trailing_blank", None) for line in range(5, 55)], True),
]


# The characters that the generated maps' rows are made of: terrain letters
# and blanks, elevation digits, layer values among which stand the digits
# and blanks that make a row look like a flag line.
TERRAIN = b" wfostdr"
ELEVATION = b"0123456789"
LAYER = b" 01+-=x"


def row_mistakes_map(rng, mistakes):
    """A map whose rows are right but for `mistakes` rows, each in a block of
    its own, one character too long or too short (no line missing or
    added); the map and the lines of those rows."""
    width, height = rng.randint(1, 40), rng.randint(1, 4)
    present = [rng.random() < 0.5 for _ in range(10)]
    for layer in rng.sample(range(10), max(0, mistakes - 2)):
        present[layer] = True
    # The skipped line's text may stand behind the numbers, as the tool
    # allows: no line of its own then.
    if rng.random() < 0.3:
        lines = [b"header", b"%d %d notes" % (width, height)]
    else:
        lines = [b"header", b"%d %d" % (width, height), b"skipped"]
    blocks = []  # each block's rows as line indexes, and its characters

    def rows(characters):
        first = len(lines)
        lines.extend(bytes(rng.choice(characters) for _ in range(width))
                     for _ in range(height))
        blocks.append((range(first, first + height), characters))

    rows(TERRAIN)
    rows(ELEVATION)
    for layer in range(10):
        lines.append(b"1" if present[layer] else b"0")
        if present[layer]:
            rows(LAYER)
    changed = []
    for row_lines, characters in rng.sample(blocks, mistakes):
        index = rng.choice(row_lines)
        row = bytearray(lines[index])
        at = rng.randrange(width + 1)
        # A row of one character is never emptied: that is a blank line.
        if width > 1 and rng.random() < 0.5:
            del row[min(at, width - 1)]
        else:
            row.insert(at, rng.choice(characters))
        lines[index] = bytes(row)
        changed.append(index + 1)
    return join(lines, rng.choice([b"\n", b"\r\n"])), sorted(changed)


class RowMistakes(unittest.TestCase):
    def test_independent_row_mistakes_are_told_exactly(self):
        """k = 2 to 10 rows of the wrong length, each in a block of its own:
        the reading on tells exactly k failures, at their lines, and no
        line where the reading goes out of step (2,000 maps, 2 s)."""
        rng = random.Random(30)
        maps = [row_mistakes_map(rng, 2 + n % 9) for n in range(2000)]
        with tempfile.TemporaryDirectory() as root:
            folders = in_folders(root, [data for data, _ in maps])
            reports, _, _ = explain_json(folders)
        told_otherwise = []
        for (data, lines), report in zip(maps, reports):
            told = [report["failure"]["line"]] + [f["line"] for f in report["more_failures"]]
            shifts = [f["shift"]["line"] for f in report["more_failures"] if f["shift"]]
            if told != lines or shifts:
                told_otherwise.append((data, lines, told, shifts))
        self.assertEqual(told_otherwise[:3], [], "%d of %d maps" % (len(told_otherwise),
                                                                    len(maps)))


class FurtherFailures(unittest.TestCase):
    def test_each_further_failure(self):
        with tempfile.TemporaryDirectory() as root:
            folders = in_folders(root, [data for _, data, *_ in CASES])
            reports, err, status = explain_json(folders)
            self.assertEqual((err, status), (b"", 1))
            for (name, _, first, further, cut), folder, report in zip(CASES, folders, reports):
                with self.subTest(name):
                    # The verdict and the first failure stay the tool's.
                    self.assertEqual(verdict(report), tool_verdict(folder))
                    self.assertEqual(report["failure"]["line"], first)
                    more = report["more_failures"]
                    self.assertEqual([(f["line"], f["hints"][0]["kind"],
                                       f["shift"] and f["shift"]["line"]) for f in more], further)
                    self.assertEqual([f["number"] for f in more], list(range(2, len(more) + 2)))
                    self.assertEqual(set(more[0]) if more else set(),
                                     set(report["failure"]) | {"number", "message", "shift"} if more else
                                     set())
                    self.assertEqual((report["more_failures_bound"], report["more_failures_cut"]),
                                     (50, cut))
                    self.check_text_and_gnu(folder, report)

    def check_text_and_gnu(self, folder, report):
        """A text block and a GNU line for each, at the line to change or
        where the reading goes out of step."""
        more = report["more_failures"]
        text = run([folder])[0].decode()
        gnu = run(["--format=gnu", folder])[0].decode().splitlines()
        self.assertEqual(len(gnu), 1 + len(more) + report["more_failures_cut"])
        for further, line in zip(more, gnu[1:]):
            self.assertIn("\n  failure %d: " % further["number"], text)
            self.assertIn("\n    where   line %d, offset %d: %s\n" % (
                further["line"], further["offset"], further["where"]), text)
            shift = further["shift"]
            if shift:
                self.assertIn("\n    shift   %s\n" % shift["text"], text)
                self.assertTrue(line.startswith("%s/MAIN.MAP:%d:1: error: out of step (failure "
                                                "%d): %s" % (folder, shift["line"],
                                                             further["number"], shift["text"])),
                                line)
            else:
                place = further["hints"][0]["line"]
                self.assertTrue(line.startswith("%s/MAIN.MAP:%d:1: error: " % (folder, place)),
                                line)
                self.assertIn(" (failure %d): " % further["number"], line)
        if more:
            self.assertIn("\n  read on as if each failure were mended: ", text)
        else:
            self.assertNotIn("read on", text)
        if report["more_failures_cut"]:
            self.assertIn(": note: read on as if each failure were mended: more than 50", gnu[-1])
            self.assertIn("more than 50 more fail; the first 50 are told", text)

    def test_picture_outlines_and_numbers_each(self):
        """Each further failure in the terrain map outlined in the grid, one
        in a later block as a strip of its own; each numbered as in the
        JSON, the first keeping its own ids."""
        data = example(l4=b"wfo ", l5=b"W", l6=b"123 ", l13=b"+-+ ")
        with tempfile.TemporaryDirectory() as root:
            folder, = in_folders(root, [data])
            picture = os.path.join(root, "map.svg")
            self.assertEqual(run(["--svg", picture, folder])[1:], (b"", 1))
            svg = ElementTree.parse(picture).getroot()
            report, = explain_json([folder])[0]
        self.assertIsNotNone(svg.find(".//" + SVG + "g[@id='failure']"))
        self.assertIsNotNone(svg.find(".//" + SVG + "text[@id='failure-reason']"))
        groups = svg.findall(".//" + SVG + "g[@class='further-failure']")
        self.assertEqual([g.get("id") for g in groups], ["failure-2", "failure-3", "failure-4"])
        self.assertEqual([f["line"] for f in report["more_failures"]], [5, 6, 13])
        for group, further in zip(groups, report["more_failures"]):
            words = " ".join(" ".join(group.itertext()).split())
            self.assertIn("%d:" % further["number"], words)
            self.assertIn("length 4 expected, %d found" % further["found_length"], words)
        # The terrain row in the grid; the later rows as strips, each saying
        # where it is.
        outline, = [p for p in groups[0].iter(SVG + "path") if p.get("stroke") == "#000000"]
        self.assertEqual(outline.get("d").count("M"), 1)
        for group, where in zip(groups[1:], ["line 6, row 1 of 2 of the elevation map",
                                             "line 13, row 1 of 2 of layer 3"]):
            self.assertIn(where, " ".join(group.itertext()))
            self.assertEqual(run_explain.hexagon_count(group), 4)


    def test_picture_outlines_the_piece_that_fails(self):
        """Where W is 254, a row with a blank after it passes its first read
        and the rest of its line fails: that rest, a row of its own in the
        picture, is the one outlined."""
        data = join([b"h", b"254 4", b"s", b"w" * 253, b"f" * 254, b"o" * 254 + b" ",
                     b"t" * 254] + [b"1" * 254] * 4 + [b"0"] * 10)
        with tempfile.TemporaryDirectory() as root:
            folder, = in_folders(root, [data])
            picture = os.path.join(root, "map.svg")
            run(["--svg", picture, folder])
            group = ElementTree.parse(picture).getroot().find(".//" + SVG + "g[@id='failure-2']")
        # Row 4 of the picture (its first piece is row 3), holding nothing
        # but its line end: the place of one hexagon.
        outline, = [e for e in group.iter() if e.get("stroke") == "#000000"]
        self.assertEqual((outline.tag, outline.get("y"), outline.get("width")),
                         (SVG + "rect", "36", "25"))


def main():
    run_explain.EXPLAIN, run_explain.TOOL = (os.path.abspath(path) for path in sys.argv[1:3])
    unittest.main(argv=sys.argv[:1], verbosity=1)


if __name__ == "__main__":
    main()
