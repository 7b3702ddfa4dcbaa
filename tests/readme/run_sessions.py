#!/usr/bin/env python3
"""Every printed session of README.md and the man pages, run as printed.

A session is a block of code (README: fenced without a language, or
indented; man page: between .nf and .fi) with a line that begins with
"$ ": each such line is a command, and the lines up to the next one are
what it prints, standard output and error together as a terminal shows
them. Each block runs in a fresh copy of examples/, in the folder that the
text before it names (the last `examples/...` of its section, a file
standing for its folder), with an install of the build into a DESTDIR
of the test's own first on the PATH, and check-maps linked into its bin
as the README says. SESSIONS_NOT_RUN lists the blocks that cannot run here.

Usage: run_sessions.py BUILD [CONFIG]
"""
import os
import hashlib
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import run_cases  # noqa: E402

DOCUMENTS = ["README.md", "doc/telmcksum.1", "doc/telmcksum-explain.1"]

# The first command of each block that is not run here, and why.
SESSIONS_NOT_RUN = {
    "$ node check.js coast/MAIN.MAP river/MAIN.MAP valley/MAIN.MAP void/MAIN.MAP lake/MAIN.MAP":
        "needs the npm package of the WebAssembly build; tests/web/run_package.py runs it "
        "in the web preset",
}


def markdown_blocks(text):
    """(section text before the block, the block's lines) for each fenced
    block without a language and each indented block."""
    lines = text.split("\n")
    blocks, before, index = [], [], 0
    while index < len(lines):
        line = lines[index]
        if line.startswith("#"):
            before = []
        if line.startswith("```"):
            end = lines.index("```", index + 1)
            if line == "```":
                blocks.append(("\n".join(before), lines[index + 1:end]))
            index = end + 1
            continue
        if line.startswith("    ") and (index == 0 or not lines[index - 1].strip()):
            block = []
            while index < len(lines) and (lines[index].startswith("    ") or not lines[index]):
                block.append(lines[index][4:])
                index += 1
            while block and not block[-1]:
                block.pop()
            blocks.append(("\n".join(before), block))
            continue
        before.append(line)
        index += 1
    return blocks


def unescape_roff(line):
    line = re.sub(r"\\f[BIRP]", "", line)
    return line.replace("\\-", "-").replace("\\e", "\\").replace("\\(aq", "'")


def roff_blocks(text):
    """The same for a man page's .nf blocks, in its words without fonts."""
    blocks, before, block = [], [], None
    for line in text.split("\n"):
        if line.startswith((".SH", ".SS")):
            before = []
        if line == ".nf":
            block = []
        elif line == ".fi" and block is not None:
            blocks.append(("\n".join(before), block))
            block = None
        elif block is not None:
            block.append(unescape_roff(line))
        else:
            before.append(unescape_roff(line))
    return blocks


def sessions():
    """(document, folder or None, [(command, printed lines)]) for each block
    that shows a session."""
    found = []
    for document in DOCUMENTS:
        with open(os.path.join(run_cases.SOURCE, document)) as f:
            text = f.read()
        blocks = markdown_blocks(text) if document.endswith(".md") else roff_blocks(text)
        quoted = r"`(examples(?:/[^`\s]*)?)`" if document.endswith(".md") \
            else r"(?<![\w/])(examples(?:/[\w.-]+)*/?)"
        for before, lines in blocks:
            if not any(line.startswith("$ ") for line in lines):
                continue
            steps = []
            for line in lines:
                if line.startswith("$ "):
                    steps.append((line, []))
                elif steps:
                    steps[-1][1].append(line)
            named = re.findall(quoted, before)
            found.append((document, named[-1] if named else None, steps))
    return found


def install(build, config, stage):
    """The build installed under `stage` (a DESTDIR, so that the uninstall's
    manifest of a real install is left alone), with check-maps linked into
    its bin; the folder of the programs."""
    command = ["cmake", "--install", build]
    if config:
        command += ["--config", config]
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL,
                   env=dict(os.environ, DESTDIR=stage))
    # The manifest of this DESTDIR, which no uninstall will be asked for.
    key = hashlib.sha1(stage.encode()).hexdigest()[:16]
    os.remove(os.path.join(build, "installs", key + ".cmake"))
    prefix = stage + cache_value(build, "CMAKE_INSTALL_PREFIX")
    os.symlink(os.path.join(prefix, "share", "telmcksum", "check-maps"),
               os.path.join(prefix, "bin", "check-maps"))
    return os.path.join(prefix, "bin")


def cache_value(build, name):
    with open(os.path.join(build, "CMakeCache.txt")) as f:
        for line in f:
            if line.startswith(name + ":"):
                return line.split("=", 1)[1].strip()
    raise LookupError("%s is not in %s's cache" % (name, build))


def run_block(root, folder, steps, environment):
    """The failures of one block, run in a fresh copy of examples/."""
    copy = os.path.join(root, "copy")
    shutil.rmtree(copy, ignore_errors=True)
    shutil.copytree(os.path.join(run_cases.SOURCE, "examples"), os.path.join(copy, "examples"))
    place = os.path.join(copy, folder)
    if os.path.isfile(place):
        place = os.path.dirname(place)
    if not os.path.isdir(place):
        return ["the folder %s is not in the sources" % folder]
    failures = []
    for command, printed in steps:
        result = subprocess.run(["sh", "-c", command[2:]], cwd=place, env=environment,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT)
        shown = result.stdout.decode(errors="replace").splitlines()
        if shown != printed:
            failures.append("%s (in %s) printed\n    %s\n  where the text shows\n    %s" % (
                command, folder, "\n    ".join(shown), "\n    ".join(printed)))
    return failures


def main():
    build = os.path.abspath(sys.argv[1])
    config = sys.argv[2] if len(sys.argv) > 2 else ""
    failures = []
    found = sessions()
    first_commands = {steps[0][0] for _, _, steps in found}
    for command in SESSIONS_NOT_RUN:
        if command not in first_commands:
            failures.append("SESSIONS_NOT_RUN names %r, which no block begins with" % command)
    with tempfile.TemporaryDirectory() as root:
        environment = dict(os.environ)
        environment["PATH"] = install(build, config, os.path.join(root, "stage")) + os.pathsep \
            + environment["PATH"]
        environment.pop("DESTDIR", None)
        ran = 0
        for document, folder, steps in found:
            name = "%s, block of %s" % (document, steps[0][0])
            if steps[0][0] in SESSIONS_NOT_RUN:
                print("not run: %s: %s" % (name, SESSIONS_NOT_RUN[steps[0][0]]))
                continue
            if folder is None:
                failures.append("%s: the text before it names no folder of examples/" % name)
                continue
            failures += ["%s: %s" % (name, failure)
                         for failure in run_block(root, folder, steps, environment)]
            ran += 1
    return run_cases.report(failures, "%d printed sessions differ",
                            "the %d printed sessions run as printed" % ran)


if __name__ == "__main__":
    sys.exit(main())
