#!/usr/bin/env python3
"""Tests of telmcksum-explain: its verdict against the tool's, on every
end-to-end case and on seeded random and damaged maps; where and why faulty
maps fail; what the blocks of passing maps add; the JSON, the picture and
the command line.

Usage: run_explain.py TELMCKSUM-EXPLAIN TELMCKSUM CHECK-DOCUMENTS EXPLAIN-HINT-KINDS
"""
import hashlib
import json
import os
import random
import re
import resource
import shlex
import shutil
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_cases  # noqa: E402
import colour_vision  # noqa: E402
from run_cases import example, join, no_layers  # noqa: E402

EXPLAIN = None
TOOL = None
CHECKER = None
HINT_KINDS = None
SOURCE = os.path.abspath(run_cases.SOURCE)
LINES = run_cases.EXAMPLE_LINES
CANT_FIND = "Can't find MAIN.MAP file!"


def run(arguments, cwd=None):
    result = subprocess.run([EXPLAIN] + arguments, cwd=cwd, stdin=subprocess.DEVNULL,
                            capture_output=True)
    return result.stdout, result.stderr, result.returncode


def explain_json(paths, cwd=None):
    out, err, status = run(["--json"] + paths, cwd)
    return json.loads(out), err, status


def tool_verdict(directory):
    """The tool's message, checksum and return code in `directory`."""
    out, err, rc = run_cases.run_redirected(TOOL, directory, [])
    match = re.search(rb"^Checksum:  (-?\d+)\r$", out, re.M)
    message = err.decode().removesuffix("\r\n") or None
    return message, int(match.group(1)) if match else None, rc


def verdict(report):
    return report["message"], report["checksum"], report["return_code"]


def in_folders(root, maps):
    """Each map as MAIN.MAP in a folder of its own under `root`; the folders."""
    folders = []
    for index, files in enumerate(maps):
        folder = os.path.join(root, "m%04d" % index)
        os.mkdir(folder)
        run_cases.populate(folder, files if isinstance(files, dict) else {"MAIN.MAP": files})
        folders.append(folder)
    return folders


def explain_one(data):
    """The JSON report on one map."""
    with tempfile.TemporaryDirectory() as root:
        folder, = in_folders(root, [data])
        reports, err, status = explain_json([folder])
        assert err == b"" and status in (0, 1), (err, status)
        return reports[0]


def damaged_map(rng):
    """A small map, well formed or not, then damaged the ways maps get
    damaged: bytes lost or added, line ends changed, lines inserted or cut,
    a wrong count, the file cut short."""
    width, height = rng.choice([0, 1, 2, 3, 5, 8, 254]), rng.choice([0, 1, 2, 3, 4])
    def rows(alphabet):
        return [bytes(rng.choice(alphabet) for _ in range(width)) for _ in range(height)]
    lines = [b"random map", b"%d %d" % (width, height), b"notes"]
    lines += rows(b" wfostdrWX#") + rows(b"0123456789")
    for _ in range(10):
        present = rng.random() < 0.3
        lines.append(rng.choice([b"1", b" 1", b"+1", b"01"]) if present else b"0")
        if present:
            lines += rows(bytes(range(33, 127)) + b"\xa0\xff\t")
    if rng.random() < 0.35:
        return join(lines, rng.choice([b"\n", b"\r\n"]))
    if rng.random() < 0.3:
        lines[1] = b"%d %d" % (width + rng.choice([-1, 1]), height + rng.choice([-1, 0, 1]))
    for _ in range(rng.choice([0, 1, 1, 2, 3])):
        at = rng.randrange(len(lines))
        choice = rng.randrange(4)
        if choice == 0:
            lines.insert(at, rng.choice([b"", b" ", b"0", b"1", b"2", b"x"]))
        elif choice == 1:
            del lines[at]
        elif choice == 2:
            lines[at] += rng.choice([b" ", b"\r", b"\0", b"\x1a", b"\t", b"w"])
        else:
            lines[at] = lines[at][:-1]
    data = join(lines, rng.choice([b"\n", b"\r\n"]))
    for _ in range(rng.choice([0, 0, 1, 2])):
        at = rng.randrange(len(data) + 1)
        if rng.random() < 0.5:
            data = data[:at] + rng.choice([b"\r", b"\n", b"\0", b"\x1a", b"\xff", b"5"]) + data[at:]
        else:
            data = data[:at] + data[at + rng.randint(1, 3):]
    if rng.random() < 0.15:
        data = data[:rng.randrange(len(data) + 1)]
    return data


class SameVerdictAsTheTool(unittest.TestCase):
    def check_maps(self, maps, names):
        """The tool in each folder, and one run of explain over all of them."""
        with tempfile.TemporaryDirectory() as root:
            folders = in_folders(root, maps)
            reports, err, status = explain_json(folders)
            self.assertEqual(err, b"")
            self.assertEqual([r["path"] for r in reports], folders)
            passing = 0
            for name, folder, report in zip(names, folders, reports):
                with self.subTest(name):
                    self.assertEqual(verdict(report), tool_verdict(folder))
                    passing += report["passes"]
                    if report["passes"]:
                        self.assertEqual(sum(b["adds"] for b in report["blocks"]),
                                         report["exact_sum"])
                        self.assertEqual(report["exact_sum"] % 2**32, report["checksum"] % 2**32)
            self.assertEqual(status, 0 if passing == len(maps) else 1)
            return passing

    def test_end_to_end_cases(self):
        cases = run_cases.CASES
        self.check_maps([files for _, files, *_ in cases], [name for name, *_ in cases])

    def test_end_to_end_cases_in_the_current_folder(self):
        for name, files, *_ in run_cases.CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                run_cases.populate(folder, files)
                reports, _, _ = explain_json([], cwd=folder)
                # The map read is named, never the folder.
                maps = [n for n in os.listdir(folder) if n.lower() == "main.map"]
                shown = reports[0]["path"]
                self.assertTrue(shown[2:] in maps if reports[0]["found"] else
                                shown == "./MAIN.MAP", shown)
                self.assertTrue(shown.startswith("./"), shown)
                self.assertEqual(verdict(reports[0]), tool_verdict(folder))

    def test_random_and_damaged_maps(self):
        rng = random.Random(20261231)
        maps = [damaged_map(rng) for _ in range(400)]
        passing = self.check_maps(maps, ["map %d" % i for i in range(len(maps))])
        # Both verdicts, in good number, or the maps test little.
        self.assertTrue(100 < passing < 300, passing)


def tall_wide_maps(rng):
    """Maps of many plain rows, over more than one read block: odd terrain
    characters in some rows, control bytes in layers, mixed line ends, sums
    that wrap, rows that look like flag lines, a row cut short."""
    maps = []
    for width, height in ((254, 3000), (20, 30000), (1, 3000), (0, 100), (33, 2000)):
        def block(alphabet):
            rows = [bytes(rng.choice(alphabet) for _ in range(width)) for _ in range(40)]
            return [rng.choice(rows) for _ in range(height)]
        lines = [b"tall map", b"%d %d" % (width, height), b"x" * rng.choice([5, 300])]
        lines += block(b" wfostdr") + block(b"0123456789 ")
        lines[rng.randrange(3, 3 + height)] = bytes(rng.choice(b"wW\xc3\xa9\t") for _ in range(width))
        for layer in range(10):
            lines.append(b"1" if layer % 3 == 0 else b"0")
            if layer % 3 == 0:
                lines += block(bytes(range(32, 127)) if layer == 0 else b"\x80\x81\x7f\x01~")
        lines[-rng.randrange(1, height)] += rng.choice([b"", b"z"])
        maps.append(b"".join(line + rng.choice([b"\n", b"\n", b"\r\n"]) for line in lines))
    return maps


class RowsInRunsAsLineByLine(unittest.TestCase):
    def test_report_without_picture_is_the_report_with_it(self):
        """The report takes plain rows in runs; with a picture kept, every
        row is read as a line. Both tell the same."""
        rng = random.Random(29)
        maps = [files for _, files, *_ in run_cases.CASES] + \
            [damaged_map(rng) for _ in range(150)] + tall_wide_maps(rng)
        with tempfile.TemporaryDirectory() as root:
            picture = os.path.join(root, "picture.svg")
            for index, folder in enumerate(in_folders(root, maps)):
                with self.subTest(index):
                    in_runs = run(["--json", folder])
                    by_lines = run(["--json", "--svg", picture, folder])
                    self.assertEqual(in_runs, by_lines)


def with_example_lines(at, inserted=(), removed=0):
    """The example map with lines inserted before, or removed from, line `at`."""
    lines = list(LINES)
    lines[at - 1:at - 1 + removed] = list(inserted)
    return join(lines)


# (name, map, message, failure fields, hint kinds). The hint kinds must all
# be among the failure's hints.
FAULTY_MAPS = [
    ("blank_line_in_block", with_example_lines(5, [b""]), "Hex terrain map error!",
     dict(line=5, offset=30, block="terrain", row=2, rows=2, expected_length=4, found_length=1,
          text="\n"), ["blank_line"]),
    ("blank_line_after_flag_line", with_example_lines(9, [b""]), "Hexside terrain map error!",
     dict(line=9, block="hexside", layer=1, row=1, found_length=1), ["blank_line"]),
    ("trailing_blank", example(l4=b"wfo "), "Hex terrain map error!",
     dict(line=4, offset=25, row=1, expected_length=4, found_length=5, text="wfo \n"),
     ["trailing_blank"]),
    ("row_longer", example(l6=b"1234"), "Elevation map error!",
     dict(line=6, block="elevation", row=1, found_length=5), ["row_longer"]),
    ("row_shorter", example(l13=b"+-"), "Hexside terrain map error!",
     dict(line=13, block="hexside", layer=3, row=1, found_length=3), ["row_shorter"]),
    ("row_over_254", b"h\n10 1\ns\n" + b"w" * 300 + b"\n", "Hex terrain map error!",
     dict(line=4, expected_length=11, found_length=255), ["row_too_wide"]),
    ("width_255", b"h\n255 1\ns\n" + b"w" * 255 + b"\n", "Hex terrain map error!",
     dict(line=4, expected_length=256, found_length=255), ["width_too_large"]),
    ("width_negative", b"h\n-3 1\ns\nw\n", "Hex terrain map error!",
     dict(line=4, expected_length=4294967294, found_length=2), ["width_negative"]),
    # The first 255 characters pass as row 1; the rest of the line is row 2.
    ("line_in_pieces", b"h\n254 2\ns\n" + b"w" * 300 + b"\n" + b"w" * 254 + b"\n",
     "Hex terrain map error!", dict(line=4, offset=265, row=2, found_length=46),
     ["line_in_pieces"]),
    ("header_in_pieces", b"h" * 300 + b"\n3 2\nnotes\n", "Map dimension error!",
     dict(line=1, block="dimensions", numbers=0), ["line_in_pieces", "number_missing"]),
    # A row that ends in CR alone, as an old Mac editor writes it, runs
    # into the next.
    ("lone_cr", with_example_lines(4, [b"wfo\rW t"], removed=2), "Hex terrain map error!",
     dict(line=4, row=1, found_length=7, text="wfoW t\n"), ["lone_cr"]),
    ("lone_cr_line_ends", run_cases.EXAMPLE.replace(b"\r\n", b"\r"), "EOF error!",
     dict(line=1, block="dimensions", numbers=-1), ["lone_cr"]),
    ("cr_cr_lf", example(l4=b"wfo\r"), "Hex terrain map error!",
     dict(line=4, found_length=5, text="wfo\r\n"), ["cr_cr_lf"]),
    ("nul", example(l4=b"w\0o"), "Hex terrain map error!",
     dict(line=4, found_length=1, text="w", nul=True), ["nul"]),
    ("mark_between_rows", join(LINES[:6]) + b"\x1a" + join(LINES[6:]), "EOF error!",
     dict(line=7, offset=40, block="elevation", row=2, data_end=40),
     ["end_of_file_mark", "file_ends_in_block"]),
    ("mark_in_row", example(l4=b"wf\x1ao"), "Hex terrain map error!",
     dict(line=4, found_length=2, text="wf", nul=False, data_end=27), ["end_of_file_mark"]),
    ("file_ends_in_block", join(LINES[:13]), "EOF error!",
     dict(line=14, offset=69, block="hexside", layer=3, row=2, rows=2), ["file_ends_in_block"]),
    ("empty_file", b"", "EOF error!", dict(line=1, offset=0, block="header"),
     ["file_ends_early"]),
    ("file_ends_after_dimensions", b"h\n3 2\n", "EOF error!", dict(block="skipped"),
     ["file_ends_early"]),
    ("file_ends_before_a_flag", join(LINES[:14]), "EOF error!",
     dict(line=15, block="flag", layer=4, numbers=-1), ["file_ends_early"]),
    # H = 3 for blocks of two rows: the flag line is read as a row.
    ("height_too_large", example(l2=b"3 3"), "Elevation map error!",
     dict(line=8, row=2, rows=3, text="1\n"), ["height_too_large"]),
    # W = 1: flag lines pass as rows, and the file ends in a block.
    ("height_too_large_file_ends", b"h\n1 3\ns\nw\nf\n1\n2\n" + b"0\n" * 10, "EOF error!",
     dict(block="flag", layer=9), ["height_too_large", "file_ends_early"]),
    ("height_too_small", example(l2=b"3 1"), "Hexside terrain flag error!",
     dict(line=6, offset=35, block="flag", layer=1, flag=123), ["flag_value", "height_too_small"]),
    ("last_row_without_line_end", join(LINES[:13]) + b"x=x", "Hexside terrain map error!",
     dict(line=14, found_length=3, text="x=x"), ["missing_line_end"]),
    ("last_flag_without_line_end", run_cases.EXAMPLE[:-2], "EOF error!",
     dict(line=21, block="flag", layer=10), ["missing_line_end"]),
    ("flag_2", example(l11=b"2"), "Hexside terrain flag error!",
     dict(line=11, offset=58, block="flag", layer=2, flag=2, numbers=1, text="\n"),
     ["flag_value"]),
    ("flag_without_number", example(l11=b"x"), "Hexside terrain flag error!",
     dict(line=11, block="flag", layer=2, numbers=0, flag=None, text="x\n"), ["number_missing"]),
    ("row_count_missing", example(l2=b"3 x"), "Map dimension error!",
     dict(line=2, offset=13, block="dimensions", numbers=1, text="x\n"), ["number_missing"]),
    ("no_dimensions", example(l2=b"size"), "Map dimension error!",
     dict(line=2, numbers=0, text="size\n"), ["number_missing"]),
    # The read of the dimension line passes over an empty skipped line.
    ("empty_skipped_line", example(l3=b""), "Elevation map error!",
     dict(line=8, row=2, text="1\n"), ["empty_skipped_line"]),
    ("missing_skipped_line", with_example_lines(3, removed=1), "Elevation map error!",
     dict(line=7, row=2), ["missing_skipped_line"]),
    # The mistakes of map makers in an editor.
    ("utf16_le", b"\xff\xfe" + run_cases.EXAMPLE.decode().encode("utf-16-le"),
     "Map dimension error!", dict(block="dimensions", numbers=0), ["utf16"]),
    ("utf16_be", b"\xfe\xff" + run_cases.EXAMPLE.decode().encode("utf-16-be"),
     "Map dimension error!", dict(block="dimensions"), ["utf16"]),
    ("utf16_without_mark", run_cases.EXAMPLE.decode().encode("utf-16-le"),
     "Map dimension error!", dict(block="dimensions"), ["utf16"]),
    ("utf8_e_acute", example(l4=b"w\xc3\xa9o"), "Hex terrain map error!",
     dict(line=4, found_length=5), ["non_ascii"]),
    ("utf8_en_dash", example(l13=b"+\xe2\x80\x93+"), "Hexside terrain map error!",
     dict(line=13, found_length=6), ["non_ascii"]),
    ("latin1_e_acute", example(l4=b"w\xe9o\xe9"), "Hex terrain map error!",
     dict(line=4, found_length=5), ["non_ascii", "row_longer"]),
    ("utf8_mark_in_a_row", example(l4=b"\xef\xbb\xbfwfo"), "Hex terrain map error!",
     dict(line=4, found_length=7), ["non_ascii"]),
    ("text_after_dimensions", example(l2=b"3 2 ; width height"), "Hex terrain map error!",
     dict(line=3, row=1, text="Notes\n"), ["text_after_dimensions"]),
    ("missing_header", with_example_lines(1, removed=1), "Map dimension error!",
     dict(line=2, numbers=0), ["missing_header"]),
    ("missing_header_after_utf8_mark", b"\xef\xbb\xbf" + join(LINES[1:]),
     "Map dimension error!", dict(line=2), ["missing_header"]),
    ("width_height_swapped", example(l2=b"2 3"), "Hex terrain map error!",
     dict(line=4, row=1, expected_length=3, found_length=4), ["width_height_swapped"]),
    ("trailing_tab", example(l4=b"wfo\t"), "Hex terrain map error!",
     dict(line=4, found_length=5), ["trailing_blank"]),
    ("trailing_blank_and_tab", example(l6=b"123 \t"), "Elevation map error!",
     dict(line=6, found_length=6), ["trailing_blank"]),
    # The scan took "+" for the sign of a number: the line is shown whole.
    ("flag_line_shown_whole", example(l12=b"+-+"), "Hexside terrain flag error!",
     dict(line=12, numbers=0, text="-+\n", file_line="+-+\r\n", scanned="+"),
     ["number_missing"]),
    ("dimension_line_shown_whole", example(l2=b"3 x"), "Map dimension error!",
     dict(numbers=1, file_line="3 x\r\n", scanned="3 "), ["number_missing"]),
]


class WhereFaultyMapsFail(unittest.TestCase):
    def test_faulty_maps(self):
        for name, data, message, fields, kinds in FAULTY_MAPS:
            with self.subTest(name):
                report = explain_one(data)
                self.assertEqual(report["message"], message)
                failure = report["failure"]
                self.assertEqual({key: failure[key] for key in fields}, fields)
                found = [hint["kind"] for hint in failure["hints"]]
                self.assertEqual([kind for kind in kinds if kind not in found], [], found)

    def test_first_hint_is_the_likely_cause(self):
        """Where two hints fit, the likely cause comes first, and doing what
        it says mends the map: a letter of two bytes before a blank is no
        trailing blank (removing the blank would keep its two bytes and pass
        with a hexagon lost); lone CRs are why a header runs past 255
        characters."""
        accented = example(l4=b"w\xc3\xa9 ")
        cr_only = b"Example\r40 30\rnotes\r" + (b"w" * 40 + b"\r") * 30 + \
            (b"0" * 40 + b"\r") * 30 + b"0\r" * 10
        # Text after the numbers that is the skipped line, the map having no
        # line of its own for it: a row failing past the first is its own.
        text_skipped = run_cases.EXAMPLE.replace(b"3 2\r\nNotes\r\n", b"3 2 Notes\r\n")
        # (name, map, the first hint's kind, the map mended as it says)
        for name, data, kind, mended in [
                ("non_ascii_before_a_blank", accented, "non_ascii", example(l4=b"wo ")),
                ("lone_crs_before_a_long_header", cr_only, "lone_cr",
                 cr_only.replace(b"\r", b"\r\n")),
                ("a_blank_after_text_as_the_skipped_line",
                 text_skipped.replace(b"\r\n123\r\n", b"\r\n123 \r\n"), "trailing_blank",
                 text_skipped)]:
            with self.subTest(name):
                hints = explain_one(data)["failure"]["hints"]
                self.assertEqual(hints[0]["kind"], kind, hints)
                self.assertTrue(explain_one(mended)["passes"])

    def test_each_hint_names_the_line_to_change(self):
        """The first hint names the line where the edit belongs, which may
        differ from where the read failed; the JSON gives it as the hint's
        line and the GNU line as its place; the edit there mends the map."""
        lf = join(LINES, b"\n")

        def line_set(number, text):
            lines = list(LINES)
            lines[number - 1] = text
            return join(lines, b"\n")

        cut_at = lf.index(b"\n456\n") + 1
        # (name, map, first kind, line it names, the map edited at that line)
        for name, data, kind, line, mended in [
                ("text_after_dimensions", line_set(2, b"3 2 notes"), "text_after_dimensions",
                 2, lf),
                ("width_height_swapped", line_set(2, b"2 3"), "width_height_swapped", 2, lf),
                ("flag_without_rows", line_set(11, b"1"), "flag_value", 11, lf),
                ("empty_skipped_line", line_set(3, b""), "empty_skipped_line", 3, lf),
                ("cut_after_a_row", lf[:cut_at], "file_ends_in_block", 7, lf),
                ("cut_inside_a_row", lf[:cut_at + 2], "file_ends_in_block", 7, lf),
                ("non_ascii_before_a_blank", line_set(4, b"w\xc3\xa9 "), "non_ascii", 4, lf)]:
            with self.subTest(name):
                hint = explain_one(data)["failure"]["hints"][0]
                self.assertEqual((hint["kind"], hint["line"]), (kind, line), hint)
                with tempfile.TemporaryDirectory() as root:
                    folder, = in_folders(root, [data])
                    gnu = run(["--format=gnu", folder])[0].decode()
                self.assertTrue(gnu.startswith("%s/MAIN.MAP:%d:" % (folder, line)), gnu)
                # The mend begins at that line: it changes it, or writes on
                # from it where the file is cut.
                changed = [number for number, (one, two) in enumerate(
                    zip(data.split(b"\n"), mended.split(b"\n")), 1) if one != two]
                self.assertEqual(changed[0], line)
                self.assertTrue(explain_one(mended)["passes"])

    def test_mixed_line_ends(self):
        """Each line's own read tells how it ended: a row saved with another
        line end than the rest is judged by its own, never by a vote."""
        lf, crlf = join(LINES, b"\n"), join(LINES, b"\r\n")
        # (name, map, message, found length, hint kinds given, not given)
        cases = [
            ("lf_map_with_a_crlf_row_one_short", lf.replace(b"\n123\n", b"\n12\r\n"),
             "Elevation map error!", 3, ["row_shorter"], ["lone_cr"]),
            ("crlf_map_with_an_lf_row", crlf.replace(b"wfo\r\n", b"wfo\n"), None, None, [],
             ["lone_cr"]),
            ("lone_cr_inside_a_row", lf.replace(b"wfo\n", b"wf\r\ro\n"), "Hex terrain map error!",
             5, ["lone_cr"], []),
            ("cr_only_map", crlf.replace(b"\r\n", b"\r"), "EOF error!", None, ["lone_cr"], []),
            ("row_with_cr_cr_lf", crlf.replace(b"wfo\r\n", b"wfo\r\r\n"),
             "Hex terrain map error!", 5, ["cr_cr_lf"], ["lone_cr"]),
        ]
        for name, data, message, found, given, not_given in cases:
            with self.subTest(name):
                report = explain_one(data)
                self.assertEqual(report["message"], message)
                failure = report["failure"] or {"found_length": None, "hints": []}
                self.assertEqual(failure["found_length"], found)
                kinds = [hint["kind"] for hint in failure["hints"] + report["warnings"]]
                self.assertEqual([kind for kind in given if kind not in kinds], [], kinds)
                self.assertEqual([kind for kind in not_given if kind in kinds], [], kinds)

    def test_utf16_says_only_that(self):
        report = explain_one(b"\xff\xfe" + run_cases.EXAMPLE.decode().encode("utf-16-le"))
        self.assertEqual([hint["kind"] for hint in report["failure"]["hints"]], ["utf16"])

    def test_nul_is_never_shown_as_an_octal_escape(self):
        """"\\03" would read as one octal escape where the file holds a NUL
        and a 3."""
        with tempfile.TemporaryDirectory() as root:
            folder, = in_folders(root, [b"\xff\xfe" + run_cases.EXAMPLE.decode().encode(
                "utf-16-le")])
            out, _, _ = run([folder])
        self.assertIn(b'  line    "\\x003\\x00 \\x002\\x00\\r\\x00\\n" as the file holds it', out)

    def test_harmless_utf8_mark_is_not_told(self):
        report = explain_one(b"\xef\xbb\xbf" + example(l6=b"12"))
        self.assertEqual([hint["kind"] for hint in report["failure"]["hints"]], ["row_shorter"])

    def test_characters_that_explain_the_length(self):
        """Only where the bytes beyond the characters make up the
        difference does the hint say they are why."""
        for row, explains in [(b"w\xc3\xa9o", True), (b"w\xc3\xa9oo", False),
                              (b"\xc3\xa9\xc3\xa9\xc3\xa9", True)]:
            with self.subTest(row=row):
                hints = explain_one(example(l4=row))["failure"]["hints"]
                self.assertEqual([h["kind"] for h in hints],
                                 ["non_ascii"] if explains else ["non_ascii", "row_longer"])
                self.assertIn("U+00E9, 2 bytes", hints[0]["text"])
                self.assertEqual("this is why" in hints[0]["text"], explains)

    def test_shown_line(self):
        report = explain_one(example(l4=b"w\tf\xe9\r"))
        self.assertEqual(report["failure"]["shown"], "w\\tf\\xe9\\r\\n")
        self.assertEqual(report["failure"]["text"], "w\tf\u00e9\r\n")

    def test_shipped_maps(self):
        """The README's faulty maps in examples/maps/ are the cases here
        (what it prints for them, the test printed_sessions compares)."""
        cut = run_cases.EXAMPLE[:run_cases.EXAMPLE.index(b"456") + 2]
        examples = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "examples", "maps")
        for name, data in [("river", example(l6=b"12")), ("shore", example(l2=b"3 3")),
                           ("trailing", example(l4=b"wfo ")), ("accent", example(l4=b"w\xc3\xa9 ")),
                           ("cut", cut)]:
            with open(os.path.join(examples, name, "MAIN.MAP"), "rb") as f:
                self.assertEqual(f.read(), data, name)


def lower_example(**replaced):
    """The example map without its upper-case letter, which a warning tells:
    a map that passes with no warning."""
    return example(l5=b"w t", **replaced)


def gzip_of(data):
    import gzip
    return gzip.compress(data, mtime=0)


def zip_of(data, method):
    import io
    import zipfile
    archive = io.BytesIO()
    with zipfile.ZipFile(archive, "w", method) as z:
        z.writestr(zipfile.ZipInfo("MAIN.MAP", (2000, 1, 1, 0, 0, 0)), data)
    return archive.getvalue()


def wide_map(width, written):
    """W = `written` on the dimension line, every row `width` characters."""
    rows = [b"w" * width] * 24 + [b"1" * width] * 24
    return join([b"Coast", b"%d 24" % written, b"notes"] + rows + [b"0"] * 10, b"\n")


def layer_map(rows, height=None, width=None):
    """Layer 1 with `rows` (H of them unless given), every other layer
    absent; W the first row's length unless given."""
    width = len(rows[0]) if width is None else width
    height = len(rows) if height is None else height
    return join([b"h", b"%d %d" % (width, height), b"s"] + [b"w" * width] * height +
                [b"0" * width] * height + [b"1"] + list(rows) + [b"0"] * 9, b"\n")


# Two layers, each with a row of blanks that an editor trimmed (lines 10
# and 12).
TRIMMED = [b"h", b"3 2", b"s", b"wfo", b"w t", b"123", b"456", b"1", b"+-+", b"", b"1", b"",
           b"x=x"] + [b"0"] * 8
# The same with the row "+  " trimmed to "+" (line 10).
PARTLY_TRIMMED = TRIMMED[:9] + [b"+"] + TRIMMED[10:]

# The mistakes that a map maker makes, each with the first hint's kind (a
# warning's, for a map that passes), the line that --format=gnu points at,
# and the map as intended (None where no edit of the file makes it): the
# first hint names the cause, and the edit at that line mends the map.
MISTAKES = [
    # A zero-width space pasted into a layer row that ends in blanks: not
    # "the row ends in 3 blanks", which removing would take hexagons with.
    ("zero_width_space_before_blanks", layer_map([b"+-+-+", b"+\xe2\x80\x8b    "], width=5),
     "non_ascii", 10, layer_map([b"+-+-+", b"+    "])),
    ("en_dash_before_blanks", layer_map([b"+-+-+", b"+\xe2\x80\x93   "], width=5), "non_ascii",
     10, layer_map([b"+-+-+", b"+-   "])),
    ("no_break_space_before_blanks", layer_map([b"+-+", b"\xc2\xa0  "], width=3), "non_ascii", 10,
     layer_map([b"+-+", b"   "])),
    ("every_row_one_short", wide_map(35, 36), "width_from_rows", 2, wide_map(35, 35)),
    ("every_row_one_long", wide_map(37, 36), "width_from_rows", 2, wide_map(37, 37)),
    ("gzip", gzip_of(run_cases.EXAMPLE), "not_plain_text", 1, run_cases.EXAMPLE),
    ("zip_deflated", zip_of(run_cases.EXAMPLE, 8), "not_plain_text", 1, run_cases.EXAMPLE),
    # A zip archive that stores the map passes: its own header is taken for
    # the map's header line.
    ("zip_stored", zip_of(run_cases.EXAMPLE, 0), "not_plain_text", 1, run_cases.EXAMPLE),
    ("utf32", b"\xff\xfe\0\0" + run_cases.EXAMPLE.decode().encode("utf-32-le"), "not_plain_text",
     1, run_cases.EXAMPLE),
    ("png", b"\x89PNG\r\n\x1a\n" + bytes(40), "not_plain_text", 1, None),
    ("comment_line", with_example_lines(5, [b"# the coast road"]), "comment_line", 5,
     run_cases.EXAMPLE),
    ("comment_line_before_a_flag", with_example_lines(12, [b"# layer 3: the roads"]),
     "comment_line", 12, run_cases.EXAMPLE),
    ("two_line_header", with_example_lines(2, [b"by A. Maker"]), "two_line_header", 2,
     run_cases.EXAMPLE),
    # Rows of all blanks that an editor turned into empty lines: each told
    # with its own row, the second as the row it is.
    ("trimmed_blanks", join(TRIMMED, b"\n"), "trimmed_blanks", 10,
     join([b"   " if line == b"" else line for line in TRIMMED], b"\n")),
    # Rows that ended in blanks, trimmed too: shorter than W, every failing
    # row so, each told with its own row as a guess.
    ("partly_trimmed_blanks", join(PARTLY_TRIMMED, b"\n"), "trimmed_blanks", 10,
     join([b"   " if line == b"" else b"+  " if line == b"+" else line
           for line in PARTLY_TRIMMED], b"\n")),
    ("missing_skipped_line_before_a_blank",
     with_example_lines(3, [b" wf"], removed=2), "missing_skipped_line", 3,
     with_example_lines(4, [b" wf"], removed=1)),
    ("missing_skipped_line_before_a_row_of_blanks",
     with_example_lines(3, [b"   ", b"w t"], removed=3), "missing_skipped_line", 3,
     with_example_lines(4, [b"   ", b"w t"], removed=2)),
    # A dimension line of another form: the rest is read on with its W and H.
    ("dimensions_36x24", lower_example(l2=b"3x2"), "dimension_form", 2, lower_example()),
    ("dimensions_w_equals", lower_example(l2=b"W=3 H=2"), "dimension_form", 2, lower_example()),
    ("dimensions_with_a_comma", lower_example(l2=b"3,2"), "dimension_form", 2, lower_example()),
    # A dimension line without both numbers: the rows show W and H, a
    # guess that the rest is read on with.
    ("dimensions_missing", lower_example(l2=b"size"), "dimensions_from_rows", 2,
     lower_example()),
    ("dimensions_without_a_row_count", lower_example(l2=b"3 x"), "dimensions_from_rows", 2,
     lower_example()),
    # An emptied dimension line: the read passes over it and fails on the
    # skipped line, but the line to change is line 2.
    ("dimension_line_emptied", lower_example(l2=b""), "dimensions_from_rows", 2,
     lower_example()),
    # A NUL that cuts a layer's first row to "0": no flag line, whatever
    # the cut row looks like.
    ("nul_cuts_a_row_to_a_flag", lower_example(l9=b"0\0 2"), "nul", 9, lower_example()),
    # Warnings on maps that pass.
    ("eleventh_layer", lower_example() + b"1\r\n+-+\r\n+-+\r\n", "text_after_map", 22,
     lower_example()),
    ("comment_after_the_map", lower_example() + b"\r\n; by A. Maker\r\n", "text_after_map", 23,
     lower_example()),
    ("row_of_blanks_written_twice", layer_map([b"+-+", b"   ", b"   "], height=2),
     "flag_after_white_space", 11, layer_map([b"+-+", b"   "])),
]


class MistakesNamedFirst(unittest.TestCase):
    def test_first_hint_and_its_line(self):
        for name, data, kind, line, intended in MISTAKES:
            with self.subTest(name):
                report = explain_one(data)
                hints = report["failure"]["hints"] if report["failure"] else report["warnings"]
                self.assertEqual((hints[0]["kind"], hints[0]["line"]), (kind, line), hints)
                with tempfile.TemporaryDirectory() as root:
                    folder, = in_folders(root, [data])
                    gnu, _, status = run(["--format=gnu", folder])
                    strict = run(["--strict", folder])[2]
                self.assertTrue(gnu.decode().startswith("%s/MAIN.MAP:%d:" % (folder, line)), gnu)
                # A warning fails the map under --strict.
                self.assertEqual((status, strict), (1, 1) if report["failure"] else (0, 1))
                if intended is not None:
                    mended = explain_one(intended)
                    self.assertTrue(mended["passes"], name)
                    self.assertNotIn(kind, [w["kind"] for w in mended["warnings"]], name)

    def test_text_after_the_map_says_what_it_looks_like(self):
        for tail, looks in [(b"1\r\n+-+\r\n+-+\r\n", "a flag of 1 and its H = 2 rows"),
                            (b"0\r\n", "the flag line of an eleventh layer"),
                            (b"1\r\n+-\r\n", "the flag line of an eleventh layer"),
                            (b"; by A. Maker\r\n", "text, such as a comment")]:
            with self.subTest(tail):
                warning, = explain_one(lower_example() + tail)["warnings"]
                self.assertIn("it looks like " + looks, warning["text"])

    def test_harmless_forms_stay_quiet(self):
        """Flags that the tool reads as 1, blank lines and an end-of-file
        mark after the last layer."""
        for name, data in [("flag_1_blank", lower_example(l8=b"1 ")),
                           ("flag_01", lower_example(l8=b"01")),
                           ("blank_lines_after", lower_example() + b"\r\n  \r\n\r\n"),
                           ("mark_then_text", lower_example() + b"\x1arest")]:
            with self.subTest(name):
                report = explain_one(data)
                self.assertEqual((report["passes"], report["warnings"]), (True, []))

    def test_reading_on_tells_the_rest_with_the_rows_width(self):
        """Once W is taken from the rows, a row that fails with it is told,
        and the rows that pass with it are not."""
        rows = [b"w" * 35] * 24 + [b"1" * 35] * 24
        rows[30] = b"1" * 34
        data = join([b"Coast", b"36 24", b"notes"] + rows + [b"0"] * 10, b"\n")
        report = explain_one(data)
        self.assertEqual(report["failure"]["hints"][0]["kind"], "width_from_rows")
        self.assertEqual([(f["line"], f["hints"][0]["kind"], f["lengths"])
                          for f in report["more_failures"]],
                         [(34, "row_shorter", "36 expected (W = 35 and the line end), 35 found")])

    def test_reading_on_takes_comment_lines_out(self):
        """A comment among the rows, or where a flag belongs, is taken out:
        the next row is judged as the row it is."""
        lines = list(LINES)
        lines[12] = b"+-"
        for at, failure_line in [(5, 14), (12, 14)]:
            with self.subTest(at):
                commented = lines[:at - 1] + [b"# the roads"] + lines[at - 1:]
                report = explain_one(join(commented))
                self.assertEqual(report["failure"]["hints"][0]["kind"], "comment_line")
                self.assertEqual([(f["line"], f["hints"][0]["kind"])
                                  for f in report["more_failures"]],
                                 [(failure_line, "row_shorter")])

    def test_reading_on_after_a_dimension_error(self):
        """Every mistake in one round: the rows after "3x2" are read with
        W = 3 and H = 2, and so are those after a line without both
        numbers, with the W and H that the rows show."""
        for line, kind in [(b"3x2", "dimension_form"), (b"size", "dimensions_from_rows"),
                           (b"3 by 2", "dimensions_from_rows"), (b"", "dimensions_from_rows")]:
            with self.subTest(line):
                report = explain_one(lower_example(l2=line, l13=b"+-"))
                self.assertEqual(report["failure"]["hints"][0]["kind"], kind)
                self.assertEqual([(f["line"], f["where"], f["hints"][0]["kind"])
                                  for f in report["more_failures"]],
                                 [(13, "row 1 of 2 of layer 3", "row_shorter")])


def example_blocks():
    """The adds of the example: W + H, terrain, elevation, then each layer."""
    return [5, 16, 0, 103, 0, 240] + [0] * 7


# (name, map, checksum or None for a failure without a message, the adds of
# each block, wrapped, warning kinds).
PASSING_MAPS = [
    ("example", run_cases.EXAMPLE, 364, example_blocks(), False, ["terrain_upper_case"]),
    ("example_lf", example(b"\n"), 364, example_blocks(), False, ["terrain_upper_case"]),
    ("lower_case_example", example(l5=b"w t"), 366, None, False, []),
    ("tab_for_blank", example(l5=b"w\tt"), 365, None, False, ["terrain_control"]),
    ("negative_layer", b"h\n3 1\ns\nXXX\nXXX\n1\n\t\t\t\n" + b"0\n" * 9, -65,
     [4, 0, 0, -69] + [0] * 9, False, ["terrain_upper_case", "hexside_control"]),
    ("odd_terrain", b"h\n6 1\ns\nw1#\x01\xc3\xa9\n000000\n" + no_layers(), 9, None, False,
     ["terrain_digit", "terrain_other", "terrain_control", "terrain_non_ascii"]),
    ("every_code", run_cases.EVERY_CODE_MAP, run_cases.EVERY_CODE_SUM, None, False, None),
    ("checksum_255", b"h\n255 0\ns\n" + no_layers(), 255, [255] + [0] * 12, False,
     ["return_code_255"]),
    ("sum_of_minus_one", b"h\n2147483647 -2147483648\ns\n" + no_layers(), None,
     [-1] + [0] * 12, False, ["sum_minus_one"]),
    ("wraps_below", b"h\n-1 -2147483648\ns\n" + no_layers(), 2147483647,
     [-2147483649] + [0] * 12, True, ["wrapped", "return_code_255"]),
    ("wraps_to_zero", b"h\n-2147483648 -2147483648\ns\n" + no_layers(), 0,
     [-4294967296] + [0] * 12, True, ["wrapped"]),
]


class WhatPassingMapsAdd(unittest.TestCase):
    def test_passing_maps(self):
        for name, data, checksum, adds, wrapped, warnings in PASSING_MAPS:
            with self.subTest(name):
                report = explain_one(data)
                self.assertIsNone(report["failure"])
                self.assertEqual(report["passes"], checksum is not None)
                self.assertEqual(report["checksum"], checksum)
                blocks = report["blocks"]
                if adds is not None:
                    self.assertEqual([b["adds"] for b in blocks], adds)
                total = sum(b["adds"] for b in blocks)
                self.assertEqual(report["exact_sum"], total)
                self.assertEqual(report["sum"], checksum if checksum is not None else -1)
                self.assertEqual(blocks[-1]["sum_after"], report["sum"])
                self.assertEqual((total - report["sum"]) % 2**32, 0)
                self.assertEqual(report["wrapped"], wrapped)
                self.assertEqual(any(b["wraps"] for b in blocks), wrapped)
                if warnings is not None:
                    self.assertEqual([w["kind"] for w in report["warnings"]], warnings)

    def test_warning_places(self):
        report = explain_one(example(l5=b"w\tt", l13=b"+\t+", l14=b"\t=x"))
        self.assertEqual([(w["kind"], w["line"], w["column"]) for w in report["warnings"]],
                         [("terrain_control", 5, 2), ("hexside_control", 13, 2)])
        self.assertIn("2 times", report["warnings"][1]["text"])
        self.assertIn("adds -23 each", report["warnings"][1]["text"])

    def test_kinds_of_odd_characters_are_bounded(self):
        row = bytes(range(0x21, 0x21 + 200)).replace(b"w", b"W")[:200]
        report = explain_one(b"h\n200 1\ns\n" + row + b"\n" + b"0" * 200 + b"\n" + no_layers())
        kinds = [w["kind"] for w in report["warnings"]]
        self.assertEqual(kinds[-1], "odd_characters_left_out")
        self.assertEqual(len(kinds), 65)

    def test_layout_is_where_each_part_was_read(self):
        """Each part's lines and offsets as the run read them (CR LF line
        ends): W and H on two lines, the skipped text behind the numbers, a
        CR inside a number, a line longer than a read (two rows on one
        line), a failing row with its block."""
        def places(data):
            return [(p["part"], p["layer"], p["first_line"], p["last_line"], p["offset"],
                     p["end"], p["rows"]) for p in explain_one(data)["layout"]]
        example_places = places(run_cases.EXAMPLE)
        self.assertEqual(example_places[:8], [
            ("header", None, 1, 1, 0, 13, None), ("dimensions", None, 2, 2, 13, 16, None),
            ("skipped", None, 3, 3, 18, 25, None), ("terrain", None, 4, 5, 25, 35, 2),
            ("elevation", None, 6, 7, 35, 45, 2), ("flag", 1, 8, 8, 45, 48, None),
            ("layer", 1, 9, 10, 48, 58, 2), ("flag", 2, 11, 11, 58, 61, None)])
        self.assertEqual([p[:2] for p in example_places[8:]],
                         [("flag", 3), ("layer", 3)] + [("flag", n) for n in range(4, 11)])
        cases = [
            ("w_and_h_on_two_lines", join([b"h", b"", b"3", b"", b" 2 Notes"] + LINES[3:]),
             [("header", None, 1, 1, 0, 3, None), ("dimensions", None, 3, 3, 5, 6, None),
              ("dimensions", None, 5, 5, 11, 12, None), ("skipped", None, 5, 5, 13, 20, None),
              ("terrain", None, 6, 7, 20, 30, 2)]),
            # The stream drops a CR for the byte after it: H is 12.
            ("cr_inside_a_number", join([b"h", b"3", b"1\r2 7"]),
             [("header", None, 1, 1, 0, 3, None), ("dimensions", None, 2, 2, 3, 4, None),
              ("dimensions", None, 3, 3, 6, 9, None), ("skipped", None, 3, 3, 10, 13, None)]),
            ("line_longer_than_a_read",
             b"h\n254 2\ns\n" + b"w" * 300 + b"\n" + b"w" * 254 + b"\n",
             [("header", None, 1, 1, 0, 2, None), ("dimensions", None, 2, 2, 2, 7, None),
              ("skipped", None, 3, 3, 8, 10, None), ("terrain", None, 4, 4, 10, 311, 2)]),
            ("failing_row", example(l6=b"12"),
             [("header", None, 1, 1, 0, 13, None), ("dimensions", None, 2, 2, 13, 16, None),
              ("skipped", None, 3, 3, 18, 25, None), ("terrain", None, 4, 5, 25, 35, 2),
              ("elevation", None, 6, 6, 35, 39, 1)]),
        ]
        for name, data, expected in cases:
            with self.subTest(name):
                self.assertEqual(places(data)[:len(expected)], expected)

    def test_example_lines_and_characters(self):
        report = explain_one(run_cases.EXAMPLE)
        lines = [(b["block"], b["layer"], b["present"], b["flag_line"], b["first_line"],
                  b["last_line"], b["rows"]) for b in report["blocks"][:6]]
        self.assertEqual(lines, [
            ("dimensions", None, True, None, 1, 3, None),
            ("terrain", None, True, None, 4, 5, 2),
            ("elevation", None, True, None, 6, 7, 2),
            ("layer", 1, True, 8, 9, 10, 2),
            ("layer", 2, False, 11, None, None, 0),
            ("layer", 3, True, 12, 13, 14, 2)])
        characters = report["blocks"][1]["characters"]
        self.assertEqual({c["character"]: (c["count"], c["weight"]) for c in characters},
                         {" ": (1, 1), "W": (1, 0), "f": (1, 3), "o": (1, 4), "t": (1, 6),
                          "w": (1, 2)})
        self.assertEqual(sum(c["adds"] for c in characters), report["blocks"][1]["adds"])


def man_page_json_fields():
    """The field names that the man page's JSON section lists."""
    with open(os.path.join(SOURCE, "doc", "telmcksum-explain.1")) as f:
        page = f.read()
    section = page.split(".SH JSON")[1].split("\n.SH ")[0]
    return set(re.findall(r"^\.BR? ([a-z_]+)\b", section, re.M))


KIND = re.compile(r"[a-z][a-z0-9]*(?:_[a-z0-9]+)*")


def man_page_hint_kinds():
    """The kinds that the man page's HINTS section sets in bold: the text of
    a .B line or each bold word of a .BR line, where it is a kind's name
    (not "EOF error!")."""
    with open(os.path.join(SOURCE, "doc", "telmcksum-explain.1")) as f:
        section = f.read().split(".SH HINTS")[1].split("\n.SH ")[0]
    kinds = set()
    for macro, words in re.findall(r"^\.(B|BR) (.*)$", section, re.M):
        bold = [words] if macro == "B" else shlex.split(words)[::2]
        kinds |= {word for word in bold if KIND.fullmatch(word)}
    return kinds


def code_hint_kinds():
    """The kinds that the companion can give a hint or warning, as its own
    list prints them."""
    out = subprocess.run([HINT_KINDS], capture_output=True, check=True).stdout
    return set(out.decode().split())


def declared_hint_kinds():
    """The kinds that the package's declarations name, in the comments of
    its Hint and Warning."""
    with open(os.path.join(SOURCE, "web", "npm", "index.d.ts")) as f:
        declarations = f.read()
    comments = re.findall(r"/\*\*((?:(?!\*/).)*)\*/\s*export interface (?:Hint|Warning)\b",
                          declarations, re.S)
    return set(re.findall(r"\b[a-z0-9]+(?:_[a-z0-9]+)+\b", "".join(comments)))


def all_keys(value):
    if isinstance(value, dict):
        return set(value) | set().union(*(all_keys(v) for v in value.values()))
    if isinstance(value, list):
        return set().union(*(all_keys(v) for v in value))
    return set()


def hexagon_count(group):
    return sum(path.get("d").count("M") for path in group.iter(SVG + "path"))


SVG = "{http://www.w3.org/2000/svg}"


class JsonAndPicture(unittest.TestCase):
    def test_fields_are_the_documented_ones(self):
        with tempfile.TemporaryDirectory() as root:
            # Further failures, one of them out of step.
            folders = in_folders(root, [run_cases.EXAMPLE, example(l6=b"12"), {},
                                        example(l4=b"wfo ", l6=b"123 "), example(l2=b"2 3")])
            reports, _, _ = explain_json(folders)
        self.assertEqual(all_keys(reports), man_page_json_fields())

    def test_sentences_are_the_same_everywhere(self):
        """The JSON carries the sentences a person reads, and the text
        report and the picture say the same; each hint of a failure, the
        advice where no map is found among them (a misnamed map, a folder
        named as the map), stands in the text, the GNU line and (the first)
        the picture's caption."""
        import worded_maps
        maps = [data for _, data, *_ in FAULTY_MAPS + PASSING_MAPS + MISTAKES] + \
            [files for _, files in worded_maps.MISNAMED]
        with tempfile.TemporaryDirectory() as root:
            folders = in_folders(root, maps)
            for folder in folders:
                with self.subTest(folder):
                    report, = explain_json([folder])[0]
                    text = run([folder])[0].decode()
                    picture = os.path.join(root, "p.svg")
                    run(["--svg", picture, folder])
                    title = ElementTree.parse(picture).getroot().find(SVG + "title").text
                    self.assertEqual(text.splitlines()[0], folder + ": " + report["verdict"])
                    self.assertEqual(title, folder + ": " + report["verdict"])
                    hints = [hint["text"] for hint in (report["failure"] or {"hints": []})["hints"]]
                    gnu = run(["--format=gnu", folder])[0].decode()
                    for hint in hints:
                        self.assertIn("\n  hint    " + hint + "\n", text)
                    if hints:
                        self.assertIn(": " + "; ".join(hints) + "\n", gnu)
                        caption = " ".join(" ".join(node.itertext()) for node in
                                           ElementTree.parse(picture).getroot().iter(SVG + "text"))
                        self.assertIn(" ".join(("hint: " + hints[0]).split()),
                                      " ".join(caption.split()))
                    # The text lists the blocks of a map that passes.
                    for block in report["blocks"] if report["failure"] is None else []:
                        self.assertTrue(re.search(r"^  %s +%s\b" % (re.escape(block["lines"]),
                                                                    re.escape(block["title"])),
                                                  text, re.M), (block, text))

    def test_worded_maps_give_every_kind(self):
        """The maps on which the server and the page are held to the JSON's
        words give every kind the code can give, but a read error."""
        import worded_maps
        given = {kind for _, _, kinds in worded_maps.worded_maps(EXPLAIN) for kind in kinds}
        self.assertEqual(sorted(code_hint_kinds() - given), sorted(worded_maps.NOT_FROM_A_MAP))

    def test_hint_kinds_are_documented(self):
        """Every kind that the code can give is in the man page, and the man
        page lists no kind that the code never gives."""
        kinds = code_hint_kinds()
        self.assertEqual(sorted(kinds - man_page_hint_kinds()), [])
        self.assertEqual(sorted(man_page_hint_kinds() - kinds), [])
        # The package's declarations name some, by hand: each must be one.
        self.assertTrue(declared_hint_kinds())
        self.assertEqual(sorted(declared_hint_kinds() - kinds), [])

    def draw(self, data):
        with tempfile.TemporaryDirectory() as root:
            folder, = in_folders(root, [data])
            picture = os.path.join(root, "map.svg")
            _, err, _ = run(["--svg", picture, folder])
            self.assertEqual(err, b"")
            return ElementTree.parse(picture).getroot(), os.path.getsize(picture)

    def test_picture_of_a_passing_map(self):
        svg, _ = self.draw(run_cases.EVERY_CODE_MAP)
        width = len(run_cases.EVERY_CODE_MAP.split(b"\r\n")[3])
        hexes = svg.find(".//" + SVG + "g[@id='hexes']")
        self.assertEqual(hexagon_count(hexes), width * 2)
        characters = {int(path.get("data-character")) for path in hexes.findall(SVG + "path")}
        legend = svg.find(".//" + SVG + "g[@id='legend']")
        self.assertEqual(len(legend.findall(SVG + "text")), len(characters))
        self.assertIsNone(svg.find(".//" + SVG + "g[@id='failure']"))

    def test_picture_marks_the_failing_row(self):
        """Outlined, not tinted, with the failure in words above the grid."""
        svg, _ = self.draw(example(l5=b"W tt"))
        self.assertEqual(hexagon_count(svg.find(".//" + SVG + "g[@id='hexes']")), 3 + 4)
        failure = svg.find(".//" + SVG + "g[@id='failure']")
        self.assertEqual(failure.get("fill"), "none")
        self.assertEqual(hexagon_count(failure), 4)
        self.assertEqual(failure.findall(SVG + "rect"), [])
        caption = [t.text for t in svg.find(".//" + SVG + "g[@id='caption']")]
        self.assertEqual(caption[1:4], [
            "line 5: row 2 of 2 of the hex terrain map",
            "length 4 expected (W = 3 and the line end), 5 found",
            "hint: the row holds 4 characters, 1 more than W = 3"])
        numbers = [t.text for t in svg.find(".//" + SVG + "g[@id='numbers']")]
        self.assertEqual(numbers, ["line", "1", "2", "3", "4", "4", "5"])
        # The lengths beside the row, between the grid and the legend.
        reason = svg.find(".//" + SVG + "text[@id='failure-reason']")
        self.assertEqual(reason.text, "\u25c0 length 4 expected, 5 found")
        legend = svg.find(".//" + SVG + "g[@id='legend']")
        legend_x = int(re.match(r"translate\((\d+) ", legend.get("transform")).group(1))
        self.assertGreater(legend_x, int(reason.get("x")) + 8 * (len(reason.text)))

    def test_picture_reads_on_past_the_failure(self):
        rows = [b"wfo", b"wfoo", b"ttt", b"ddd", b"rrr"]
        data = join([b"h", b"3 5", b"s"] + rows + [b"000"] * 5 + [b"0"] * 10)
        svg, _ = self.draw(data)
        self.assertEqual(hexagon_count(svg.find(".//" + SVG + "g[@id='hexes']")), 16)
        past, = svg.find(".//" + SVG + "g[@id='failure']").findall(SVG + "rect")
        self.assertEqual(past.find(SVG + "title").text,
                         "3 rows past the failure, as the file holds them")

    def test_picture_of_a_later_block_failure(self):
        """The terrain map whole, and the failing row of the elevation map as
        a strip of its own."""
        svg, _ = self.draw(example(l6=b"1\""))
        self.assertEqual(hexagon_count(svg.find(".//" + SVG + "g[@id='hexes']")), 6)
        self.assertIsNone(svg.find(".//" + SVG + "g[@id='failure']"))
        strip = svg.find(".//" + SVG + "g[@id='strip']")
        words = [t.text for t in strip.findall(SVG + "text") if t.get("id") is None]
        self.assertEqual(" ".join(" ".join(words).split()),
                         "line 6, row 1 of 2 of the elevation map, as read (the hex terrain map "
                         "above passed):")
        self.assertEqual([t.text for t in strip.iter(SVG + "text")][len(words):],
                         ["1", '"', "\u25c0 length 4 expected, 3 found"])
        # A byte that is not ASCII shows its value, the blank nothing.
        strip = self.draw(example(l9=b"1\xc3\xa9 "))[0].find(".//" + SVG + "g[@id='strip']")
        self.assertEqual([t.text for t in strip.find(SVG + "g").iter(SVG + "text")],
                         ["1", "c3", "a9"])

    def test_picture_words_stay_inside_it(self):
        """The caption and a strip's words wrap within the drawing's width
        (40 characters at the least), a word too long for a line broken,
        and nothing of them lost; the legend's place below the drawing is
        under everything drawn and inside the picture's size given with it."""
        long_name = "a-folder-whose-name-is-far-too-long-for-one-line-of-any-caption-" * 2
        cases = [(example(l5=b"W tt"), "m"), (example(l4=b"w\xc3\xa9 "), "m"),
                 (example(l9=b"1\xc3\xa9 "), "m"), (example(l5=b"W tt"), long_name),
                 (join([b"h", b"1 1", b"s", b"ww", b"0"] + [b"0"] * 10), "m"),
                 (join([b"h", b"60 1", b"s", b"w" * 60, b"0" * 60] + [b"0"] * 10), "m")]
        for data, name in cases:
            with self.subTest(data=data[:40], name=name[:10]), \
                    tempfile.TemporaryDirectory() as root:
                folder = os.path.join(root, name)
                os.mkdir(folder)
                with open(os.path.join(folder, "MAIN.MAP"), "wb") as f:
                    f.write(data)
                picture = os.path.join(root, "p.svg")
                report, = explain_json([folder])[0]
                run(["--svg", picture, folder])
                svg = ElementTree.parse(picture).getroot()
                width, height = int(svg.get("width")), int(svg.get("height"))
                lines = [t.text for t in svg.find(SVG + "g[@id='caption']")]
                strip = svg.find(SVG + "g[@id='strip']")
                strip_lines = [] if strip is None else [t.text for t in strip.findall(SVG + "text")
                                                        if t.get("id") is None]
                for line in lines + strip_lines:
                    self.assertLessEqual(10 + 8 * len(line), width, line)
                # Broken words join up again: the verdict line whole.
                joined = "".join(line.removeprefix("  ") if i else line
                                 for i, line in enumerate(lines))
                self.assertIn("".join((folder + ": " + report["verdict"]).split()),
                              "".join(joined.split()))
                self.assertLessEqual(max(len(line) for line in lines),
                                     max(40, (width - 20) // 8))
                legend = svg.find(SVG + "g[@id='legend']")
                x, y, below_width, below_height = map(int, legend.get("data-below-grid").split())
                drawn = [int(t.get("y")) for t in svg.iter(SVG + "text")
                         if t.get("y") and t not in list(legend.iter(SVG + "text"))
                         and t.get("id") != "failure-reason"]
                self.assertEqual(x, 10)
                self.assertGreater(y, max(drawn) if strip is not None else
                                   int(svg.find(SVG + "g[@id='numbers']")[-1].get("y")))
                self.assertLessEqual(below_width, max(width, 10 + 8 * 60))
                self.assertGreater(below_height, y + 20 * len(legend.findall(SVG + "text")))

    def test_picture_titles_and_legend(self):
        svg, _ = self.draw(example(l4=b'w"o', l5=b"W\tt"))
        hexes = svg.find(".//" + SVG + "g[@id='hexes']")
        titles = [path.find(SVG + "title").text for path in hexes.findall(SVG + "path")]
        under = "; elevation (line 6): '1'; layer 1 (line 9): '1', adds 17; layer 3 (line 13): '+'"
        self.assertEqual(titles[:2], ["line 4, column 1: 'w', weight 2" + under + ", adds 11",
                                      "line 4, column 2: '\"', not a terrain letter, adds 0; "
                                      "elevation (line 6): '2'; layer 1 (line 9): a blank, adds 0; "
                                      "layer 3 (line 13): '-', adds 13"])
        self.assertTrue(titles[4].startswith(
            "line 5, column 2: a tab, not a terrain letter, adds 0; elevation (line 7): '5'"))
        legend = [t.text for t in svg.find(".//" + SVG + "g[@id='legend']").findall(SVG + "text")]
        self.assertIn("'\"': not a terrain letter, adds 0; 1 hexagon", legend)
        self.assertIn("'w': weight 2; 1 hexagon", legend)
        # Whatever is no terrain letter stands apart from every terrain colour.
        colours = {int(p.get("data-character")): p.get("fill") for p in hexes.findall(SVG + "path")}
        terrain = {colours[c] for c in b"wot"}
        self.assertTrue(all(colours[c] not in terrain for c in b'"W\t'))

    def test_palette_stays_apart_in_every_vision(self):
        """Every two fills of the picture (the terrain letters, the blank's
        white and the black of the rest) lie 10 or more apart in CIEDE2000 in
        normal vision and under the simulations of protanopia, deuteranopia
        and tritanopia; each hexagon's letter, a byte that is not ASCII as its
        value, and each legend swatch's, is in an ink of 4.5:1 against its
        fill."""
        # Sharma, Wu and Dalal's test pairs: the distance is CIEDE2000's.
        for lab1, lab2, published in [((50, 2.6772, -79.7751), (50, 0, -82.7485), 2.0425),
                                      ((50, 2.5, 0), (73, 25, -18), 27.1492),
                                      ((60.2574, -34.0099, 36.2677),
                                       (60.4626, -34.1751, 39.4387), 1.2644)]:
            self.assertAlmostEqual(colour_vision.ciede2000(lab1, lab2), published, places=4)
        row = b" wfostdrW\xc3\xa9"
        svg, _ = self.draw(join([b"h", b"11 1", b"s", row, b"0" * 11] + [b"0"] * 10))
        hexes = svg.find(".//" + SVG + "g[@id='hexes']").findall(SVG + "path")
        fills = [path.get("fill") for path in hexes]
        self.assertEqual(len(set(fills[:9])), 9)
        self.assertEqual(fills[8:], ["#000000"] * 3)
        close = [(vision, a, b, round(colour_vision.distance(a, b, vision), 1))
                 for vision in colour_vision.VISIONS
                 for i, a in enumerate(fills[:9]) for b in fills[i + 1:9]
                 if colour_vision.distance(a, b, vision) < 10]
        self.assertEqual(close, [])
        letters = svg.find(".//" + SVG + "g[@id='letters']").findall(SVG + "text")
        self.assertEqual([t.text for t in letters], list("wfostdrW") + ["c3", "a9"])
        for letter, fill in zip(letters, fills[1:]):
            self.assertGreaterEqual(colour_vision.contrast(letter.get("fill"), fill), 4.5,
                                    (letter.text, fill))
        legend = list(svg.find(".//" + SVG + "g[@id='legend']"))
        swatches = {}
        for swatch, label, words in zip(legend[0::3], legend[1::3], legend[2::3]):
            swatches[words.text.split(":")[0]] = swatch.get("fill")
            for ink in label:
                self.assertGreaterEqual(colour_vision.contrast(ink.get("fill"),
                                                               swatch.get("fill")), 4.5)
        self.assertEqual(swatches["'w'"], fills[1])
        self.assertEqual(swatches["a blank"], fills[0])

    def test_picture_of_the_largest_maps(self):
        width, height = 254, 1000
        rng = random.Random(7)
        rows = [bytes(rng.choice(b" wfostdr") for _ in range(width)) for _ in range(height)]
        data = join([b"h", b"%d %d" % (width, height), b"s"] + rows + rows + [b"0"] * 10)
        svg, size = self.draw(data)
        hexes = svg.find(".//" + SVG + "g[@id='hexes']")
        self.assertEqual(hexagon_count(hexes), width * height)
        # Past 20,000 hexagons, one path a character and no titles.
        self.assertEqual(len(hexes.findall(SVG + "path")), 8)
        self.assertIsNone(hexes.find(".//" + SVG + "title"))
        self.assertLess(size, 20 * 1024 * 1024)

    def cells(self, data, *more):
        with tempfile.TemporaryDirectory() as root:
            folder, = in_folders(root, [data])
            cells = os.path.join(root, "map.json")
            _, err, _ = run(["--cells", cells, *more, folder])
            self.assertEqual(err, b"")
            with open(cells, encoding="utf-8") as f:
                return json.load(f)

    def test_what_each_hexagon_holds(self):
        """What lies under the terrain rows is kept only where it passed and
        only under rows that the picture draws."""
        elevation = ("elevation", None, [6, 7])
        layer1, layer3 = ("layer", 1, [9, 10]), ("layer", 3, [13, 14])
        long_row = b"w" * 509
        # (map, lines and terrain rows of the picture, failing row, (part,
        # layer, lines, rows) of each block under it). A 509-character line
        # is two rows of W = 254 on one line; with W = 0 no row is drawn but
        # a failing one.
        cases = [
            (run_cases.EXAMPLE, [4, 5], ["77666f", "572074"], None,
             [elevation + (["313233", "343536"],), layer1 + (["312032", "414221"],),
              layer3 + (["2b2d2b", "783d78"],)]),
            (example(l5=b"W tt"), [4, 5], ["77666f", "57207474"], 1, []),
            (example(l7=b"45"), [4, 5], ["77666f", "572074"], None,
             [("elevation", None, [6], ["313233"])]),
            (example(l14=b"x=\x80"), [4, 5], ["77666f", "572074"], None,
             [elevation + (["313233", "343536"],), layer1 + (["312032", "414221"],),
              layer3 + (["2b2d2b", "783d80"],)]),
            (example(l14=b"x="), [4, 5], ["77666f", "572074"], None,
             [elevation + (["313233", "343536"],), layer1 + (["312032", "414221"],),
              ("layer", 3, [13], ["2b2d2b"])]),
            (join([b"h", b"254 2", b"s", long_row, b"0" * 254, b"1" * 254] + [b"0"] * 10),
             [4, 4], ["77" * 254] * 2, None, [("elevation", None, [5, 6], ["30" * 254, "31" * 254])]),
            (join([b"h", b"0 3", b"s", b"", b"", b"x"]), [6], ["78"], 0, []),
            (join([b"h", b"3 4", b"s", b"wfo", b"wfoo", b"", b"ttt"] + [b"0"] * 10),
             [4, 5, 6, 7], ["77666f", "77666f6f", "", "747474"], 1, []),
        ]
        for data, lines, terrain, failing, under in cases:
            with self.subTest(data=data[:60]):
                cells = self.cells(data)
                self.assertEqual((cells["lines"], cells["terrain"], cells["failing_row"]),
                                 (lines, terrain, failing))
                self.assertEqual([(u["part"], u["layer"], u["lines"], u["rows"])
                                  for u in cells["under"]], under)
        characters = self.cells(run_cases.EXAMPLE)["characters"]
        self.assertEqual(len(characters), 256)
        for byte, name, terrain, adds in [(9, "a tab", "not a terrain letter, adds 0", -23),
                                          (32, "a blank", "weight 1", 0),
                                          (119, "'w'", "weight 2", 87),
                                          (200, "the byte 0xc8, which begins a character of 2 "
                                           "bytes in UTF-8", "not a terrain letter, adds 0", -88),
                                          (169, "the byte 0xa9, a later byte of a character of "
                                           "UTF-8", "not a terrain letter, adds 0", -119),
                                          (255, "the byte 0xff, which is not UTF-8",
                                           "not a terrain letter, adds 0", -33)]:
            self.assertEqual((characters[byte]["name"], characters[byte]["terrain"],
                              characters[byte]["adds"]), (name, terrain, adds))
        self.assertEqual(self.cells(run_cases.EXAMPLE)["hexagon"],
                         {"width": 14, "row_step": 12, "height": 16, "odd_row_shift": 7})

    def test_committed_picture_is_current(self):
        with tempfile.TemporaryDirectory() as root:
            picture = os.path.join(root, "example-map.svg")
            run(["--svg", picture, "examples/MAIN.MAP"], cwd=SOURCE)
            with open(picture, "rb") as new, \
                    open(os.path.join(SOURCE, "doc", "example-map.svg"), "rb") as committed:
                self.assertEqual(new.read(), committed.read())


TRY_HELP = b"Try 'telmcksum-explain --help' for more information.\n"


class CommandLine(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        os.chmod(self.root, 0o755)
        self.addCleanup(shutil.rmtree, self.root)

    def folder(self, name, content):
        path = os.path.join(self.root, name)
        os.mkdir(path)
        if content is not None:
            run_cases.populate(path, {"MAIN.MAP": content})
        return path

    def test_help_and_version(self):
        out, err, status = run(["--help"])
        self.assertTrue(out.startswith(b"Usage: telmcksum-explain [OPTION]... [PATH]...\n"))
        self.assertEqual((err, status), (b"", 0))
        self.assertEqual(run(["--version"]), (b"telmcksum-explain (telmcksum) 1.1\n", b"", 0))
        # The help is made from the table of formats: each it names runs.
        names = re.findall(rb"^  --format=(\w+)  ", out, re.M)
        self.assertEqual(names, [b"text", b"json", b"gnu"])
        with tempfile.TemporaryDirectory() as root:
            folder, = in_folders(root, [run_cases.EXAMPLE])
            for name in names:
                self.assertEqual(run(["--format=" + name.decode(), folder])[1:], (b"", 0))

    def test_usage_errors(self):
        coast = self.folder("coast", run_cases.EXAMPLE)
        for arguments, message in [
                (["--bogus"], b"--bogus: unknown option"),
                ([coast, "-j"], b"-j: unknown option"),
                (["--svg"], b"--svg: needs a file name"),
                (["--format=xml"], b"--format=xml: unknown format: text, json or gnu"),
                (["--svg", "x.svg", coast, coast], b"--svg: draws one map, and 2 were given"),
                (["--cells", "x.json", coast, coast],
                 b"--cells: draws one map, and 2 were given"),
                (["--cells"], b"--cells: needs a file name"),
                (["--svg", "x", "--cells=x", coast], b"--cells: names the file of --svg"),
                (["--svg", "x", "--cells=./x", coast], b"--cells: names the file of --svg"),
                (["--format=svg", coast], b"--format=svg: is written to a file: --format=svg:FILE"),
                (["--format=xml:x", coast],
                 b"--format=xml:x: unknown format: text, json, gnu, svg or cells"),
                (["--format=text:", coast], b"--format=text: needs a file name"),
                (["--format=json:x", coast, coast],
                 b"--format=json: draws one map, and 2 were given"),
                (["--svg", "x", "--format=text:./x", coast],
                 b"--svg: names the file of --format=text")]:
            with self.subTest(arguments=arguments):
                self.assertEqual(run(arguments),
                                 (b"", b"telmcksum-explain: " + message + b"\n" + TRY_HELP, 2))

    def test_one_run_writes_every_format(self):
        """--format=NAME:FILE writes the one map's report in each format to
        a file of its own, byte for byte what a run of that format alone
        writes, beside standard output's; the last file of a format counts."""
        river = self.folder("river", example(l6=b"12"))
        files = {name: os.path.join(self.root, "out." + name)
                 for name in ["text", "json", "gnu", "svg", "cells"]}
        out, err, status = run(["--json", "--format=svg:" + os.path.join(self.root, "first"),
                                "--format=text:" + files["text"], "--format=json:" + files["json"],
                                "--format=gnu:" + files["gnu"], "--svg", files["svg"],
                                "--format=cells:" + files["cells"], river])
        self.assertEqual((err, status), (b"", 1))
        self.assertFalse(os.path.exists(os.path.join(self.root, "first")))
        self.assertEqual(out, run(["--json", river])[0])
        alone = {"text": [], "json": ["--json"], "gnu": ["--format=gnu"]}
        for name, file in files.items():
            with self.subTest(format=name), open(file, "rb") as written:
                if name in alone:
                    expected = run(alone[name] + [river])[0]
                else:
                    picture = os.path.join(self.root, "alone")
                    run(["--" + name, picture, river])
                    with open(picture, "rb") as drawn:
                        expected = drawn.read()
                self.assertEqual(written.read(), expected)

    def test_gnu_format_and_strict(self):
        coast = self.folder("coast", run_cases.EXAMPLE)
        river = self.folder("river", example(l6=b"12"))
        clean = self.folder("clean", example(l5=b"w t"))
        out, err, status = run(["--format=gnu", coast, river, clean])
        self.assertEqual((err, status), (b"", 1))
        self.assertEqual([line.split(": ")[:3] for line in out.decode().splitlines()], [
            [coast + "/MAIN.MAP:5:1", "warning", "'W' stands once in the hex terrain map (first "
             "on line 5, column 1)"],
            [river + "/MAIN.MAP:6:1", "error", "Elevation map error!"]])
        self.assertEqual(run(["--format=gnu", os.path.join(self.root, "nothing")])[2], 2)
        for arguments, status in [([coast], 0), (["--strict", coast], 1),
                                  (["--strict", "--format=gnu", clean], 0)]:
            with self.subTest(arguments=arguments):
                self.assertEqual(run(arguments)[2], status)

    def test_map_file_is_the_file_the_lookup_read(self):
        """The platform tells which name it opened: an unreadable main.map
        beside a readable Main.Map is passed over, by the tool and in the
        report's name, in the JSON and the GNU lines."""
        folder = self.folder("cases", None)
        run_cases.populate(folder, {"main.map": example(l6=b"12"), "Main.Map": example(l6=b"1")})
        os.chmod(folder, 0o755)
        os.chmod(os.path.join(folder, "main.map"), 0)
        os.chmod(self.root, 0o755)
        out, err, _ = run_cases.run_unprivileged(EXPLAIN, self.root, ["--json", folder])
        if os.geteuid() != 0 and os.access(os.path.join(folder, "main.map"), os.R_OK):
            self.skipTest("file modes do not count for this user")
        self.assertEqual(json.loads(out)[0]["map_file"], os.path.join(folder, "Main.Map"))
        out, err, _ = run_cases.run_unprivileged(EXPLAIN, self.root, ["--format=gnu", folder])
        self.assertTrue(out.startswith(os.path.join(folder, "Main.Map").encode() + b":6:1: error"),
                        out)
        out, _, _ = run_cases.run_unprivileged(EXPLAIN, folder, ["--json"])
        self.assertEqual(json.loads(out)[0]["path"], "./Main.Map")

    def test_exit_status_and_paths(self):
        coast = self.folder("coast", run_cases.EXAMPLE)
        river = self.folder("river", example(l6=b"12"))
        empty = self.folder("empty", None)
        named = os.path.join(self.root, "coast.txt")
        shutil.copy(os.path.join(coast, "MAIN.MAP"), named)
        dashed = os.path.join(self.root, "-x.map")
        shutil.copy(named, dashed)
        missing = os.path.join(self.root, "nowhere")
        for arguments, status in [([coast, named], 0), ([coast, river], 1), ([empty], 1),
                                  (["--json", coast, "--", dashed], 0), ([missing, coast], 2),
                                  ([missing, river], 2)]:
            with self.subTest(arguments=arguments):
                self.assertEqual(run(arguments)[2], status)
        out, err, _ = run(["--json", missing, coast, empty])
        self.assertEqual(err, b"telmcksum-explain: %s: No such file or directory\n"
                         % missing.encode())
        reports = json.loads(out)
        self.assertEqual([(r["path"], r["found"], r["message"]) for r in reports],
                         [(coast, True, None), (empty, False, CANT_FIND)])

    def test_map_under_another_name(self):
        """Where the tool finds no map, what in the folder was meant to be
        it: a folder named as the map, a file named main or main. and
        more."""
        cases = [
            ({"MAIN.MAP.txt": b"x"}, ["no_map_file", "map_misnamed"], ".txt"),
            ({"main": b"x", "notes.txt": b"x"}, ["no_map_file", "map_misnamed"], "\"main\""),
            ({"Main.map": None}, ["no_map_file", "map_is_folder"], "\"Main.map\" is a folder"),
            ({"other.map": b"x"}, ["no_map_file"], None),
        ]
        for files, kinds, words in cases:
            with self.subTest(files=files):
                folder = in_folders(tempfile.mkdtemp(dir=self.root), [files])[0]
                reports, _, status = explain_json([folder])
                hints = reports[0]["failure"]["hints"]
                self.assertEqual(([h["kind"] for h in hints], status), (kinds, 1))
                if words:
                    self.assertIn(words, hints[-1]["text"])

    def test_unreadable_file(self):
        named = os.path.join(self.root, "coast.map")
        with open(named, "wb") as f:
            f.write(run_cases.EXAMPLE)
        os.chmod(named, 0)
        out, err, status = run_cases.run_unprivileged(EXPLAIN, self.root, [named])
        if os.geteuid() != 0 and os.access(named, os.R_OK):
            self.skipTest("file modes do not count for this user")
        self.assertEqual((out, err, status),
                         (b"", b"telmcksum-explain: %s: Permission denied\n" % named.encode(), 2))

    def test_not_a_file_nor_a_folder(self):
        fifo = os.path.join(self.root, "fifo.map")
        os.mkfifo(fifo)
        self.assertEqual(run([fifo]),
                         (b"", b"telmcksum-explain: %s: neither a map file nor a folder\n"
                          % fifo.encode(), 2))

    def test_picture_never_written_over_the_map(self):
        coast = self.folder("coast", run_cases.EXAMPLE)
        for target, path in [(os.path.join(coast, "MAIN.MAP"), coast),
                             (os.path.join(coast, "MAIN.MAP"), os.path.join(coast, "MAIN.MAP"))]:
            with self.subTest(path=path):
                out, err, status = run(["--svg", target, path])
                self.assertEqual((err, status), (b"telmcksum-explain: %s: is the map itself, "
                                                 b"and a map is never written to\n"
                                                 % target.encode(), 2))
                with open(target, "rb") as f:
                    self.assertEqual(f.read(), run_cases.EXAMPLE)


# The invisible format characters that a display obeys unseen, and the
# code points that XML forbids.
HIDDEN = ["\u061c", "\u200e", "\u200f", "\u2028", "\u2029"] + \
    [chr(c) for c in range(0x202A, 0x202F)] + [chr(c) for c in range(0x2066, 0x206A)] + \
    ["\ufeff", "\ufffe", "\uffff"]


def hidden_map(character):
    """The example map with `character` in a terrain row, which it makes
    too long: a hint names it."""
    return example(l4=b"wf" + character.encode())


class ShownNotObeyed(unittest.TestCase):
    """No name and no character of a map reaches a person raw where a
    display would obey it unseen, or an XML reader refuse it."""

    def test_each_invisible_character_in_each_output(self):
        for character in HIDDEN:
            raw, escape = character.encode(), b"\\u%04x" % ord(character)
            with self.subTest("U+%04X" % ord(character)), tempfile.TemporaryDirectory() as root:
                folder = os.path.join(root, "a" + character + "b")
                os.mkdir(folder)
                run_cases.populate(folder, {"MAIN.MAP": hidden_map(character)})
                picture, cells = os.path.join(root, "p.svg"), os.path.join(root, "c.json")
                outputs = {option: run([option, folder])[0]
                           for option in ("--format=text", "--format=gnu", "--json")}
                self.assertEqual(run(["--svg", picture, "--cells", cells, folder])[2], 1)
                for name in (picture, cells):
                    with open(name, "rb") as f:
                        outputs[name] = f.read()
                for output, text in outputs.items():
                    self.assertNotIn(raw, text, output)
                    self.assertIn(escape, text, output)
                # The JSON's values keep the character.
                self.assertEqual(json.loads(outputs["--json"])[0]["path"], folder)
                self.assertEqual(json.loads(outputs[cells])["path"], folder)
                ElementTree.parse(picture)
                self.assertEqual(check_documents([picture, cells]), "")
                if character != "\ufeff":
                    self.assertIn(b"'%s' (U+%04X, %d bytes)" % (escape, ord(character), len(raw)),
                                  outputs["--format=text"])

    def test_a_mark_at_the_start_of_a_name_stays(self):
        with tempfile.TemporaryDirectory() as root:
            os.mkdir(os.path.join(root, "\ufeffmap"))
            out, err, status = run(["\ufeffmap"], cwd=root)
            self.assertTrue(out.startswith("\ufeffmap: Can't find".encode()), out)


def check_documents(files):
    """What check_documents finds wrong with the files, or nothing."""
    result = subprocess.run([CHECKER] + files, capture_output=True)
    return (result.stdout + result.stderr).decode(errors="replace")


class WellFormed(unittest.TestCase):
    def test_every_picture_and_json_of_the_test_maps(self):
        """The pictures by XML 1.0's rules and the JSON by JSON's, for the
        maps of these tests and names that XML would refuse raw."""
        rng = random.Random(22)
        maps = [files for _, files, *_ in run_cases.CASES] + \
            [data for _, data, *_ in FAULTY_MAPS + PASSING_MAPS + MISTAKES] + \
            [damaged_map(rng) for _ in range(60)] + [hidden_map(c) for c in HIDDEN]
        with tempfile.TemporaryDirectory() as root:
            folders = in_folders(root, maps)
            for name in ("\ufffe&<>\"'\u202e", "]]>--\x7f"):
                os.mkdir(os.path.join(root, name))
                run_cases.populate(os.path.join(root, name), {"MAIN.MAP": run_cases.EXAMPLE})
                folders.append(os.path.join(root, name))
            documents = []
            for index, folder in enumerate(folders):
                picture, cells, report = (os.path.join(root, "%s%04d.%s" % (kind, index, ext))
                                          for kind, ext in (("p", "svg"), ("c", "json"),
                                                            ("r", "json")))
                out, err, status = run(["--json", "--svg", picture, "--cells", cells, folder])
                self.assertIn(status, (0, 1), err)
                with open(report, "wb") as f:
                    f.write(out)
                documents += [picture, cells, report]
            self.assertEqual(check_documents(documents), "")

    def test_the_checker_finds_faults(self):
        """A checker that passes everything would prove nothing."""
        faults = [("unclosed.svg", b"<svg><g></svg>"), ("quote.svg", b"<svg a=b/>"),
                  ("char.svg", "<svg>\ufffe</svg>".encode()), ("entity.svg", b"<svg>&nbsp;</svg>"),
                  ("reference.svg", b"<svg>&#1;</svg>"), ("two.svg", b"<a/><b/>"),
                  ("twice.svg", b'<a b="1" b="2"/>'), ("bytes.svg", b"<a>\xe9</a>"),
                  ("comma.json", b"[1,]"), ("control.json", b'["\x01"]'),
                  ("number.json", b"[01]"), ("escape.json", b'["\\x41"]')]
        with tempfile.TemporaryDirectory() as root:
            for name, content in faults:
                with self.subTest(name):
                    path = os.path.join(root, name)
                    with open(path, "wb") as f:
                        f.write(content)
                    self.assertTrue(check_documents([path]).startswith(path + ": "))
            path = os.path.join(root, "fine.svg")
            with open(path, "wb") as f:
                f.write(b'<?xml version="1.0"?><!-- c --><a x="&amp;&#x10000;">t<![CDATA[<]]></a>')
            self.assertEqual(check_documents([path]), "")


def is_sanitized(program):
    """Sanitizer builds reserve terabytes of address space at start."""
    with open(program, "rb") as f:
        return b"__asan_init" in f.read()


def is_emulated(program):
    """A cross build's tests run a script that starts the emulator."""
    with open(program, "rb") as f:
        return f.read(2) == b"#!"


def tall_map(width, height):
    row = b"wf" * (width // 2) + b"o" * (width % 2)
    return join([b"h", b"%d %d" % (width, height), b"s"] + [row] * (2 * height) + [b"0"] * 10)


def leftovers(folder, *expected):
    """The names in `folder` beyond the expected ones: a temporary picture
    left behind shows here."""
    return sorted(set(os.listdir(folder)) - set(expected))


class UnderAttack(unittest.TestCase):
    """What a hostile name, file or run does to the companion."""

    def setUp(self):
        self.root = tempfile.mkdtemp()
        os.chmod(self.root, 0o755)
        self.addCleanup(shutil.rmtree, self.root)

    def folder(self, name, files):
        path = os.path.join(self.root, name)
        os.mkdir(path)
        run_cases.populate(path, files)
        return path

    def test_a_file_path_names_one_file(self):
        """While an editor saves x.map (remove, then rename into place), the
        report is on x.map or on nothing, never on X.MAP beside it."""
        folder = self.folder("maps", {"X.MAP": b"h\n5 0\ns\n" + no_layers(),
                                      "x.map": run_cases.EXAMPLE})
        named, fresh = os.path.join(folder, "x.map"), os.path.join(folder, "x.new")
        stop = threading.Event()

        def save_again_and_again():
            while not stop.is_set():
                with open(fresh, "wb") as f:
                    f.write(run_cases.EXAMPLE)
                os.remove(named)
                os.rename(fresh, named)

        saver = threading.Thread(target=save_again_and_again)
        saver.start()
        try:
            outcomes = set()
            for _ in range(300):
                out, err, status = run(["--json", named])
                reports = json.loads(out)
                outcomes.add((reports[0]["checksum"], status) if reports else (None, status))
        finally:
            stop.set()
            saver.join()
        self.assertLessEqual(outcomes, {(364, 0), (None, 2)})

    def test_picture_names_that_shadow_the_map(self):
        """A name that the lookup takes for the map's is the map; beside a
        folder's map, no other name that the lookup would take."""
        taken = b"would be taken for the map: beside a map, no picture is named main.map in " \
                b"any letter case"
        is_the_map = b"is the map itself, and a map is never written to"
        for name, files, picture, path, refusal in [
                ("lower_case_beside_upper", {"MAIN.MAP": run_cases.EXAMPLE}, "main.map", ".",
                 is_the_map),
                ("mixed_case_beside_upper", {"MAIN.MAP": run_cases.EXAMPLE}, "Main.Map",
                 "MAIN.MAP", is_the_map),
                ("upper_case_beside_mixed", {"Main.Map": run_cases.EXAMPLE}, "MAIN.MAP", ".",
                 is_the_map),
                ("beside_another_map_file", {"other.map": run_cases.EXAMPLE}, "MAIN.MAP",
                 "other.map", taken),
                ("in_a_folder_without_a_map", {}, "MAIN.MAP", ".", taken)]:
            with self.subTest(name):
                folder = self.folder(name, files)
                target = os.path.join(folder, picture)
                out, err, status = run(["--svg", target, os.path.join(folder, path)])
                self.assertEqual((out, status), (b"", 2))
                self.assertEqual(err, b"telmcksum-explain: %s: %s\n" % (target.encode(), refusal))
                self.assertEqual(leftovers(folder), sorted(files))
                if files and "MAIN.MAP" in files:
                    self.assertEqual(tool_verdict(folder)[1], 364)

    def test_picture_is_never_opened_unless_a_regular_file(self):
        """A folder or a socket at the picture's name is refused (a FIFO and
        a device are written through: run_writes.py)."""
        coast = self.folder("coast", {"MAIN.MAP": run_cases.EXAMPLE})
        directory, socket_name = (os.path.join(self.root, name) for name in ("d.svg", "s.svg"))
        os.mkdir(directory)
        listening = socket.socket(socket.AF_UNIX)
        self.addCleanup(listening.close)
        listening.bind(socket_name)
        for target in (directory, socket_name):
            with self.subTest(target):
                result = subprocess.run([EXPLAIN, "--svg", target, coast], capture_output=True,
                                        stdin=subprocess.DEVNULL, timeout=20)
                self.assertEqual((result.stdout, result.returncode), (b"", 2))
                self.assertEqual(result.stderr, b"telmcksum-explain: %s: is not a regular file: "
                                 b"a picture is written only to a regular file, a new name, a "
                                 b"FIFO or a character device\n" % target.encode())
        self.assertTrue(stat.S_ISSOCK(os.stat(socket_name).st_mode))
        self.assertEqual(leftovers(self.root), ["coast", "d.svg", "s.svg"])

    def test_picture_replaces_what_stands_at_its_name(self):
        """The picture goes under its own name: a link that stands there is
        replaced as mv replaces it, never followed; a picture that is
        replaced keeps its mode; the map, by any of its names, is refused."""
        coast = self.folder("coast", {"MAIN.MAP": run_cases.EXAMPLE, "real.map": run_cases.EXAMPLE})
        the_map, real = os.path.join(coast, "MAIN.MAP"), os.path.join(coast, "real.map")
        linked_map = os.path.join(coast, "linked.map")
        os.symlink("real.map", linked_map)
        elsewhere = os.path.join(self.root, "elsewhere.svg")
        umask = os.umask(0o022)
        os.umask(umask)

        def picture_of_mode(mode):
            def make(picture):
                with open(picture, "wb") as f:
                    f.write(b"the old picture")
                os.chmod(picture, mode)
            return make

        is_the_map = b"is the map itself, and a map is never written to"
        # What stands at the picture's name, the map's path, the mode the
        # picture then has, or the refusal.
        cases = [
            ("nothing", lambda picture: None, coast, 0o666 & ~umask),
            ("a link to another file", lambda picture: os.symlink(elsewhere, picture), coast, None),
            ("a dangling link", lambda picture: os.symlink("nowhere", picture), coast, None),
            ("a link to the map", lambda picture: os.symlink(the_map, picture), coast, None),
            ("a link to the map file named", lambda picture: os.symlink(real, picture),
             linked_map, None),
            ("a picture of mode 640", picture_of_mode(0o640), coast, 0o640),
            ("a picture of mode 604", picture_of_mode(0o604), coast, 0o604),
            ("a hard link to the map", lambda picture: os.link(the_map, picture), coast,
             is_the_map),
            ("a hard link to the map file named", lambda picture: os.link(real, picture),
             linked_map, is_the_map),
        ]
        for option in ("--svg", "--cells"):
            for name, make, path, outcome in cases:
                with self.subTest(option=option, case=name):
                    picture = os.path.join(self.root, "picture")
                    if os.path.lexists(picture):
                        os.remove(picture)
                    with open(elsewhere, "wb") as f:
                        f.write(b"elsewhere")
                    make(picture)
                    out, err, status = run([option, picture, path])
                    for file in (the_map, real):
                        with open(file, "rb") as f:
                            self.assertEqual(f.read(), run_cases.EXAMPLE)
                    with open(elsewhere, "rb") as f:
                        self.assertEqual(f.read(), b"elsewhere")
                    if isinstance(outcome, bytes):
                        self.assertEqual((out, err, status), (b"", b"telmcksum-explain: %s: %s\n"
                                                              % (picture.encode(), outcome), 2))
                        self.assertEqual(leftovers(self.root), ["coast", "elsewhere.svg",
                                                                "picture"])
                        continue
                    self.assertEqual((err, status), (b"", 0))
                    self.assertFalse(os.path.islink(picture))
                    if option == "--svg":
                        ElementTree.parse(picture)
                    else:
                        with open(picture, "rb") as f:
                            json.load(f)
                    if outcome is not None:
                        self.assertEqual(stat.S_IMODE(os.stat(picture).st_mode), outcome)
        self.assertEqual(os.readlink(linked_map), "real.map")

    def test_link_turned_to_the_map_while_it_is_read(self):
        """Another user turns a link at the picture's name to the map while
        the map is read (in a shared folder, say): the link is replaced,
        and the map is never written, whenever the link turns."""
        big = self.folder("big", {})
        the_map = os.path.join(big, "MAIN.MAP")
        with open(the_map, "wb") as f:
            f.write(tall_map(254, 400000))
        with open(the_map, "rb") as f:
            digest = hashlib.sha256(f.read()).digest()
        picture, elsewhere = (os.path.join(self.root, name) for name in ("pic.svg", "other.svg"))
        said = b"telmcksum-explain: %s: holds the first 3937 rows of 400000: a picture holds " \
               b"at most 1000000 hexagons\n" % picture.encode()
        began = time.monotonic()
        self.assertEqual(run(["--svg", picture, big])[1:], (said, 0))
        took = time.monotonic() - began
        rng = random.Random(21)
        for attempt in range(12):
            with self.subTest(attempt=attempt):
                os.remove(picture)
                with open(elsewhere, "wb") as f:
                    f.write(b"elsewhere")
                os.symlink("other.svg", picture)
                process = subprocess.Popen([EXPLAIN, "--svg", picture, big],
                                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                           stderr=subprocess.PIPE)
                time.sleep(rng.uniform(0, took))
                turned = picture + ".turned"
                os.symlink(the_map, turned)
                os.replace(turned, picture)
                _, err = process.communicate(timeout=60)
                self.assertEqual((err, process.returncode), (said, 0))
                with open(the_map, "rb") as f:
                    self.assertEqual(hashlib.sha256(f.read()).digest(), digest)
                with open(elsewhere, "rb") as f:
                    self.assertEqual(f.read(), b"elsewhere")
                self.assertEqual(leftovers(big, "MAIN.MAP"), [])

    def test_picture_holds_at_most_a_million_hexagons(self):
        coast = self.folder("coast", {"MAIN.MAP": tall_map(254, 4000)})
        picture = os.path.join(self.root, "map.svg")
        out, err, status = run(["--svg", picture, coast])
        self.assertEqual(status, 0)
        self.assertEqual(err, b"telmcksum-explain: %s: holds the first 3937 rows of 4000: a "
                         b"picture holds at most 1000000 hexagons\n" % picture.encode())
        svg = ElementTree.parse(picture).getroot()
        self.assertEqual(hexagon_count(svg.find(".//" + SVG + "g[@id='hexes']")), 3937 * 254)
        self.assertIn("the first 3937 of 4000 rows",
                      "".join(svg.find(".//" + SVG + "g").itertext()))

    def test_picture_is_whole_or_not_there(self):
        """Under a file-size limit the old picture stays as it was, and no
        piece of the new one is left behind."""
        coast = self.folder("coast", {"MAIN.MAP": tall_map(254, 300)})
        picture = os.path.join(coast, "map.svg")
        with open(picture, "wb") as f:
            f.write(b"the old picture")
        limit = lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (65536, 65536))  # noqa: E731
        result = subprocess.run([EXPLAIN, "--svg", picture, coast], capture_output=True,
                                stdin=subprocess.DEVNULL, preexec_fn=limit)
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stderr, b"telmcksum-explain: %s: File too large\n"
                         % picture.encode())
        self.assertEqual(leftovers(coast, "MAIN.MAP"), ["map.svg"])
        with open(picture, "rb") as f:
            self.assertEqual(f.read(), b"the old picture")

    def test_interrupted_picture_leaves_nothing(self):
        coast = self.folder("coast", {"MAIN.MAP": tall_map(254, 3900)})
        picture = os.path.join(coast, "map.svg")
        process = subprocess.Popen([EXPLAIN, "--svg", picture, coast], stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        deadline = time.monotonic() + 20
        while not leftovers(coast, "MAIN.MAP") and process.poll() is None:
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.001)
        process.send_signal(signal.SIGINT)
        _, err = process.communicate(timeout=20)
        if process.returncode == 0:
            self.skipTest("the picture was done before Control-C came")
        self.assertEqual((err, process.returncode), (b"Interrupted\r\n", 255))
        self.assertEqual(leftovers(coast, "MAIN.MAP"), [])

    def test_no_abort_when_memory_runs_out(self):
        """Under any limit on memory: a report, or a message and exit status
        2, but never an abort."""
        if is_sanitized(EXPLAIN):
            self.skipTest("a sanitizer build cannot start under a memory limit")
        if is_emulated(EXPLAIN):
            self.skipTest("under an emulator the limit binds the emulator, not the program")
        coast = self.folder("coast", {"MAIN.MAP": tall_map(254, 3900)})
        folders = in_folders(self.root, [run_cases.EXAMPLE] * 50)
        picture = os.path.join(self.root, "map.svg")
        outcomes = set()
        for megabytes in range(6, 40):
            for arguments in (["--svg", picture, coast], ["--json"] + folders):
                limit = megabytes << 20
                result = subprocess.run(
                    [EXPLAIN] + arguments, capture_output=True, stdin=subprocess.DEVNULL,
                    preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit)))
                with self.subTest(megabytes=megabytes, arguments=arguments[0]):
                    self.assertIn(result.returncode, (0, 2, 127), result.stderr)
                    if result.returncode == 2:
                        self.assertTrue(result.stderr.endswith(b"not enough memory\n"),
                                        result.stderr)
                    outcomes.add(result.returncode)
                self.assertEqual(leftovers(self.root, "coast", "map.svg", *map(
                    os.path.basename, folders)), [])
        self.assertIn(2, outcomes)

    def test_names_cannot_drive_the_terminal(self):
        for name, shown in [(b"e\x1b[2J\x1b]0;owned\x07", b"e\\x1b[2J\\x1b]0;owned\\x07"),
                            (b"fake: passes, checksum 364, return code 108\nx",
                             b"fake: passes, checksum 364, return code 108\\nx"),
                            (b"c1\xc2\x9b2J", b"c1\\xc2\\x9b2J"),
                            (b"latin\xe9", b"latin\\xe9"),
                            (b"caf\xc3\xa9", b"caf\xc3\xa9")]:
            with self.subTest(name):
                folder = os.path.join(self.root.encode(), name)
                os.mkdir(folder)
                run_cases.populate(folder.decode(errors="surrogateescape"),
                                   {"MAIN.MAP": example(l6=b"12")})
                out, err, status = run([folder])
                self.assertEqual((err, status), (b"", 1))
                self.assertTrue(out.startswith(os.path.join(self.root.encode(), shown) +
                                               b": Elevation map error!, return code 255\n"))
                self.assertEqual(re.findall(rb"[\x00-\x09\x0b-\x1f\x7f]|\xc2[\x80-\x9f]", out),
                                 [])
                missing = folder + b"/nowhere"
                self.assertEqual(run([missing]), (b"", b"telmcksum-explain: %s/nowhere: No such "
                                                  b"file or directory\n" % os.path.join(
                                                      self.root.encode(), shown), 2))

    def test_json_gives_every_name_exactly(self):
        names = [b"m%c" % byte for byte in range(1, 256) if byte != ord("/")]
        names += [b"\xe9.map", "é.map".encode(), "é".encode() + b"\xe9"]
        paths = []
        for name in names:
            path = os.path.join(self.root.encode(), name)
            if name.endswith(b".map"):
                with open(path, "wb") as f:
                    f.write(run_cases.EXAMPLE if name.startswith(b"\xe9") else example(l5=b"W f"))
            else:
                os.mkdir(path)
            paths.append(path)
        reports, err, _ = explain_json(paths)
        self.assertEqual(err, b"")
        for path, report in zip(paths, reports):
            with self.subTest(path):
                if report["path_bytes"] is None:
                    self.assertEqual(report["path"].encode(), path)
                else:
                    self.assertEqual(bytes.fromhex(report["path_bytes"]), path)
                    self.assertNotEqual(report["path"].encode(errors="surrogatepass"), path)
        latin, utf8, mixed = reports[-3:]
        self.assertNotEqual((latin["path"], latin["path_bytes"]),
                            (utf8["path"], utf8["path_bytes"]))
        self.assertEqual((latin["checksum"], utf8["checksum"]), (364, 361))
        self.assertTrue(mixed["path"].endswith("é\ufffd"), mixed["path"])

    def test_folder_path_near_the_limit(self):
        """A folder whose own path is nearly PATH_MAX long: its map's path is
        longer, but the map is found in the folder."""
        parts = ["d" * 250] * 16 + ["e" * (4090 - 251 * 16)]
        path = "/".join(parts)
        self.assertEqual(len(path), 4090)
        folder = os.open(self.root, os.O_RDONLY)
        for part in parts:
            os.mkdir(part, dir_fd=folder)
            inner = os.open(part, os.O_RDONLY, dir_fd=folder)
            os.close(folder)
            folder = inner
        map_file = os.open("Main.Map", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=folder)
        os.write(map_file, run_cases.EXAMPLE)
        os.close(map_file)
        os.close(folder)
        out, err, status = run([path], cwd=self.root)
        self.assertEqual((err, status), (b"", 0))
        self.assertTrue(out.startswith(path.encode() + b": passes, checksum 364"), out[-80:])


def main():
    global EXPLAIN, TOOL, CHECKER, HINT_KINDS
    EXPLAIN, TOOL, CHECKER, HINT_KINDS = (os.path.abspath(path) for path in sys.argv[1:5])
    unittest.main(argv=sys.argv[:1], verbosity=1)


if __name__ == "__main__":
    main()
