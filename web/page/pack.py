#!/usr/bin/env python3
"""Packs the page: the companion's .wasm (and the tool's two, when given) into
modules.js as strings of one character a byte, since a page opened from disk
may not fetch a .wasm,
beside the page's own files, and all of them into telmcksum-web.zip.
modules.js also gets the runners that the node package and the page share,
web/npm/lib/module.js (the tool's module) and web/npm/lib/wasi.js (the
companion's WASI host), each inside a function whose source the page hands
on to its worker.

Usage: pack.py TELMCKSUM-EXPLAIN.wasm OUT-FOLDER [TELMCKSUM.wasm TELMCKSUM-SIMD128.wasm]
The page's worker runs the simd128 module where the engine validates it,
and the plain one elsewhere.
"""
import os
import shutil
import sys
import zipfile

PAGE_FILES = ["index.html", "page.css", "page.js", "worker.js", "checker.js", "picking.js",
              "report.js", "transcripts.js", "picture.js", "text.js", "repair.js"]
# Each runner of the package as the function that gives its exports.
RUNNERS = {"telmcksumRunModule": "module.js", "telmcksumRunWasi": "wasi.js"}


# The few bytes that a string literal cannot hold as they are, and NUL,
# which some tools take for the end of a text.
ESCAPES = {0x00: "\\x00", 0x0A: "\\n", 0x0D: "\\r", 0x27: "\\'", 0x5C: "\\\\"}


def byte_string(data):
    """A module as a JavaScript string whose character codes are its bytes.
    Compressed it stays near the module's own size; base64 made the
    companion's some 40 KB larger than that."""
    return "".join(ESCAPES.get(byte, chr(byte)) for byte in data)


def main():
    if len(sys.argv) not in (3, 5):
        sys.exit(__doc__)
    companion, out = sys.argv[1], sys.argv[2]
    here = os.path.dirname(os.path.abspath(__file__))
    os.makedirs(os.path.join(out, "page"), exist_ok=True)
    modules = {"companion": companion}
    if len(sys.argv) == 5:
        modules["tool"] = sys.argv[3]
        modules["toolSimd128"] = sys.argv[4]
    lines = ["// Made by pack.py: the WebAssembly modules, a character a byte, and their runners.",
             "'use strict';", "const TELMCKSUM_MODULES = {"]
    for name, path in modules.items():
        with open(path, "rb") as f:
            lines.append("  %s: '%s'," % (name, byte_string(f.read())))
    lines.append("};")
    # Wrapped, not edited: each file's own `module.exports` fills in the
    # stand-in object, so the files need no change to run here.
    for function, name in RUNNERS.items():
        with open(os.path.join(here, "..", "npm", "lib", name), encoding="utf-8") as f:
            runner = f.read()
        lines += ["function %s() {" % function, "const module = { exports: {} };",
                  runner.rstrip("\n"), "return module.exports;", "}"]
    lines.append("")
    with open(os.path.join(out, "page", "modules.js"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    for name in PAGE_FILES:
        shutil.copyfile(os.path.join(here, name), os.path.join(out, "page", name))
    # Fixed times, so that the same page makes the same zip.
    with zipfile.ZipFile(os.path.join(out, "telmcksum-web.zip"), "w", zipfile.ZIP_DEFLATED) as zip:
        for name in PAGE_FILES + ["modules.js"]:
            info = zipfile.ZipInfo("telmcksum-web/" + name, (1980, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(os.path.join(out, "page", name), "rb") as f:
                zip.writestr(info, f.read())


if __name__ == "__main__":
    main()
