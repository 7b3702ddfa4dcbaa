#!/usr/bin/env python3
"""Configures each preset in a folder of its own and checks that every line
in which the build says what it builds, skips or lacks is true: a part
said to be on is in the build files, one said to be skipped for want of a
program or library lacks it on this machine, and no line ends without its
reason. A preset whose toolchain is not installed is passed over. Then
that a packager's BUILD_TESTING and _FORTIFY_SOURCE are kept, that make
builds in parallel, and, with
ninja and then the compiler off the PATH, that configuring stops at once
and names the package.

Usage: run_configure.py [PRESET...]   (by default those below)
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import run_cases  # noqa: E402

SOURCE = run_cases.SOURCE
PRESETS = ["default", "clang", "sanitize", "fuzz", "windows", "web", "aarch64"]
# The build's own status lines: "-- SUBJECT: TEXT".
LINE = re.compile(r"^-- (Target CPU|Hardening|companion telmcksum-explain|DOS program TELMCKSM\.COM"
                  r"|unit tests|end-to-end tests[^:]*|DOS suite|Wine suite|tests|man pages as text"
                  r" for the \.zip|WebAssembly optimiser|node tests|npm package test|page test"
                  r"|the page in the installs and packages|VS Code extension)"
                  r": (.*)$")


def has_gtest():
    return bool(glob.glob("/usr/lib/*/libgtest.a") + glob.glob("/usr/lib/libgtest.a")
                + glob.glob("/usr/lib/*/cmake/GTest") + glob.glob("/usr/lib/cmake/GTest"))


def has_selenium():
    return any(subprocess.run([python, "-c", "import selenium"], capture_output=True).returncode == 0
               for python in (sys.executable, "/usr/bin/python3") if os.path.exists(python))


# What a "skipped" or "on" line says is there, by its subject: the test of
# this machine that must agree.
FOUND = {
    "unit tests": has_gtest,
    "DOS suite": lambda: shutil.which("dosbox") is not None,
    "Wine suite": lambda: shutil.which("wine") is not None,
    "man pages as text for the .zip": lambda: shutil.which("groff") is not None,
    "node tests": lambda: shutil.which("node") is not None,
    "npm package test": lambda: shutil.which("npm") is not None,
    "the page in the installs and packages": lambda: (
        shutil.which("clang++") is not None and shutil.which("wasm-ld") is not None
        and bool(glob.glob("/usr/lib/wasm32-wasi/libc++.a")
                 + glob.glob("/usr/share/wasi-sysroot/lib/wasm32-wasi/libc++.a")
                 + glob.glob("/opt/wasi-sdk/share/wasi-sysroot/lib/wasm32-wasi/libc++.a"))),
    "VS Code extension": lambda: shutil.which("npm") is not None,
    "page test": lambda: (has_selenium() and shutil.which("chromedriver") is not None
                          and (shutil.which("chromium") or shutil.which("chromium-browser"))
                          is not None),
}
# What an "on" line says the build files hold (in build.ninja or a
# CTestTestfile.cmake).
BUILT = {
    "unit tests": ("build.ninja", "unit_tests"),
    "end-to-end tests": ("CTestTestfile.cmake", "end_to_end"),
    "end-to-end tests, as the Wine suites": ("CTestTestfile.cmake", "wine_suite"),
    "DOS program TELMCKSM.COM": ("build.ninja", "TELMCKSM.COM"),
    "DOS suite": ("CTestTestfile.cmake", "dos_suite"),
    "Wine suite": ("CTestTestfile.cmake", "wine_suite"),
    "man pages as text for the .zip": ("build.ninja", "telmcksum.txt"),
    "node tests": ("CTestTestfile.cmake", "differential"),
    "npm package test": ("CTestTestfile.cmake", "package"),
    "page test": ("CTestTestfile.cmake", "page"),
    "VS Code extension": ("build.ninja", "vscode_extension"),
}


def build_files(folder, name):
    text = ""
    for path in glob.glob(os.path.join(folder, "**", name), recursive=True):
        with open(path, errors="replace") as f:
            text += f.read()
    return text


def check_preset(preset, folder, failures):
    result = subprocess.run(["cmake", "--preset", preset, "-B", folder], cwd=SOURCE,
                            capture_output=True, text=True)
    output = result.stdout + result.stderr
    if result.returncode != 0:
        if "is not on the PATH: install the package" in output:
            print("skip %s: its compiler is not installed" % preset)
            return 0
        failures.append("%s: configuring failed:\n%s" % (preset, output[-2000:]))
        return 0
    lines = [LINE.match(line) for line in result.stdout.splitlines()]
    lines = [(m.group(1), m.group(2)) for m in lines if m]
    for subject, text in lines:
        said = "%s: %s: %s" % (preset, subject, text)
        if not text.strip() or text.rstrip().endswith(":"):
            failures.append("%s: no reason given" % said)
        state = text.split(",")[0].split(" ")[0]
        if subject in FOUND and state == "on" and not FOUND[subject]():
            failures.append("%s: but it is not installed here" % said)
        if subject in FOUND and state == "skipped" and FOUND[subject]():
            failures.append("%s: but it is installed here" % said)
        if subject in BUILT and state == "on":
            name, word = BUILT[subject]
            if not re.search(r"\b%s\b" % re.escape(word), build_files(folder, name)):
                failures.append("%s: but %s names no %s" % (said, name, word))
        if subject in BUILT and state in ("off", "skipped", "not"):
            name, word = BUILT[subject]
            if name == "CTestTestfile.cmake" and re.search(r"add_test\(\[=\[%s\]=\]" % word,
                                                           build_files(folder, name)):
                failures.append("%s: but the test %s is there" % (said, word))
        if subject == "companion telmcksum-explain":
            has_target = "web_companion" in build_files(folder, "build.ninja")
            if ("for WASI" in text) != has_target:
                failures.append("%s: but the build %s the WASI companion"
                                % (said, "has" if has_target else "lacks"))
        if subject == "WebAssembly optimiser":
            wasm_opt = shutil.which("wasm-opt")
            if (text.startswith("none") and wasm_opt) or (not text.startswith("none")
                                                           and not os.path.exists(text)):
                failures.append("%s: but wasm-opt is %s" % (said, wasm_opt))
        if subject == "Target CPU" and preset in ("default", "clang", "sanitize", "fuzz",
                                                  "windows"):
            if text != "x86_64" and os.uname().machine == "x86_64":
                failures.append("%s: on an x86_64 host" % said)
    # A part that is built says so.
    subjects = {subject for subject, _ in lines}
    ninja = build_files(folder, "build.ninja")
    if "telmcksum-explain" in ninja and "companion telmcksum-explain" in subjects:
        if not any(s == "companion telmcksum-explain" and "for WASI" in t for s, t in lines):
            failures.append("%s: the companion is built, but said to be off" % preset)
    print("%s: %d status lines checked" % (preset, len(lines)))
    for subject, text in lines:
        print("  %s: %s" % (subject, text))
    return len(lines)


# A packager's switches, each configured over the default preset: the
# options and environment, the words each of build.ninja and the tests'
# files must hold (and, after "!", must not).
SWITCHES = [
    (["-DBUILD_TESTING=OFF"], {}, "CTestTestfile.cmake", ["!add_test"]),
    (["-DBUILD_TESTING=OFF", "-DTELMCKSUM_TESTS=ON"], {}, "CTestTestfile.cmake", ["end_to_end"]),
    ([], {}, "build.ninja", ["-D_FORTIFY_SOURCE=2"]),
    (["-DCMAKE_CXX_FLAGS=-D_FORTIFY_SOURCE=3"], {}, "build.ninja",
     ["-D_FORTIFY_SOURCE=3", "!-D_FORTIFY_SOURCE=2", "!-U_FORTIFY_SOURCE"]),
    ([], {"CXXFLAGS": "-O2 -D_FORTIFY_SOURCE=1"}, "build.ninja",
     ["-D_FORTIFY_SOURCE=1", "!-D_FORTIFY_SOURCE=2"]),
    ([], {"CPPFLAGS": "-Wdate-time -D_FORTIFY_SOURCE=3"}, "build.ninja",
     ["-D_FORTIFY_SOURCE=3", "!-D_FORTIFY_SOURCE=2"]),
]


def check_switches(root, failures):
    """CMake's BUILD_TESTING and a caller's _FORTIFY_SOURCE are kept."""
    for number, (options, variables, name, words) in enumerate(SWITCHES):
        folder = os.path.join(root, "switches%d" % number)
        environment = {k: v for k, v in os.environ.items()
                       if k not in ("CXXFLAGS", "CPPFLAGS", "CMAKE_GENERATOR")}
        environment.update(variables)
        said = " ".join(["%s=%s" % item for item in variables.items()] + options)
        result = subprocess.run(["cmake", "--preset", "default", "-B", folder] + options,
                                cwd=SOURCE, env=environment, capture_output=True, text=True)
        output = result.stdout + result.stderr
        if result.returncode != 0 or "were not used" in output:
            failures.append("%s: configuring says:\n%s" % (said, output[-2000:]))
            continue
        text = build_files(folder, name)
        for word in words:
            present = re.search(r"(?<![\w-])%s(?![\w=])" % re.escape(word.lstrip("!")), text)
            if bool(present) == word.startswith("!"):
                failures.append("%s: %s %s %s" % (said, name, "holds" if present else "lacks",
                                                  word.lstrip("!")))
        print("%s: %s as it should" % (said or "no switch", name))


def check_make(root, failures):
    """The Makefile builds a job a core, or as CMAKE_BUILD_PARALLEL_LEVEL
    says, as make -n shows it."""
    for level, jobs in ((None, len(os.sched_getaffinity(0))), ("3", 3)):
        environment = {k: v for k, v in os.environ.items()
                       if k not in ("CMAKE_BUILD_PARALLEL_LEVEL", "MAKEFLAGS", "MAKELEVEL")}
        if level:
            environment["CMAKE_BUILD_PARALLEL_LEVEL"] = level
        build = os.path.join(root, "make")
        result = subprocess.run(["make", "-n", "BUILD=" + build, "all"], cwd=SOURCE,
                                env=environment, capture_output=True, text=True)
        line = "cmake --build %s --parallel %d" % (build, jobs)
        if line not in result.stdout.splitlines():
            failures.append("make with CMAKE_BUILD_PARALLEL_LEVEL=%s does not run %r:\n%s"
                            % (level, line, result.stdout + result.stderr))
    print("make: a job a core")


def check_missing(root, failures):
    """Without ninja, then without a C++ compiler, on the PATH: configuring
    stops at once with a sentence naming the package."""
    for name, programs, said in (("no_ninja", ["cmake"], "install the package ninja-build"),
                                 ("no_compiler", ["cmake", "ninja"], "install g++ 10 or later")):
        bin_dir = os.path.join(root, name, "bin")
        os.makedirs(bin_dir)
        for program in programs:
            os.symlink(shutil.which(program), os.path.join(bin_dir, program))
        environment = {k: v for k, v in os.environ.items() if k not in ("CXX", "CMAKE_GENERATOR")}
        environment["PATH"] = bin_dir
        result = subprocess.run(["cmake", "-S", SOURCE, "-B", os.path.join(root, name, "build"),
                                 "-G", "Ninja"], env=environment, capture_output=True, text=True)
        message = " ".join((result.stdout + result.stderr).split())
        if result.returncode == 0 or said not in message:
            failures.append("%s: configuring does not say %r:\n%s" % (name, said, message[-1500:]))
        print("%s: %s" % (name, "says " + repr(said) if said in message else "does not say it"))


def main():
    presets = sys.argv[1:] or PRESETS
    failures = []
    with tempfile.TemporaryDirectory() as root:
        for preset in presets:
            check_preset(preset, os.path.join(root, preset), failures)
        check_switches(root, failures)
        check_make(root, failures)
        check_missing(root, failures)
    return run_cases.report(failures, "%d configure messages untrue",
                            "every configure message is true")


if __name__ == "__main__":
    sys.exit(main())
