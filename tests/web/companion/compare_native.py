#!/usr/bin/env python3
"""The companion built for WASI against the native one: the same bytes on
standard output and standard error, the same exit status and the same
picture, on the end-to-end cases and on seeded random and damaged maps,
read in each format, one folder at a time and many in one run.

Usage: compare_native.py NATIVE-TELMCKSUM-EXPLAIN TELMCKSUM-EXPLAIN.wasm [COUNT]

The .wasm runs under node's WASI (run_wasi.cjs), granted the folder that
it runs in; both runs take the same relative paths in the same folder.
"""
import os
import random
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "explain"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "e2e"))
import run_cases  # noqa: E402
from run_explain import damaged_map  # noqa: E402

FORMATS = [[], ["--json"], ["--format=gnu"], ["--strict", "--json"]]


def leaves_the_folder(files):
    """A link out of the granted folder, which WASI never follows."""
    return any(isinstance(content, tuple) and (content[1].startswith("/") or ".." in content[1])
               for content in files.values())


class Runner:
    def __init__(self, native, wasm):
        self.native = [native]
        self.wasm = ["node", "--no-warnings", os.path.join(HERE, "run_wasi.cjs"), wasm]

    def both(self, arguments, cwd):
        """Each program's output, status and picture (when asked for)."""
        results = []
        for program in (self.native, self.wasm):
            picture = None
            if "--svg" in arguments:
                picture = os.path.join(cwd, arguments[arguments.index("--svg") + 1])
                if os.path.exists(picture):
                    os.remove(picture)
            run = subprocess.run(program + arguments, cwd=cwd, stdin=subprocess.DEVNULL,
                                 capture_output=True, timeout=120)
            drawn = None
            if picture is not None and os.path.exists(picture):
                with open(picture, "rb") as f:
                    drawn = f.read()
            results.append((run.stdout, run.stderr, run.returncode, drawn))
        return results


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    runner = Runner(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]))
    count = int(sys.argv[3]) if len(sys.argv) == 4 else 400
    rng = random.Random(20261231)
    maps = [(name, files) for name, files, *_ in run_cases.CASES if not leaves_the_folder(files)]
    maps += [("damaged %d" % i, {"MAIN.MAP": damaged_map(rng)}) for i in range(count)]
    maps.append(("every code", {"MAIN.MAP": run_cases.EVERY_CODE_MAP}))
    # Past the picture's per-hexagon titles, and many rows.
    wide = [b"x", b"254 90", b"x"] + [bytes(rng.choice(b" wfostdr") for _ in range(254))] * 90
    maps.append(("wide", {"MAIN.MAP": run_cases.join(wide + [b"0" * 254] * 90 + [b"0"] * 10)}))

    def check(what, arguments, cwd):
        native, wasm = runner.both(arguments, cwd)
        return (what, arguments, native, wasm)

    with tempfile.TemporaryDirectory() as root, ThreadPoolExecutor(os.cpu_count()) as pool:
        names = []
        for index, (name, files) in enumerate(maps):
            folder = "m%04d" % index
            os.mkdir(os.path.join(root, folder))
            run_cases.populate(os.path.join(root, folder), files)
            names.append(folder)
        os.mkdir(os.path.join(root, "pictures"))
        runs = []
        for index, (name, _) in enumerate(maps):
            folder = names[index]
            runs.append((name, ["--svg", "pictures/%s.svg" % folder, folder], root))
            # The current folder, as the tool itself is run.
            runs.append((name + " (current folder)", ["--json"], os.path.join(root, folder)))
        for arguments in FORMATS:
            runs.append(("all maps in one run", arguments + names, root))
        # A map file named as it is, and paths that are not maps.
        runs.append(("map files", [os.path.join(folder, "MAIN.MAP") for folder in names[-20:]],
                     root))
        runs.append(("not maps", ["nosuch", "pictures", "m0000/nosuch/MAIN.MAP", ""], root))
        runs.append(("usage", ["--svg", "pictures/two.svg", names[0], names[1]], root))
        runs.append(("refused picture", ["--svg", "%s/main.map" % names[-1], names[-1]], root))
        results = list(pool.map(lambda run: check(*run), runs))
    compared = len(results)
    failures = [result for result in results if result[2] != result[3]]
    passing = sum(b'"passes": true' in native[0] for what, _, native, _ in results
                  if what.endswith("(current folder)"))

    for what, arguments, native, wasm in failures[:10]:
        print("DIFFERENT: %s: %s" % (what, " ".join(arguments)))
        for part, a, b in zip(("stdout", "stderr", "status", "picture"), native, wasm):
            if a != b:
                print("  %s native: %r\n  %s wasm:   %r" % (part, str(a)[:400], part, str(b)[:400]))
    print("%d maps (%d pass), %d runs compared, %d different"
          % (len(maps), passing, compared, len(failures)))
    sys.exit(1 if failures or passing < len(maps) // 5 else 0)


if __name__ == "__main__":
    main()
