#!/usr/bin/env python3
"""Tests of telmcksum-explain --fix: the copy of a map with its mechanical
mistakes mended, judged by the tool itself and held to the same map mended
by hand; the changes it tells; that it never writes the map and never
changes a character that the checksum counts.

Usage: run_fix.py TELMCKSUM-EXPLAIN TELMCKSUM
"""
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_cases  # noqa: E402
import run_explain  # noqa: E402
from run_cases import EXAMPLE, example, join, no_layers  # noqa: E402
from run_explain import damaged_map, leftovers, with_example_lines  # noqa: E402

# The sample maps that the README's sessions name.
EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "maps")
EXPLAIN = None
TOOL = None
TRY_HELP = b"Try 'telmcksum-explain --help' for more information.\n"


def run(arguments, cwd=None):
    result = subprocess.run([EXPLAIN] + arguments, cwd=cwd, stdin=subprocess.DEVNULL,
                            capture_output=True)
    return result.stdout.decode(), result.stderr.decode(), result.returncode


def tool_on(data):
    """The tool's message, checksum and return code on `data` as MAIN.MAP."""
    with tempfile.TemporaryDirectory() as folder:
        run_cases.populate(folder, {"MAIN.MAP": data})
        return run_explain.tool_verdict(folder)


def utf16(data, order, mark):
    encoded = data.decode("latin-1" if order is None else "utf-8").encode("utf-16-" + order)
    return ({"le": b"\xff\xfe", "be": b"\xfe\xff"}[order] if mark else b"") + encoded


def counted(data):
    """The characters that are not white space, in any order: a mend moves
    text after the numbers to the skipped line, and changes none of them."""
    return sorted(data.translate(None, b" \t\r\n\v\f"))


LF_EXAMPLE = example(b"\n")
# The text after the numbers is the skipped line, as the tool reads it: the
# map holds no line of its own for it.
TEXT_AS_SKIPPED_LINE = EXAMPLE.replace(b"3 2\r\nNotes\r\n", b"3 2 Notes\r\n", 1)
SLOPPY = example(l2=b"3 2 W H", l4=b"wfo ")[:-2]
SLOPPY_MENDED = example(l3=b"Notes W H")

# (name, the map, the same map mended by hand, the lines the changes name).
MECHANICAL = [
    ("utf16_le_with_mark", utf16(EXAMPLE, "le", True), EXAMPLE, [1]),
    ("utf16_be_with_mark", utf16(EXAMPLE, "be", True), EXAMPLE, [1]),
    ("utf16_le_without_mark", utf16(EXAMPLE, "le", False), EXAMPLE, [1]),
    ("utf16_be_without_mark", utf16(EXAMPLE, "be", False), EXAMPLE, [1]),
    ("utf8_mark", b"\xef\xbb\xbf" + EXAMPLE, EXAMPLE, [1]),
    ("trailing_blank", example(l4=b"wfo "), EXAMPLE, [4]),
    ("trailing_blanks_on_three_rows", example(l4=b"wfo ", l6=b"123  ", l14=b"x=x \t"), EXAMPLE,
     [4, 6, 14]),
    # Only what lies past W: the blank that W counts stays a hexagon.
    ("trailing_blank_after_a_blank_hexagon", example(l5=b"W t", l4=b"wf  "),
     example(l5=b"W t", l4=b"wf "), [4]),
    ("cr_only_line_ends", EXAMPLE.replace(b"\r\n", b"\r"), EXAMPLE, [1]),
    ("vertical_tab_and_form_feed_after_a_row", example(l4=b"wfo\v\f "), EXAMPLE, [4]),
    ("utf8_mark_and_a_cr_inside_the_header",
     b"\xef\xbb\xbf" + EXAMPLE.replace(b"Example map", b"Example\rmap").replace(b"wfo", b"wfo "),
     EXAMPLE.replace(b"Example map", b"Examplemap"), [1, 1, 4]),
    ("cr_cr_lf_line_ends", EXAMPLE.replace(b"\r\n", b"\r\r\n"), EXAMPLE, [1]),
    ("dimensions_on_two_lines_and_a_trailing_blank", example(l2=b"3\r\n2", l4=b"wfo "),
     example(l2=b"3\r\n2"), [5]),
    ("no_last_line_end", EXAMPLE[:-2], EXAMPLE, [21]),
    ("no_last_line_end_lf", LF_EXAMPLE[:-1], LF_EXAMPLE, [21]),
    ("last_line_end_without_its_lf", EXAMPLE[:-1], EXAMPLE, [21]),
    ("blank_line_after_the_skipped_line", with_example_lines(4, [b""]), EXAMPLE, [4]),
    ("blank_line_between_terrain_and_elevation", with_example_lines(6, [b""]), EXAMPLE, [6]),
    ("blank_lines_after_a_flag_line", with_example_lines(9, [b"", b""]), EXAMPLE, [9, 10]),
    ("text_after_the_numbers", example(l2=b"3 2 W H"), example(l3=b"Notes W H"), [2]),
    ("text_after_the_numbers_and_an_empty_skipped_line", example(l2=b"3 2\t; W, H", l3=b""),
     example(l3=b"; W, H"), [2]),
    # A blank after a row of such a map is its only mistake: the text
    # stays, and so does every row in its place.
    ("text_after_the_numbers_as_the_skipped_line",
     TEXT_AS_SKIPPED_LINE.replace(b"\r\nwfo\r\n", b"\r\nwfo \r\n", 1), TEXT_AS_SKIPPED_LINE,
     [3]),
    # The data end at the mark: the line end goes before it.
    ("no_line_end_before_an_end_of_file_mark", EXAMPLE[:-2] + b"\x1a", EXAMPLE + b"\x1a", [21]),
    ("several_together", SLOPPY, SLOPPY_MENDED, [2, 4, 21]),
    ("several_in_utf16", utf16(with_example_lines(6, [b""])[:-2].replace(b"wfo", b"wfo  "),
                               "le", True), EXAMPLE, [1, 4, 6, 22]),
    ("several_with_cr_only_line_ends",
     example(l6=b"123 ", l2=b"3 2 x").replace(b"\r\n", b"\r")[:-1], example(l3=b"Notes x"),
     [1, 2, 6, 21]),
    # "2 3" where every block holds 2 rows of 3 characters: the numbers
    # swapped in their places, whatever stands around them.
    ("width_and_height_swapped", example(l2=b"2 3"), EXAMPLE, [2]),
    ("width_and_height_swapped_lf", example(b"\n", l2=b"2 3"), example(b"\n"), [2]),
    ("width_and_height_swapped_text_after", example(l2=b" 2  3 W H"),
     example(l2=b" 3  2", l3=b"Notes W H"), [2, 2]),
    ("width_and_height_swapped_text_behind", b"h\n2 3 Notes\nwfo\nW t\n123\n456\n" + no_layers(),
     b"h\n3 2 Notes\nwfo\nW t\n123\n456\n" + no_layers(), [2]),
    ("width_and_height_swapped_on_two_lines", example(l2=b"+2\r\n3"), example(l2=b"3\r\n+2"),
     [2]),
    ("width_and_height_swapped_and_a_blank_after_a_row", example(l2=b"2 3", l6=b"123 "), EXAMPLE,
     [2, 6]),
]

# The cases above whose mend is a guess: one blank after a row of the hex
# terrain map or of a layer may as well be a character typed too many
# elsewhere in the row (with --guess they are mended as above, status 3).
GUESSED = {"trailing_blank", "trailing_blanks_on_three_rows",
           "trailing_blank_after_a_blank_hexagon", "utf8_mark_and_a_cr_inside_the_header",
           "dimensions_on_two_lines_and_a_trailing_blank",
           "text_after_the_numbers_as_the_skipped_line", "several_together"}
GUESS_TOLD = ("(a guess, or a character too many stands elsewhere in the row; the picture "
              "shows the row against its neighbours)")

# Maps with nothing mechanical to mend: (name, map).
NOTHING_TO_MEND = [
    ("passing", EXAMPLE),
    ("short_row", example(l6=b"12")),
    # Its blank makes the row as long as W would take without the 'é':
    # removing it would lose a hexagon and pass a map that holds two bytes
    # for one character.
    ("accent_and_blank", example(l4=b"w\xc3\xa9 ")),
    ("en_dash_in_a_layer", example(l9=b"1\xe2\x80\x93 ")),
    # The last of W + 1 characters is taken for the line end.
    ("last_row_of_w_plus_one", b"h\r\n3 1\r\ns\r\nwfo\r\n123\r\n" + b"0\r\n" * 9 + b"1\r\nAB!!"),
    # With W = 0 a blank line is a row.
    ("blank_rows_of_width_0", b"h\n0 2\ns\n\n\n\n\n" + no_layers()),
    ("text_after_the_last_layer", EXAMPLE + b"notes without a line end"),
    ("text_after_an_end_of_file_mark", EXAMPLE + b"\x1anotes"),
    # W = H: a swap reads as the map does.
    # "+32" would read as one number.
    ("width_and_height_swapped_without_a_blank_between", example(l2=b"2+3")),
    ("width_and_height_equal", b"h\n2 2\ns\nwf\nos\n12\n3\n" + no_layers()),
    # Read with W and H swapped, a row is still too long.
    ("width_and_height_swapped_and_a_row_too_long", example(l2=b"2 3", l4=b"wfoo")),
]


class Repairs(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.root)

    def folder(self, name, data):
        path = os.path.join(self.root, name)
        os.mkdir(path)
        run_cases.populate(path, {"MAIN.MAP": data})
        return path

    def test_each_mechanical_mistake(self):
        """Each mistake alone and a few together: the copy is the map mended
        by hand, byte for byte, the tool gives it the hand-mended map's
        checksum, and the changes name their lines."""
        for name, broken, by_hand, lines in MECHANICAL:
            with self.subTest(name):
                folder = self.folder(name, broken)
                copy = os.path.join(self.root, name + ".map")
                guessed = name in GUESSED
                out, err, status = run(["--fix", copy, folder] + ["--guess"] * guessed)
                self.assertEqual((err, status), ("", 3 if guessed else 0), out)
                self.assertEqual(GUESS_TOLD in out, guessed, out)
                with open(copy, "rb") as f:
                    repaired = f.read()
                self.assertEqual(repaired, by_hand)
                message, checksum, _ = tool_on(repaired)
                self.assertEqual((message, checksum), (None, tool_on(by_hand)[1]))
                self.assertIsNotNone(checksum)
                told = out.splitlines()
                map_file = os.path.join(folder, "MAIN.MAP")
                self.assertEqual([int(re.match(re.escape(map_file) + r":(\d+): ", line).group(1))
                                  for line in told[:-1]], lines, out)
                self.assertEqual(told[-1], "%s: passes, checksum %d, return code %d"
                                 % (copy, checksum, checksum % 256))
                with open(map_file, "rb") as f:
                    self.assertEqual(f.read(), broken)
                self.assertEqual(leftovers(folder), ["MAIN.MAP"])

    def test_nothing_to_mend(self):
        """No copy is made; the verdict is the map's own, and so is the
        status."""
        for name, data in NOTHING_TO_MEND:
            with self.subTest(name):
                folder = self.folder(name, data)
                copy = os.path.join(self.root, "copy.map")
                out, err, status = run(["--fix", copy, folder])
                _, checksum, _ = tool_on(data)
                self.assertEqual((err, status), ("", 0 if checksum is not None else 1))
                map_file = os.path.join(folder, "MAIN.MAP")
                told = out.splitlines()
                self.assertEqual(told[0], map_file + ": nothing mechanical to mend, so no copy "
                                 "is written")
                self.assertEqual(told[1:], run([folder])[0].splitlines()[:len(told) - 1])
                self.assertFalse(os.path.exists(copy))

    def test_copy_that_still_fails(self):
        """What is mended is mended; the copy's report tells what is left,
        and the status is 1."""
        folder = self.folder("short", example(l4=b"wfo  ", l6=b"12"))
        copy = os.path.join(self.root, "copy.map")
        out, err, status = run(["--fix", copy, folder])
        self.assertEqual((err, status), ("", 1))
        with open(copy, "rb") as f:
            self.assertEqual(f.read(), example(l6=b"12"))
        told = out.splitlines()
        self.assertEqual(told[0], os.path.join(folder, "MAIN.MAP") + ":4: 2 blanks at the end of "
                         "row 1 of the hex terrain map removed: the row holds W = 3 characters")
        self.assertEqual(told[1:3], [copy + ": Elevation map error!, return code 255",
                                     "  where   line 6, offset 35: row 1 of 2 of the elevation "
                                     "map"])

    def test_diff(self):
        folder = self.folder("sloppy", SLOPPY)
        copy = os.path.join(self.root, "fixed.map")
        out, err, status = run(["--fix", copy, "--fix-diff", "--guess", folder])
        self.assertEqual((err, status), ("", 3))
        self.assertEqual(out.splitlines(), [
            os.path.join(folder, "MAIN.MAP") + ":4: 1 blank at the end of row 1 of the "
            "hex terrain map removed: the row holds W = 3 characters " + GUESS_TOLD,
            "--- " + os.path.join(folder, "MAIN.MAP"), "+++ " + copy, "@@ -1,7 +1,7 @@",
            r" Example map\r\n", r"-3 2 W H\r\n", r"-Notes\r\n", r"-wfo \r\n", r"+3 2\r\n",
            r"+Notes W H\r\n", r"+wfo\r\n", r" W t\r\n", r" 123\r\n", r" 456\r\n",
            "@@ -18,4 +18,4 @@", r" 0\r\n", r" 0\r\n", r" 0\r\n", "-0", r"+0\r\n",
            copy + ": passes, checksum 364, return code 108"])

    def test_diff_of_each_mistake(self):
        """Applied to the map's lines, the diff gives the copy's: each hunk's
        ranges and lines are right, and a removed line is a '-' alone."""
        for name, broken, by_hand, _ in MECHANICAL:
            with self.subTest(name):
                folder = self.folder(name, broken)
                copy = os.path.join(self.root, name + ".map")
                guessed = name in GUESSED
                out, err, status = run(["--fix", copy, "--fix-diff", folder] +
                                       ["--guess"] * guessed)
                self.assertEqual((err, status), ("", 3 if guessed else 0))
                lines = [line for line in out.splitlines() if " (a guess, " not in line]
                if "utf16" in name:
                    self.assertRegex(lines.pop(0), r":1: the file is UTF-16 text ")
                    order = "le" if "le" in name or "several" in name else "be"
                    broken = broken.decode("utf-16-" + order).lstrip("\ufeff").encode()
                    # No line differs as text: no diff, as diff gives none.
                    if broken == by_hand:
                        self.assertEqual(len(lines), 1)
                        continue
                self.assertEqual(lines[:2], ["--- " + os.path.join(folder, "MAIN.MAP"),
                                             "+++ " + copy])
                self.assertEqual(apply_diff(broken, lines[2:-1]), shown_lines(by_hand))


ESCAPES = {ord("\n"): r"\n", ord("\r"): r"\r", ord("\t"): r"\t", ord("\\"): "\\\\",
           ord('"'): '\\"'}


def shown(data):
    """Bytes as the report shows them: "wfo \\r\\n", "\\xe9"."""
    return "".join(ESCAPES.get(byte, chr(byte) if 0x20 <= byte < 0x7F else "\\x%02x" % byte)
                   for byte in data)


def shown_lines(data):
    """The map's lines as the diff shows them: each with its line end, up
    to an end-of-file mark."""
    data = data.partition(b"\x1a")[0]
    lines = re.findall(rb"[^\n]*\n|[^\n]+$", data) if b"\n" in data else \
        re.findall(rb"[^\r]*\r|[^\r]+$", data)
    return [shown(line) for line in lines]


def apply_diff(data, diff):
    lines = shown_lines(data)
    result, at = [], 0
    for line in diff:
        hunk = re.match(r"@@ -(\d+),(\d+) \+(\d+),(\d+) @@$", line)
        if hunk:
            first = int(hunk.group(1)) - (1 if int(hunk.group(2)) else 0)
            result += lines[at:first]
            at = first
            assert len(result) == int(hunk.group(3)) - (1 if int(hunk.group(4)) else 0)
        elif line[0] == " ":
            assert lines[at] == line[1:], (lines[at], line)
            result.append(lines[at])
            at += 1
        elif line[0] == "-":
            assert lines[at] == line[1:], (lines[at], line)
            at += 1
        else:
            result.append(line[1:])
    return result + lines[at:]


class NeverTheMap(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.root)
        self.maps = os.path.join(self.root, "maps")
        os.mkdir(self.maps)
        run_cases.populate(self.maps, {"MAIN.MAP": example(l4=b"wfo  "),
                                       "other.map": example(l4=b"wfo  ")})

    def test_refused(self):
        """OUT that names the map, by any of its names, or that the tool
        would take for the folder's map, is refused before the map is read:
        nothing is written, nothing is left behind."""
        the_map = os.path.join(self.maps, "MAIN.MAP")
        os.symlink("MAIN.MAP", os.path.join(self.maps, "link.map"))
        os.link(the_map, os.path.join(self.maps, "hard.map"))
        os.symlink(the_map, os.path.join(self.root, "elsewhere.map"))
        is_the_map = "is the map itself, and a map is never written to"
        taken = ("would be taken for the map: beside a map, no repaired copy is named main.map in "
                 "any letter case")
        for out, path, refusal in [
                ("MAIN.MAP", "maps", is_the_map),
                ("MAIN.MAP", "maps/MAIN.MAP", is_the_map),
                ("main.map", "maps", is_the_map),
                ("Main.Map", "maps/other.map", taken),
                ("link.map", "maps/MAIN.MAP", is_the_map),
                ("link.map", "maps/link.map", is_the_map),
                ("hard.map", "maps", is_the_map),
                ("../elsewhere.map", "maps", is_the_map)]:
            with self.subTest(out=out, path=path):
                target = os.path.join(self.maps, out)
                self.assertEqual(run(["--fix", target, os.path.join(self.root, path)]),
                                 ("", "telmcksum-explain: %s: %s\n" % (target, refusal), 2))
                for name in ("MAIN.MAP", "other.map"):
                    with open(os.path.join(self.maps, name), "rb") as f:
                        self.assertEqual(f.read(), example(l4=b"wfo  "))
                self.assertEqual(leftovers(self.maps),
                                 ["MAIN.MAP", "hard.map", "link.map", "other.map"])
        self.assertEqual(os.readlink(os.path.join(self.maps, "link.map")), "MAIN.MAP")

    def test_written_as_a_picture_is(self):
        """A new MAIN.MAP in another folder is fine; a link at OUT that
        names another file is replaced, not followed."""
        fixed = os.path.join(self.root, "fixed")
        os.mkdir(fixed)
        other = os.path.join(self.root, "other.txt")
        with open(other, "wb") as f:
            f.write(b"other")
        os.symlink(other, os.path.join(fixed, "MAIN.MAP"))
        out, err, status = run(["--fix", os.path.join(fixed, "MAIN.MAP"), self.maps])
        self.assertEqual((err, status), ("", 0))
        self.assertFalse(os.path.islink(os.path.join(fixed, "MAIN.MAP")))
        self.assertEqual(run_explain.tool_verdict(fixed)[1], 364)
        with open(other, "rb") as f:
            self.assertEqual(f.read(), b"other")

    def test_usage_errors(self):
        for arguments, message in [
                (["--fix"], "--fix: needs a file name"),
                (["--fix="], "--fix: needs a file name"),
                (["--fix-diff", self.maps], "--fix-diff: goes with --fix OUT"),
                (["--fix", "x", self.maps, self.maps], "--fix: repairs one map, and 2 were given"),
                (["--fix", "x", "--format=gnu", self.maps],
                 "--fix: writes a report of its own, or JSON, in no other format"),
                (["--fix", "x", "--json", "--fix-diff", self.maps],
                 "--fix-diff: tells the changes as text, not in JSON"),
                (["--fix", "x", "--svg", "-", self.maps],
                 "--svg: goes with --fix to a file, not standard output"),
                (["--fix", "x", "--format=text:x", self.maps],
                 "--format=text: names the file of --fix")]:
            with self.subTest(arguments=arguments):
                self.assertEqual(run(arguments),
                                 ("", "telmcksum-explain: " + message + "\n" + TRY_HELP.decode(),
                                  2))
        self.assertEqual(leftovers(self.root), ["maps"])

    def test_json(self):
        """With --json, one object: the map's report, the changes, whether a
        copy was written and the copy's report; the status as without."""
        copy = os.path.join(self.root, "json.map")
        out, err, status = run(["--json", "--fix", copy, self.maps])
        told = json.loads(out)
        self.assertEqual((err, status, told["written"], told["map"]["passes"],
                          told["copy"]["verdict"], [c["line"] for c in told["changes"]]),
                         ("", 0, True, False, "passes, checksum 364, return code 108", [4]))
        clean = os.path.join(self.root, "clean")
        os.mkdir(clean)
        with open(os.path.join(clean, "MAIN.MAP"), "wb") as f:
            f.write(EXAMPLE)
        told = json.loads(run(["--json", "--fix", copy + "2", clean])[0])
        self.assertEqual((told["written"], told["copy"], told["changes"]), (False, None, []))

    def test_other_formats_beside(self):
        """--fix with the map's other formats in files (as the page asks for
        its report and its repair in one run): each file as the run without
        --fix writes it, the changes and verdict as --fix alone tells them."""
        def outputs(arguments, name):
            folder = os.path.join(self.root, name)
            os.mkdir(folder)
            files = [os.path.join(folder, kind) for kind in ("json", "text", "svg", "cells")]
            said = run(arguments + ["--format=json:" + files[0], "--format=text:" + files[1],
                                    "--svg", files[2], "--cells", files[3], self.maps])
            written = []
            for path in files:
                with open(path, "rb") as f:
                    written.append(f.read())
            return said, written
        both, files = outputs(["--json", "--fix", os.path.join(self.root, "copy.map")], "both")
        alone = run(["--json", "--fix", os.path.join(self.root, "copy.map"), self.maps])
        self.assertEqual((both, json.loads(both[0])["written"]), (alone, True))
        self.assertEqual(files, outputs([], "report")[1])
        self.assertEqual(json.loads(files[0])[0]["passes"], False)

    def test_in_the_current_folder(self):
        out, err, status = run(["--fix", "../fixed.map"], cwd=self.maps)
        self.assertEqual((err, status), ("", 0))
        self.assertTrue(out.startswith("MAIN.MAP:4: 2 blanks at the end of row 1"), out)
        self.assertTrue(out.endswith("../fixed.map: passes, checksum 364, return code 108\n"))


class MeansWhatTheMakerWrote(unittest.TestCase):
    def test_random_maps(self):
        """On damaged maps and on good ones broken mechanically: a map that
        passes keeps its checksum, a map broken only mechanically gets the
        checksum of the good one, and no character that is not white space
        is added or lost."""
        rng = random.Random(2312)
        maps = [(damaged_map(rng), None) for _ in range(150)]
        for _ in range(150):
            good = damaged_map(rng)
            maps.append((mechanically_broken(good, rng), good))
        passing = mended = 0
        with tempfile.TemporaryDirectory() as root:
            copy = os.path.join(root, "copy.map")
            for index, (data, good) in enumerate(maps):
                with self.subTest(index=index):
                    named = os.path.join(root, "map")
                    with open(named, "wb") as f:
                        f.write(data)
                    if os.path.exists(copy):
                        os.remove(copy)
                    out, err, status = run(["--fix", copy, "--guess", named])
                    self.assertEqual(err, "")
                    with open(named, "rb") as f:
                        self.assertEqual(f.read(), data)
                    _, checksum, _ = tool_on(data)
                    if not os.path.exists(copy):
                        self.assertIn("nothing mechanical to mend", out)
                        self.assertEqual(status, 0 if checksum is not None else 1)
                        continue
                    mended += 1
                    with open(copy, "rb") as f:
                        repaired = f.read()
                    # As text, before the end-of-file mark.
                    text = data.decode("utf-16").encode() if data[:2] == b"\xff\xfe" else data
                    text = text.removeprefix(b"\xef\xbb\xbf").partition(b"\x1a")[0]
                    self.assertEqual(counted(repaired.partition(b"\x1a")[0]), counted(text))
                    _, copy_checksum, _ = tool_on(repaired)
                    self.assertEqual(status, (3 if " (a guess, " in out else 0)
                                     if copy_checksum is not None else 1)
                    if checksum is not None:
                        self.assertEqual(copy_checksum, checksum)
                        passing += 1
                    good_checksum = tool_on(good)[1] if good is not None else None
                    if good_checksum is not None:
                        self.assertEqual(copy_checksum, good_checksum)
        self.assertGreater(mended, 100)
        self.assertGreater(passing, 0)


def mechanically_broken(data, rng):
    """`data` with one to four of the mechanical mistakes, where they stay
    mechanical: white space after a line of ASCII, a blank line before the
    first row, text after the numbers of a dimension line that stands on
    line 2; then one of: no last line end, CR-only line ends, a UTF-8 mark,
    UTF-16."""
    lines = data.split(b"\n")
    for _ in range(rng.randint(1, 3)):
        choice = rng.randrange(3)
        at = rng.randrange(3, len(lines)) if len(lines) > 4 else None
        if choice == 0 and at is not None and lines[at].isascii() and b"\0" not in lines[at]:
            cr = b"\r" if lines[at].endswith(b"\r") else b""
            lines[at] = lines[at].removesuffix(b"\r") + rng.choice([b" ", b"\t", b"  "]) + cr
        elif choice == 1 and len(lines) > 4:
            lines.insert(3, b"\r" if lines[3].endswith(b"\r") else b"")
        elif choice == 2 and len(lines) > 2 and re.match(rb"[-+0-9]", lines[1]):
            cr = b"\r" if lines[1].endswith(b"\r") else b""
            lines[1] = lines[1].removesuffix(b"\r") + b" W H" + cr
    broken = b"\n".join(lines)
    mistake = rng.randrange(5)
    plain_crlf = broken.count(b"\r") == broken.count(b"\r\n") == broken.count(b"\n")
    if mistake == 0 and re.search(rb"[^\r\n]\r?\n$", broken):
        broken = broken[:-2] if broken.endswith(b"\r\n") else broken[:-1]
    elif mistake == 1 and plain_crlf:
        broken = broken.replace(b"\r\n", b"\r")
    elif mistake == 2:
        broken = b"\xef\xbb\xbf" + broken
    elif mistake == 3 and broken.isascii() and b"\0" not in broken:
        broken = b"\xff\xfe" + broken.decode().encode("utf-16-le")
    return broken


def piece(byte):
    """255 characters: what one line read takes of a line without LF."""
    return byte * 255


# A map that passes with a UTF-8 mark, no LF at all and one CR in its
# header of 255 characters: every read takes a piece of 255 (W = 254).
# Taking the mark would move where the header's read ends.
MARK_IN_A_LONG_HEADER = (b"\xef\xbb\xbf" + b"a" * 251 + b"\rb" + b"254 1 " + piece(b"s") +
                         piece(b"w") + piece(b"e") +
                         b"".join(b"0" + piece(b"x") for _ in range(10)))
# The skipped text behind the numbers, as the tool allows, and lines after
# the last layer that another reading could take for rows.
TEXT_BEHIND = b"h\r\n1 2 Notes\r\nw\r\nf\r\n1\r\n2\r\n" + b"0\r\n" * 10 + b"x\r\ny\r\n"
W1_END = no_layers() + b"0\n"

# (name, the map, the map meant, whether its mend is certain): where the
# mend is a guess, another reading of the kinds mended (or a character
# typed too many) lets the map pass with another checksum.
READINGS = [
    # A letter typed in insert mode in a row whose last hexagon is a blank.
    ("insert_slip_before_a_blank_hexagon", example(l4=b"wfo "), example(l4=b"wo "), False),
    ("insert_slip_in_a_layer_row", example(l10=b"AB! "), example(l10=b"A! "), False),
    # The elevation adds nothing, and a row of blanks adds the same
    # whichever blank goes: certain.
    ("one_blank_after_an_elevation_row", example(l6=b"123 "), EXAMPLE, True),
    ("one_blank_after_a_row_of_blanks", example(l4=b"    "), example(l4=b"   "), True),
    ("two_blanks_after_a_row", example(l4=b"wfo  "), EXAMPLE, True),
    ("a_tab_after_a_row", example(l4=b"wfo\t"), EXAMPLE, True),
    # `1 2 Notes`, the first row typed `ww` for W = 1: moving the text
    # would swallow the row into the skipped line.
    ("text_behind_the_numbers_and_a_row_one_too_long", b"h\n1 2 Notes\nww\nw\n1\n2\n" + W1_END,
     b"h\n1 2 Notes\nw\nw\n1\n2\n" + W1_END, False),
    # An emptied first row, and a line more after the last layer.
    ("emptied_first_row", b"h\n1 2\ns\n\nw\n1\n2\n" + W1_END, b"h\n1 2\ns\nw\nw\n1\n2\n" + W1_END,
     False),
    ("blank_line_before_the_first_row", b"h\n1 2\ns\n\nw\nw\n1\n2\n" + no_layers(),
     b"h\n1 2\ns\nw\nw\n1\n2\n" + no_layers(), True),
    ("utf8_mark_in_a_header_read_in_pieces", MARK_IN_A_LONG_HEADER, MARK_IN_A_LONG_HEADER, True),
    # Text typed after the numbers, a blank line after them: the text
    # goes to the blank line (blocks a line early) or to the line after it.
    ("text_after_the_numbers_and_a_blank_line", b"h\n1 1 X\n\nn\nw\n0\n" + W1_END,
     b"h\n1 1\n\nn\nw\n0\n" + W1_END, False),
    ("text_after_the_numbers_and_a_blank_line_read_one_way",
     example(l2=b"3 2 W H", l3=b"\r\nNotes"), example(l2=b"3 2", l3=b"\r\nNotes W H"), True),
    # The skipped text behind the numbers stays where it is.
    ("text_behind_the_numbers_and_cr_only_line_ends", TEXT_BEHIND.replace(b"\r\n", b"\r"),
     TEXT_BEHIND, True),
    ("text_behind_the_numbers_in_utf16",
     b"\xff\xfe" + TEXT_BEHIND.decode().encode("utf-16-le"), TEXT_BEHIND, True),
    # The skipped text behind the numbers, and a mistake elsewhere: the map
    # passes too with the text moved and every block a line later.
    ("text_behind_the_numbers_or_typed_after_them", b"h\n1 1 N\nw\nf \n" + W1_END,
     b"h\n1 1 N\nw\nf\n" + W1_END, False),
    ("text_behind_the_numbers_and_a_blank_after_a_row",
     TEXT_BEHIND.replace(b"\r\n1\r\n", b"\r\n1 \r\n"), TEXT_BEHIND, True),
    # W and H swapped: no reading as written passes.
    ("width_and_height_swapped", example(l2=b"2 3"), EXAMPLE, True),
    ("width_and_height_swapped_lf", example(b"\n", l2=b"2 3"), example(b"\n"), True),
    ("width_and_height_swapped_text_after", example(l2=b"2 3 W H"),
     example(l3=b"Notes W H"), True),
    # Swapped, the blank line is one too many before the elevation map, or
    # the elevation row emptied (and "01" the flag of layer 1).
    ("width_and_height_swapped_or_a_row_emptied", b"h\n1 2\ns\nww\n\n01\n0 \n" + b"0\n" * 9,
     b"h\n2 1\ns\nww\n01\n0 \n" + b"0\n" * 9, False),
]


class CertainOrAGuess(unittest.TestCase):
    def test_readings(self):
        """A certain mend gives the checksum of the map meant, status 0; a
        guess is not made without --guess (status 1, the guess named with
        its other reading and how to ask for it), and with it the copy is
        told as a guess, status 3."""
        for name, data, meant, certain in READINGS:
            with self.subTest(name):
                meant_checksum = tool_on(meant)[1]
                self.assertIsNotNone(meant_checksum)
                with tempfile.TemporaryDirectory() as root:
                    run_cases.populate(root, {"MAIN.MAP": data})
                    copy = os.path.join(root, "copy.map")
                    out, err, status = run(["--fix", copy, root])
                    self.assertEqual(err, "")
                    if certain:
                        self.assertEqual(status, 0, out)
                        self.assertNotIn("guess", out)
                        if os.path.exists(copy):
                            with open(copy, "rb") as f:
                                self.assertEqual(tool_on(f.read())[1], meant_checksum)
                        else:
                            self.assertEqual(tool_on(data)[1], meant_checksum)
                        continue
                    self.assertEqual(status, 1, out)
                    self.assertRegex(out, r":\d+: not made, as it is a guess \(or .*\), and "
                                     r"--guess makes it: ")
                    out, err, status = run(["--fix", copy, "--guess", root])
                    self.assertEqual((err, status), ("", 3), out)
                    self.assertIn(" (a guess, or ", out)
                    told = json.loads(run(["--fix", copy, "--json", root])[0])
                    self.assertTrue(told["guesses"])
                    self.assertTrue(all(not guess["made"] and guess["other"].startswith("or ")
                                        for guess in told["guesses"]), told["guesses"])
                    told = json.loads(run(["--fix", copy, "--json", "--guess", root])[0])
                    self.assertTrue(all(guess["made"] for guess in told["guesses"]))
                    self.assertEqual([c["certain"] for c in told["changes"]].count(False),
                                     len(told["guesses"]))


def text_after_numbers(*rows, dimensions=b"3 2 Notes"):
    return join([b"Header", dimensions] + list(rows))


# Text after the numbers, and one thing more each: the first hint moves
# the text where --fix does, or neither does.
NINE = [
    ("no skipped line, a blank after an elevation row",
     text_after_numbers(b"wfo", b"wfo", b"123", b"456 ", *[b"0"] * 10), False),
    ("a skipped line", text_after_numbers(b"skipped", b"wfo", b"wfo", b"123", b"456",
                                          *[b"0"] * 10), True),
    ("an empty skipped line", text_after_numbers(b"", b"wfo", b"wfo", b"123", b"456",
                                                 *[b"0"] * 10), True),
    ("no skipped line, a short terrain row",
     text_after_numbers(b"wfo", b"wf", b"123", b"456", *[b"0"] * 10), False),
    ("a skipped line, a blank after terrain row 1",
     text_after_numbers(b"skipped", b"wfo ", b"wfo", b"123", b"456", *[b"0"] * 10), True),
    ("a skipped line, a blank after terrain row 2",
     text_after_numbers(b"skipped", b"wfo", b"wfo ", b"123", b"456", *[b"0"] * 10), True),
    ("no skipped line, the last flag cut",
     text_after_numbers(b"wfo", b"wfo", b"123", b"456", *[b"0"] * 9), False),
    ("W and H swapped, a skipped line",
     text_after_numbers(b"skipped", b"wf", b"wf", b"wf", b"12", b"34", b"56", *[b"0"] * 10,
                        dimensions=b"2 3 Notes"), True),
    ("a skipped line, a short elevation row",
     text_after_numbers(b"skipped", b"wfo", b"wfo", b"12", b"456", *[b"0"] * 10), True),
]


class HintAndRepairAgree(unittest.TestCase):
    def test_text_after_the_numbers(self):
        for name, data, moved in NINE:
            with self.subTest(name):
                with tempfile.TemporaryDirectory() as root:
                    run_cases.populate(root, {"MAIN.MAP": data})
                    report = json.loads(run(["--format=json", root])[0])[0]
                    first = report["failure"]["hints"][0]["kind"]
                    told = json.loads(run(["--fix", os.path.join(root, "copy.map"), "--json",
                                           root])[0])
                    moves = [change for change in told["changes"]
                             if "moved to the skipped line" in change["what"]]
                    self.assertEqual((first == "text_after_dimensions", bool(moves)),
                                     (moved, moved), (first, told["changes"]))
                    if moved:
                        self.assertEqual(moves[0]["line"], 2)


class Readme(unittest.TestCase):
    def test_shipped_map(self):
        """The README's sloppy map, in a copy of its folder, and the copy
        that --fix writes (what it prints, the test printed_sessions
        compares)."""
        with tempfile.TemporaryDirectory() as root:
            shutil.copytree(os.path.join(EXAMPLES, "sloppy"), os.path.join(root, "sloppy"))
            with open(os.path.join(root, "sloppy", "MAIN.MAP"), "rb") as f:
                self.assertEqual(f.read(), SLOPPY)
            _, err, status = run(["--fix", "fixed.map", "--guess", "sloppy"], cwd=root)
            self.assertEqual((err, status), ("", 3))
            with open(os.path.join(root, "fixed.map"), "rb") as f:
                self.assertEqual(f.read(), SLOPPY_MENDED)


def main():
    global EXPLAIN, TOOL
    EXPLAIN, TOOL = (os.path.abspath(path) for path in sys.argv[1:3])
    run_explain.EXPLAIN, run_explain.TOOL = EXPLAIN, TOOL
    unittest.main(argv=sys.argv[:1], verbosity=1)


if __name__ == "__main__":
    main()
