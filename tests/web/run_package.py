#!/usr/bin/env python3
"""Packs the package as npm packs it, installs the tarball in a clean folder
without the network, and runs what was installed: the command on the
example map, run() and explain() from a script, the README's script as it
is printed, with the output the README shows, and the README's npm steps.

Usage: run_package.py PACKAGE NPM NODE
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import run_cases  # noqa: E402

FILES = ["LICENSE", "README.md", "bin/telmcksum.js", "index.d.ts", "index.js",
         "lib/address_space.js", "lib/builds.js", "lib/child.js", "lib/command.js", "lib/companion.js",
         "lib/files.js", "lib/module.js", "lib/wasi.js", "package.json", "telmcksum-explain.wasm", "telmcksum-simd128.wasm", "telmcksum.wasm"]
API_SCRIPT = """
const fs = require("fs");
const { run, explain } = require("telmcksum");
const map = fs.readFileSync(process.argv[1]);
const result = run(map);
const report = explain(map);
process.stdout.write(JSON.stringify([result.checksum, result.returnCode,
    result.stdout instanceof Uint8Array, Buffer.from(result.stderr).toString(),
    report.path, report.checksum]));
"""


def main():
    package, npm, node = (os.path.abspath(a) for a in sys.argv[1:4])
    failures = []

    def check(name, actual, expected):
        if actual != expected:
            failures.append("%s:\n  expected %r\n  actual   %r" % (name, expected, actual))

    with tempfile.TemporaryDirectory() as root:
        # npm's own cache and settings, none of the user's.
        environment = dict(os.environ, npm_config_cache=os.path.join(root, "cache"),
                           npm_config_userconfig=os.path.join(root, "npmrc"),
                           npm_config_update_notifier="false", npm_config_audit="false",
                           npm_config_fund="false")
        packed = subprocess.run([npm, "pack", "--json", "--pack-destination", root, package],
                                env=environment, capture_output=True, check=True)
        info, = json.loads(packed.stdout)
        check("tarball", info["filename"], "telmcksum-%s.tgz" % info["version"])
        check("files packed", sorted(f["path"] for f in info["files"]), FILES)
        project = os.path.join(root, "project")
        os.mkdir(project)
        with open(os.path.join(project, "package.json"), "w") as f:
            f.write('{"name": "uses-telmcksum", "private": true}\n')
        subprocess.run([npm, "install", "--offline", os.path.join(root, info["filename"])],
                       cwd=project, env=environment, capture_output=True, check=True)
        maps = os.path.join(root, "maps")
        os.mkdir(maps)
        shutil.copy(run_cases.EXAMPLE_MAP, os.path.join(maps, "MAIN.MAP"))
        installed = os.path.join(project, "node_modules", ".bin", "telmcksum")
        check("installed command", run_cases.run_redirected(installed, maps, []),
              (run_cases.checksum(364), b"", 108))
        api = subprocess.run([node, "-e", API_SCRIPT, os.path.join(maps, "MAIN.MAP")],
                             cwd=project, capture_output=True)
        check("installed run() and explain()", (json.loads(api.stdout or b"null"), api.stderr),
              ([364, 108, True, "", "MAIN.MAP", 364], b""))

        # The README's check.js, run where it says, on the sample maps
        # (examples/maps/), beside the install.
        script = os.path.join(project, "check.js")
        with open(script, "w") as f:
            f.write(run_cases.readme_block('const { run, explain } = require("telmcksum");'))
        shown = run_cases.readme_block("$ node check.js coast/MAIN.MAP river/MAIN.MAP "
                                       "valley/MAIN.MAP void/MAIN.MAP lake/MAIN.MAP")
        command, *output = shown.splitlines()
        samples = os.path.join(root, "samples")
        shutil.copytree(os.path.join(run_cases.SOURCE, "examples", "maps"), samples)
        readme = subprocess.run([node, script] + command.split()[3:], cwd=samples,
                                capture_output=True)
        check("the README's check.js",
              (readme.stdout.decode().splitlines(), readme.stderr, readme.returncode),
              (output, b"", 1))

        # The README's install steps, as printed, from the place of the
        # sources' top folder: npm pack, the global install to a prefix of
        # its own, which gives the command and not require(), and the
        # install into a project, which gives require().
        steps = []
        with open(os.path.join(run_cases.SOURCE, "README.md")) as f:
            for line in f:
                line = line.strip().split("  #")[0].strip()
                if line.startswith(("npm pack ", "npm install --global ",
                                    "cd /your/project && npm install ")):
                    steps.append(line)
        check("the README's npm steps", len(steps), 3)
        place = os.path.join(root, "clone")
        os.makedirs(os.path.join(place, "build-web", "web"))
        os.symlink(package, os.path.join(place, "build-web", "web", "npm"))
        prefix = os.path.join(root, "global")
        your_project = os.path.join(root, "your_project")
        os.mkdir(your_project)
        requires = [node, "-e", 'require("telmcksum")']
        for step in steps:
            if step.startswith("cd /your/project"):
                check("require() after the global install alone",
                      subprocess.run(requires, cwd=your_project, capture_output=True).returncode
                      != 0, True)
                step = step.replace("/your/project", your_project).replace("/path/to", place)
            subprocess.run(["sh", "-c", step + " --offline"], cwd=place, capture_output=True,
                           check=True, env=dict(environment, npm_config_prefix=prefix))
        check("the command installed as the README says",
              run_cases.run_redirected(os.path.join(prefix, "bin", "telmcksum"), maps, []),
              (run_cases.checksum(364), b"", 108))
        check("require() in the project installed as the README says",
              subprocess.run(requires, cwd=your_project, capture_output=True).returncode, 0)

    for failure in failures:
        print("FAIL " + failure)
    print("%d package checks failed" % len(failures) if failures else "all package checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
