#!/usr/bin/env python3
"""The node command's lookup of the map (web/npm/lib/files.js, a copy in
JavaScript of platform/posix/files.cpp) against the native one, on the same
folders: letter cases together, unreadable candidates beside readable ones,
folders that can be entered but not listed, symbolic links, a folder and a
FIFO named as the map. Each candidate holds a map of its own checksum, so
the tool's output tells which one was read; the name the lookup opened is
compared with the native companion's map_file. Run as root, every program
runs as nobody, so that file modes count. Then the page's name rule
(telmcksumIsMapName in web/page/text.js, which its folder lookup and its
worker take) against the native lookup, on a table of names each alone in a
folder: the rule takes a name where the native tool reads the file.

Usage: run_lookup.py NATIVE NATIVE_COMPANION COMMAND PACKAGE NODE
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
NOBODY = 65534


def map_of(checksum):
    """A map that passes with `checksum` (above 255, so that the return code
    alone does not tell it)."""
    return b"h\n%d 0\ns\n" % checksum + b"0\n" * 10


# Each candidate a map of its own: the name, its checksum.
SUMS = {}


def candidate(name):
    SUMS.setdefault(name, 1000 + len(SUMS))
    return map_of(SUMS[name])


FIFO, FOLDER = "fifo", "folder"

# [name, {entry: a map file's name (its content made here), FIFO, FOLDER,
#  ("->", target)}, the folder's mode, {entry: mode}]
CASES = [
    ("three_letter_cases", ["main.map", "MAIN.MAP", "Main.Map"], 0o755, {}),
    ("upper_beside_mixed", ["MAIN.MAP", "Main.Map"], 0o755, {}),
    ("mixed_in_byte_order", ["mAIN.MAP", "Main.Map", "main.MAP", "MaIn.MaP"], 0o755, {}),
    ("one_odd_case", ["mAiN.mAp"], 0o755, {}),
    ("other_names", ["MAIN.MAP.bak", "MAINMAP", "main.map~"], 0o755, {}),
    ("unreadable_lower_beside_upper", ["main.map", "MAIN.MAP"], 0o755, {"main.map": 0}),
    ("unreadable_upper_beside_mixed", ["MAIN.MAP", "Main.Map"], 0o755, {"MAIN.MAP": 0}),
    ("unreadable_first_in_byte_order", ["MaIn.MaP", "Main.Map"], 0o755, {"MaIn.MaP": 0}),
    ("every_candidate_unreadable", ["main.map", "Main.Map"], 0o755,
     {"main.map": 0, "Main.Map": 0}),
    ("unlistable_upper", ["MAIN.MAP"], 0o311, {}),
    ("unlistable_lower", ["main.map"], 0o311, {}),
    ("unlistable_mixed_only", ["Main.Map"], 0o311, {}),
    ("unlistable_unreadable_lower_beside_upper", ["main.map", "MAIN.MAP"], 0o311,
     {"main.map": 0}),
    ("folder_named_map", [("MAIN.MAP", FOLDER)], 0o755, {}),
    ("folder_named_lower_beside_mixed", [("main.map", FOLDER), "Main.Map"], 0o755, {}),
    ("fifo_named_lower_beside_mixed", [("main.map", FIFO), "Main.Map"], 0o755, {}),
    ("link_to_file", ["real", ("MAIN.MAP", ("->", "real"))], 0o755, {}),
    ("link_in_mixed_case_first", ["real", ("Main.Map", ("->", "real")), "mAIN.MAP"], 0o755, {}),
    ("dangling_lower_beside_upper", [("main.map", ("->", "nowhere")), "MAIN.MAP"], 0o755, {}),
    ("dangling_mixed_beside_other", [("Main.Map", ("->", "nowhere")), "mAIN.MAP"], 0o755, {}),
    ("link_to_folder_beside_mixed", [("sub", FOLDER), ("main.map", ("->", "sub")), "Main.Map"],
     0o755, {}),
    ("link_to_unreadable_beside_mixed", ["secret", ("MAIN.MAP", ("->", "secret")), "Main.Map"],
     0o755, {"secret": 0}),
    ("link_to_fifo_beside_mixed", [("pipe", FIFO), ("main.map", ("->", "pipe")), "mAIN.MAP"],
     0o755, {}),
]


# Names a map maker's system may give the map: letter cases, what editors
# add, and letters outside ASCII that Unicode folds or lowercases near those
# of main.map (U+0130, U+0131, a fullwidth and a Roman numeral M, a
# combining accent): a rule that folds them would take a file the tool never
# reads.
NAMES = ["MAIN.MAP", "main.map", "Main.Map", "mAiN.mAp", "MAIN.MAP.txt", "MAIN.MAP ",
         " MAIN.MAP", "MAIN.MAP.", "MAINMAP", "main", "main.txt", "MAIN.MAP~",
         "MA\u0130N.MAP", "ma\u0131n.map", "\uff2dAIN.MAP", "MAIN.\u216fAP", "MAIN.MAP\u200b",
         "M\u0041\u0301IN.MAP"]

# The page's rule, from its own source, on each name of argv[2] (JSON).
PAGE_RULE = (
    "const vm = require('vm'); const context = {}; vm.createContext(context);"
    "vm.runInContext(require('fs').readFileSync(process.argv[1], 'utf8'), context);"
    "const names = JSON.parse(process.argv[2]);"
    "process.stdout.write(JSON.stringify(names.map((name) =>"
    "  vm.runInContext('telmcksumIsMapName', context)(name))));")


def names_against_native(root, native, node, failures):
    text_js = os.path.join(HERE, "..", "..", "web", "page", "text.js")
    taken = json.loads(subprocess.run([node, "-e", PAGE_RULE, text_js, json.dumps(NAMES)],
                                      capture_output=True, check=True).stdout)
    for index, (name, page_takes) in enumerate(zip(NAMES, taken)):
        folder = os.path.join(root, "name%02d" % index)
        os.mkdir(folder)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(map_of(1000))
        tool_reads = b"Checksum:" in run_in(folder, [native])[0]
        if page_takes != tool_reads:
            failures.append("the name %r: the page's rule %s it, the native tool %s it" % (
                name, "takes" if page_takes else "refuses",
                "reads" if tool_reads else "does not read"))
        print("%-42s %s" % (ascii(name), "read" if tool_reads else "not read"))


def make(folder, entries, folder_mode, modes):
    os.mkdir(folder)
    for entry in entries:
        name, kind = entry if isinstance(entry, tuple) else (entry, None)
        path = os.path.join(folder, name)
        if kind == FOLDER:
            os.mkdir(path)
        elif kind == FIFO:
            os.mkfifo(path)
        elif isinstance(kind, tuple):
            os.symlink(kind[1], path)
        else:
            with open(path, "wb") as f:
                f.write(candidate(name))
    for name, mode in modes.items():
        os.chmod(os.path.join(folder, name), mode)
    os.chmod(folder, folder_mode)


def run_in(folder, argv):
    """`argv` in `folder`, as nobody when run as root."""
    drop = dict(user=NOBODY, group=NOBODY, extra_groups=[]) if os.geteuid() == 0 else {}
    result = subprocess.run(argv, cwd=folder, stdin=subprocess.DEVNULL, capture_output=True,
                            timeout=60, **drop)
    return result.stdout, result.stderr, result.returncode


def main():
    native, companion, command, package, node = (os.path.abspath(a) for a in sys.argv[1:6])
    failures = []
    with tempfile.TemporaryDirectory() as root:
        os.chmod(root, 0o755)
        # Copies that nobody can run, wherever the build is.
        programs = os.path.join(root, "programs")
        os.mkdir(programs)
        for program in (native, companion):
            shutil.copy(program, programs)
        shutil.copy(os.path.join(HERE, "lookup.js"), programs)
        native, companion = (os.path.join(programs, os.path.basename(p))
                             for p in (native, companion))
        lookup = os.path.join(programs, "lookup.js")
        for name, entries, folder_mode, modes in CASES:
            folder = os.path.join(root, name)
            make(folder, entries, folder_mode, modes)
            try:
                tool = run_in(folder, [native])
                ours = run_in(folder, [command])
                report, = json.loads(run_in(folder, [companion, "--json"])[0])
                taken = report["map_file"] if report["found"] else None
                out, err, status = run_in(folder, [node, lookup, package])
                picked = bytes.fromhex(out.decode()).decode() if out else None
            finally:
                os.chmod(folder, 0o755)
            if status != 0:
                failures.append("%s: the lookup script failed: %s" % (name, err.decode()))
            if ours != tool:
                failures.append("%s: node command %r, native tool %r" % (name, ours, tool))
            if picked != taken:
                failures.append("%s: files.js opened %r, the native lookup %r" %
                                (name, picked, taken))
            # The checksum tells which file the tool read: the one named.
            read = next((n for n, s in SUMS.items() if b"Checksum:  %d\r\n" % s in tool[0]),
                        None)
            target = os.readlink(os.path.join(folder, taken)) \
                if taken and os.path.islink(os.path.join(folder, taken)) else taken
            if read != target:
                failures.append("%s: the native tool read %r, its companion names %r" %
                                (name, read, taken))
            print("%-42s %s" % (name, taken))
        names_against_native(root, native, node, failures)
    for failure in failures:
        print("FAIL " + failure)
    print("%d folders and %d names: %s" % (
        len(CASES), len(NAMES), "%d differences" % len(failures) if failures else
        "files.js and the page's rule take the file that the native lookup takes"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
