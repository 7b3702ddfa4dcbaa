"""The maps on which every face of the companion must say the JSON
report's words (the language server's diagnostics, the page): for each kind
of hint and warning the companion gives, the first map of the explain and
--fix fixtures whose report gives it, and the folders of a misnamed map.
Chosen by one run of the companion over them all, so that a kind that a new
fixture brings is taken in without a list to mend here."""
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_explain  # noqa: E402
import run_fix  # noqa: E402

# Folders without a map, whose hints name what was meant to be it.
MISNAMED = [
    ("notepad_txt", {"MAIN.MAP.txt": run_explain.run_cases.EXAMPLE}),
    ("named_main", {"main": run_explain.run_cases.EXAMPLE}),
    ("folder_named_as_the_map", {"MAIN.MAP": None, "MAIN.MAP/notes.txt": b"x"}),
    ("no_file_at_all", {}),
]

# Maps for the kinds that no fixture gives.
MORE = [
    # The data end in a CR that the read drops, where the last row's line
    # end belongs.
    ("cr_at_the_end_of_the_data",
     {"MAIN.MAP": run_explain.join(run_explain.LINES[:13]) + b"x=x\r"}),
]

# Kinds that no map in a folder can give: a read that the file system
# refuses mid-way.
NOT_FROM_A_MAP = {"read_error"}


def candidates():
    """(name, files) of every fixture, the misnamed folders first."""
    maps = [(name, files) for name, files in MISNAMED]
    for table in (run_explain.FAULTY_MAPS, run_explain.MISTAKES, run_explain.PASSING_MAPS,
                  run_fix.READINGS):
        maps += [(name, {"MAIN.MAP": data}) for name, data, *_ in table]
    return maps + MORE


def kinds_of(report):
    """The kinds of every hint and warning the report gives."""
    failures = ([report["failure"]] if report["failure"] else []) + report["more_failures"]
    return [hint["kind"] for failure in failures for hint in failure["hints"]] + \
        [warning["kind"] for warning in report["warnings"]]


def worded_maps(companion):
    """[(name, files, kinds)]: one map for each kind given, in the order of
    the fixtures, each with the kinds that it was taken for."""
    chosen, seen = [], set()
    with tempfile.TemporaryDirectory() as root:
        folders = []
        for index, (_, files) in enumerate(candidates()):
            folder = os.path.join(root, "m%04d" % index)
            os.mkdir(folder)
            run_explain.run_cases.populate(folder, files)
            folders.append(folder)
        out = subprocess.run([companion, "--json"] + folders, stdin=subprocess.DEVNULL,
                             capture_output=True, check=False).stdout
    for (name, files), report in zip(candidates(), json.loads(out)):
        new = [kind for kind in dict.fromkeys(kinds_of(report)) if kind not in seen]
        if new:
            seen.update(new)
            chosen.append((name, files, new))
    return chosen
