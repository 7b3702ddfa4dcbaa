#!/usr/bin/env python3
"""The page in the packages of a native build configured with
TELMCKSUM_WEB_PAGE: cpack's .tar.gz, and its .deb where dpkg-deb is
installed, hold each of the page's files under share/telmcksum/web/, as
the web build packed them.

Usage: page_packaged.py NATIVE-BUILD PAGE-FOLDER
"""
import glob
import os
import shutil
import subprocess
import sys
import tarfile
import tempfile

# The page's files as the packer lists them, and what it makes.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web",
                                "page"))
sys.dont_write_bytecode = True
from pack import PAGE_FILES  # noqa: E402

PAGE_FILES = PAGE_FILES + ["modules.js"]


def main():
    build, page = sys.argv[1:3]
    with tempfile.TemporaryDirectory() as out:
        generators = "TGZ;DEB" if shutil.which("dpkg-deb") else "TGZ"
        # What the packages hold beside the programs (the .deb's documents).
        subprocess.run(["cmake", "--build", build, "-j2"], check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cpack", "-G", generators, "-B", out], cwd=build, check=True,
                       stdout=subprocess.DEVNULL)
        wrong = []
        for package in glob.glob(os.path.join(out, "*.tar.gz")) + glob.glob(
                os.path.join(out, "*.deb")):
            unpacked = os.path.join(out, os.path.basename(package) + ".d")
            if package.endswith(".deb"):
                subprocess.run(["dpkg-deb", "-x", package, unpacked], check=True)
            else:
                with tarfile.open(package) as tar:
                    tar.extractall(unpacked, filter="data")
            for name in PAGE_FILES:
                found = glob.glob(os.path.join(unpacked, "**", "share", "telmcksum", "web", name),
                                  recursive=True)
                with open(os.path.join(page, name), "rb") as f:
                    expected = f.read()
                if len(found) != 1:
                    wrong.append("%s: %d files share/telmcksum/web/%s" % (
                        os.path.basename(package), len(found), name))
                    continue
                with open(found[0], "rb") as f:
                    if f.read() != expected:
                        wrong.append("%s: %s differs from the page" % (package, name))
            print("%s: the page's %d files under share/telmcksum/web/" % (
                os.path.basename(package), len(PAGE_FILES)))
        if not glob.glob(os.path.join(out, "*.tar.gz")):
            wrong.append("cpack made no .tar.gz")
    if wrong:
        sys.exit("\n".join(wrong))


if __name__ == "__main__":
    main()
