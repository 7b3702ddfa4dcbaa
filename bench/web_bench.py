#!/usr/bin/env python3
"""Benchmark of the web targets: the page's time to the example map's
verdict in headless Chromium, the WebAssembly tool's checksum time on a big
map against the native tool's, the page's size compressed, and the page in
each browser engine on the example map and on a 200 MB map.

Usage: bench/web_bench.py [--web-build build-web] [--build build] [--runs 7]
                          [--size 200M] [--line-end lf|crlf] [--work DIR]
                          [--engine chromium|firefox|webkit ...]
                          [--only page|speed|size|engines ...]

1. The page opened from disk in a new headless Chromium with a new profile
   each run, examples/MAIN.MAP picked through #pick-file as soon as the page
   has loaded. The verdict is the tool's, which the page shows before the
   companion's report. Times are taken inside the page with performance.now(), from
   navigation start; a script added before the page's own notes when the
   worker answers its start message (both modules decoded and compiled),
   when #pick-file changes and when #verdict gets its text.
   Target: the verdict within 150 ms of the page being opened.
2. A map of --size bytes (bench/make_map): the module's run under node over
   the map in memory (runOnMap of the package's lib/module.js, the module
   compiled once and run once unmeasured first), against the whole process
   of `telmcksum_with FORM` on the file in the page cache. Paired runs,
   interleaved; the ratio of each pair. Targets: simd128 module <= 2x
   native AVX2, plain module <= 2x native plain loops.
3. The packed page's files: the sum of each one's `gzip -9` size, a
   `tar | gzip -9` of the folder and the .zip, with both tool modules.
   Target: <= 200 KiB.
4. Each engine (Chromium, Firefox ESR over WebDriver BiDi through the page
   test's puppeteer-core, WebKitGTK's WebKitWebDriver under xvfb-run), a new
   browser each run: the example map from navigation to verdict, and a map
   of 200 MB (W = 254, every hexagon 'w') from its pick to the verdict (the
   tool's, shown first) and to the whole report, with the longest stall of
   the page's thread meanwhile: the longest gap between the ticks of a 5 ms
   timer, less 5 ms, in every engine, and Chromium's longest task too.
   Targets: the example <= 150 ms; the 200 MB map's verdict <= 1.0 s and its
   longest task <= 100 ms.

All figures come from one run on one machine; compare ratios, not seconds.
"""
import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
EXAMPLE = os.path.join(SOURCE, "examples", "MAIN.MAP")
SYSTEM_PYTHON = "/usr/bin/python3"

PAGE_TARGET_MS = 150
LARGE_TARGET_S = 1.0
LONGEST_TASK_TARGET_MS = 100
ENGINES = ("chromium", "firefox", "webkit")
PAGE_TEST = os.path.join(SOURCE, "tests", "web", "page")
SPEED_TARGET = 2.0
SIZE_TARGET = 200 * 1024


class Missing(Exception):
    """A build, a program or a module that the benchmark needs is not there."""


def need(path, what, how):
    if not os.path.exists(path):
        raise Missing("%s not found: %s\n  %s" % (what, path, how))
    return path


def met(ok):
    return "met" if ok else "NOT met"


def spread(values, unit="", scale=1.0, digits=1):
    """median (min-max) of values."""
    form = "%%.%df%s" % (digits, unit)
    return "%s (%s-%s)" % (form % (statistics.median(values) * scale),
                           form % (min(values) * scale), form % (max(values) * scale))


# --- 1. the page -------------------------------------------------------------

# Runs in every document before its own scripts. The page makes its worker
# from a Blob of the worker's source and a Worker of that: wrapping both
# constructors notes, without a change to the page, when the worker starts,
# how long it takes to decode and compile the modules, when it answers the
# start message (id 1) and the check (the next id), and when the page asks.
# All times in ms from the page's navigation start.
PAGE_PROBE = r"""
(() => {
  const marks = window.__benchMarks = { worker: null, ready: null, pick: null, asked: null,
    answered: null, verdict: null, verdictText: null, frame: null, inWorker: {} };
  const here = (absolute) => absolute - performance.timeOrigin;
  const workerProbe = () => {
    const now = () => performance.timeOrigin + performance.now();
    // Each module is decoded from its string just before its compile: the time
    // between the start message, or the last compile, and a compile.
    const marks = { script: now(), compile: [] };
    // A proxy keeps Module's own functions (imports, exports...).
    WebAssembly.Module = new Proxy(WebAssembly.Module, {
      construct(target, args, newTarget) {
        const start = now();
        const module = Reflect.construct(target, args, newTarget);
        marks.compile.push({ bytes: args[0].length, start, end: now() });
        return module;
      },
    });
    self.addEventListener('message', (event) => {
      marks['got' + event.data.id] = now();
    });
    const post = self.postMessage.bind(self);
    self.postMessage = (message, ...rest) => {
      if (message && typeof message === 'object') {
        message.__bench = Object.assign({ sent: now() }, marks);
      }
      return post(message, ...rest);
    };
  };
  const NativeBlob = window.Blob;
  window.Blob = class extends NativeBlob {
    constructor(parts, options) {
      if (Array.isArray(parts) && parts.length === 1 && typeof parts[0] === 'string'
          && parts[0].includes('telmcksumWorker();')) {
        parts = [`'use strict';\n(${workerProbe.toString()})();\n${parts[0]}`];
      }
      super(parts, options);
    }
  };
  const NativeWorker = window.Worker;
  window.Worker = class extends NativeWorker {
    constructor(...args) {
      super(...args);
      marks.worker = performance.now();
      this.addEventListener('message', (event) => {
        const data = event.data || {};
        const bench = data.__bench || {};
        // Progress messages carry the id of their request too.
        if (!('ok' in data)) return;
        if (data.id === 1 && marks.ready === null) {
          marks.ready = performance.now();
          marks.inWorker.script = here(bench.script);
          marks.inWorker.startGot = here(bench.got1);
          let last = bench.got1;
          marks.inWorker.decode = 0;
          marks.inWorker.compile = bench.compile.map(({ bytes, start, end }) => {
            marks.inWorker.decode += start - last;
            last = end;
            return { bytes, ms: end - start };
          });
          marks.inWorker.startSent = here(bench.sent);
        } else if (data.id === 2 && marks.answered === null) {
          marks.answered = performance.now();
          marks.inWorker.checkGot = here(bench.got2);
          marks.inWorker.checkSent = here(bench.sent);
        }
      });
    }
    postMessage(message, ...rest) {
      if (message && message.id === 2) marks.asked = performance.now();
      return super.postMessage(message, ...rest);
    }
  };
  document.addEventListener('change', (event) => {
    if (event.target.id === 'pick-file' && marks.pick === null) marks.pick = performance.now();
  }, true);
  document.addEventListener('DOMContentLoaded', () => {
    const verdict = document.getElementById('verdict');
    new MutationObserver(() => {
      if (marks.verdict !== null || verdict.textContent === '') return;
      marks.verdict = performance.now();
      marks.verdictText = verdict.textContent;
      // The frame that shows it: the second animation frame starts once
      // the first has been drawn.
      requestAnimationFrame(() => requestAnimationFrame(() => {
        marks.frame = performance.now();
      }));
    }).observe(verdict, { childList: true, subtree: true, characterData: true });
  });
})();
"""

READ_MARKS = """
const navigation = performance.getEntriesByType('navigation')[0];
return Object.assign({ load: navigation.loadEventEnd }, window.__benchMarks);
"""


def import_selenium():
    """Selenium, or a re-run of this script under the system's python3,
    which has Debian's python3-selenium."""
    try:
        import selenium  # noqa: F401
        return
    except ImportError:
        pass
    if os.path.realpath(sys.executable) != os.path.realpath(SYSTEM_PYTHON) and \
            os.path.exists(SYSTEM_PYTHON) and subprocess.run(
                [SYSTEM_PYTHON, "-c", "import selenium"], capture_output=True).returncode == 0:
        print("(selenium is not installed for %s: running under %s)" % (sys.executable,
                                                                        SYSTEM_PYTHON),
              flush=True)
        os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON] + sys.argv)
    raise Missing("selenium not found for %s\n  apt-get install python3-selenium and run "
                  "with %s" % (sys.executable, SYSTEM_PYTHON))


def open_browser(chromium, chromedriver, profile):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    arguments = ["--headless=new", "--disable-gpu", "--disable-dev-shm-usage", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--disable-quic", "--user-data-dir=" + profile]
    # Chromium will not start as root with its sandbox.
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        arguments.append("--no-sandbox")
    for argument in arguments:
        options.add_argument(argument)
    driver = webdriver.Chrome(service=Service(chromedriver), options=options)
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": PAGE_PROBE})
    return driver


def page_run(chromium, chromedriver, url, expected):
    """One new browser, one load of the page, one pick: the marks in ms
    from navigation start."""
    from selenium.webdriver.common.by import By
    from selenium.common.exceptions import TimeoutException
    from selenium.webdriver.support.ui import WebDriverWait
    profile = tempfile.mkdtemp(prefix="telmcksum-web-bench-profile-")
    driver = None
    try:
        driver = open_browser(chromium, chromedriver, profile)
        driver.get(url)  # returns once the load event has run
        driver.find_element(By.ID, "pick-file").send_keys(EXAMPLE)
        try:
            WebDriverWait(driver, 30).until(
                lambda d: d.execute_script("const m = window.__benchMarks;"
                                           "return m.frame !== null && m.ready !== null;"))
        except TimeoutException:
            raise RuntimeError("the page showed no verdict in 30 s; its status line says %r"
                               % driver.find_element(By.ID, "status").text) from None
        marks = driver.execute_script(READ_MARKS)
    finally:
        if driver is not None:
            driver.quit()
        shutil.rmtree(profile, ignore_errors=True)
    if expected not in marks["verdictText"]:
        raise RuntimeError("the page's verdict %r is not the tool's (%r)"
                           % (marks["verdictText"], expected))
    return marks


def bench_page(args, found):
    # The verdict the page must show, from the native tool.
    output = subprocess.run([found["tool"]], cwd=os.path.dirname(EXAMPLE), capture_output=True)
    checksum = output.stdout.replace(b"\r", b"").decode().split("Checksum:  ")[1].split()[0]
    expected = "passes, checksum %s, return code %d" % (checksum, output.returncode)

    url = "file://" + found["page"]
    runs = [page_run(found["chromium"], found["chromedriver"], url, expected)
            for _ in range(args.runs)]
    # The driver picks the file some ms after the load event. Picked at the
    # very moment of load, the check would still start only once the worker
    # was ready, so the total leaves out only the wait between the later of
    # the load and ready and the pick.
    rows = []
    for m in runs:
        w = m["inWorker"]
        begin = max(m["pick"], m["ready"])
        idle = max(0.0, m["pick"] - max(m["ready"], m["load"]))
        compile_ms = {c["bytes"]: c["ms"] for c in w["compile"]}
        rows.append({
            "load": m["load"], "ready": m["ready"], "load to ready": m["ready"] - m["load"],
            "worker made": m["worker"], "worker script": w["script"],
            "start got": w["startGot"], "decode": w["decode"],
            "compile companion": compile_ms[max(compile_ms)],
            "compile tool": compile_ms[min(compile_ms)] if len(compile_ms) > 1 else 0.0,
            "start answered": w["startSent"],
            "gap": m["pick"] - m["load"], "pick to verdict": m["verdict"] - m["pick"],
            "check": m["verdict"] - begin, "asked": m["asked"] - begin,
            "in worker": w["checkSent"] - w["checkGot"], "shown": m["verdict"] - m["answered"],
            "total": m["verdict"] - idle, "frame": m["frame"] - idle})

    def line(label, name, note=""):
        print("   %-48s %s%s" % (label, spread([row[name] for row in rows], " ms"), note))

    total = statistics.median(row["total"] for row in rows)
    print()
    print("1. The page opened from disk, examples/MAIN.MAP picked at load: %d runs, a new "
          "headless Chromium and profile each; ms, median (min-max)" % len(rows))
    print("   verdict shown: %r" % runs[0]["verdictText"])
    print("   from navigation start:")
    line("load event end", "load")
    line("ready (the worker's answer to its start)", "ready")
    line("  the page's scripts run, worker made", "worker made")
    line("  the worker's script running", "worker script")
    line("  the start message in the worker", "start got")
    line("  decode of both modules (duration)", "decode")
    line("  compile of the companion (duration)", "compile companion")
    line("  compile of the tool's module (duration)", "compile tool")
    print("     (V8 compiles a module's functions at their first call: most of it is in the check)")
    line("  the start answered", "start answered")
    print("   durations:")
    line("page load to ready", "load to ready")
    line("the driver's pick, after load", "gap")
    line("pick to verdict text", "pick to verdict")
    line("the check: the later of pick and ready to text", "check")
    line("  the file read and handed to the worker", "asked")
    line("  in the worker, to the whole report (the tool's", "in worker")
    print("     verdict shows before it; the report for people comes in the same run)")
    line("total: navigation start to verdict text", "total",
         "  (less the driver's wait, where any)")
    line("total to the frame that shows it", "frame")
    print("   target: verdict within %d ms of being opened: %s (median %.0f ms, %.2fx the target)"
          % (PAGE_TARGET_MS, met(total <= PAGE_TARGET_MS), total, total / PAGE_TARGET_MS))


# --- 4. each engine ------------------------------------------------------------

# Run after the load in any engine: when the pick changes, when #verdict
# gets its text, when the whole report shows, and the longest stall.
AFTER_LOAD = r"""
const m = window.__after = { pick: null, verdict: null, report: null, longest: 0,
  longtask: null };
let last = performance.now();
setInterval(() => {
  const now = performance.now();
  m.longest = Math.max(m.longest, now - last - 5);
  last = now;
}, 5);
if ((PerformanceObserver.supportedEntryTypes || []).includes('longtask')) {
  m.longtask = 0;
  new PerformanceObserver((list) => {
    for (const task of list.getEntries()) m.longtask = Math.max(m.longtask, task.duration);
  }).observe({ type: 'longtask' });
}
document.getElementById('pick-file').addEventListener('change', () => {
  m.pick = performance.now();
}, true);
const verdict = document.getElementById('verdict');
const map = document.getElementById('map');
new MutationObserver(() => {
  if (m.verdict === null && verdict.textContent !== '') m.verdict = performance.now();
}).observe(verdict, { childList: true, subtree: true, characterData: true });
new MutationObserver(() => {
  if (m.report === null && !map.hidden && !map.hasAttribute('aria-busy')) {
    m.report = performance.now();
  }
}).observe(map, { attributes: true });
const navigation = performance.getEntriesByType('navigation')[0];
return navigation ? navigation.loadEventEnd : null;
"""


def engine_driver(engine):
    """A new browser of `engine`, through the page test's drivers."""
    sys.path.insert(0, PAGE_TEST)
    import test_page
    test_page.ENGINE = engine
    missing = test_page.engine_found()
    if missing:
        raise Missing("%s for %s" % (missing, engine))
    work = tempfile.mkdtemp(prefix="telmcksum-web-bench-downloads-")
    driver = test_page.start_driver(work)
    if engine == "firefox":
        driver.call("preload", source=PAGE_PROBE)
    elif engine == "chromium":
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": PAGE_PROBE})
    return driver, work


def engine_run(engine, url, map_path, expected):
    """One new browser, one load, one pick of `map_path`: ms from the pick
    (and from navigation start, where the worker's start is known)."""
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import WebDriverWait
    driver, work = engine_driver(engine)
    try:
        version = (driver.call("version") if engine == "firefox"
                   else driver.capabilities.get("browserVersion", ""))
        driver.set_window_size(1280, 900)
        driver.get(url)
        load = driver.execute_script(AFTER_LOAD)
        driver.find_element(By.ID, "pick-file").send_keys(map_path)
        WebDriverWait(driver, 240).until(lambda d: d.execute_script(
            "return window.__after.report !== null"))
        time.sleep(0.1)
        marks = driver.execute_script(
            "return Object.assign({ ready: window.__benchMarks ? window.__benchMarks.ready : null,"
            " text: document.getElementById('verdict').textContent }, window.__after);")
    finally:
        driver.quit()
        shutil.rmtree(work, ignore_errors=True)
    if expected not in marks["text"]:
        raise RuntimeError("%s: the page's verdict %r is not the tool's (%r)"
                           % (engine, marks["text"], expected))
    marks["load"] = load
    marks["version"] = version
    # As if picked at load: the driver's wait after the later of the load
    # and the worker's start is left out, where the start is known.
    begin = max(load or 0, marks["ready"] or 0)
    marks["total"] = marks["verdict"] - max(0.0, marks["pick"] - begin) if marks["ready"] \
        else marks["verdict"]
    return marks


def large_map(path):
    width, height = 254, 200_000_000 // (2 * (254 + 2))
    with open(path, "wb") as f:
        f.write(b"Large map\r\n%d %d\r\nNotes\r\n" % (width, height))
        for character in (b"w", b"0"):
            rows = (character * width + b"\r\n") * 4096
            for first in range(0, height, 4096):
                f.write(rows[:(width + 2) * min(4096, height - first)])
        f.write(b"0\r\n" * 10)
    checksum = (width + height + 2 * width * height) & 0xffffffff
    checksum -= (checksum >> 31) << 32
    return "passes, checksum %d, return code %d" % (checksum, checksum % 256)


def bench_engines(args, found, work):
    url = "file://" + found["page"]
    output = subprocess.run([found["tool"]], cwd=os.path.dirname(EXAMPLE), capture_output=True)
    checksum = output.stdout.replace(b"\r", b"").decode().split("Checksum:  ")[1].split()[0]
    example = "passes, checksum %s, return code %d" % (checksum, output.returncode)
    large = os.path.join(work, "large", "MAIN.MAP")
    os.makedirs(os.path.dirname(large), exist_ok=True)
    large_expected = large_map(large)
    print()
    print("4. The page in each engine, opened from disk, a new browser each run; ms, median "
          "(min-max)")
    for engine in args.engine or ENGINES:
        try:
            small = [engine_run(engine, url, EXAMPLE, example) for _ in range(args.runs)]
            big = [engine_run(engine, url, large, large_expected)
                   for _ in range(max(1, min(args.runs, 3)))]
        except Missing as missing:
            print("   %s: not measured, %s" % (engine, missing))
            continue
        version = small[0].get("version")
        print("   %s%s" % (engine, " " + version if version else ""))
        totals = [m["total"] for m in small]
        known = all(m["ready"] for m in small)
        print("     example map, navigation to verdict: %s%s; target <= %d ms: %s"
              % (spread(totals, " ms"), "" if known else
                 " (the driver's wait between load and pick included)",
                 PAGE_TARGET_MS, met(statistics.median(totals) <= PAGE_TARGET_MS)))
        to_verdict = [(m["verdict"] - m["pick"]) / 1e3 for m in big]
        to_report = [(m["report"] - m["pick"]) / 1e3 for m in big]
        stalls = [m["longest"] for m in big]
        print("     200 MB map, pick to the tool's verdict: %s; target <= %.1f s: %s"
              % (spread(to_verdict, " s", 1, 2), LARGE_TARGET_S,
                 met(statistics.median(to_verdict) <= LARGE_TARGET_S)))
        print("     200 MB map, pick to the whole report: %s" % spread(to_report, " s", 1, 2))
        print("     the page's longest stall meanwhile: %s; target <= %d ms: %s"
              % (spread(stalls, " ms", 1, 0), LONGEST_TASK_TARGET_MS,
                 met(max(stalls) <= LONGEST_TASK_TARGET_MS)))
        if all(m["longtask"] is not None for m in big):
            tasks = [m["longtask"] for m in big]
            print("     the page's longest task (longtask, 0 = none over 50 ms): %s; target <= "
                  "%d ms: %s" % (spread(tasks, " ms", 1, 0), LONGEST_TASK_TARGET_MS,
                                 met(max(tasks) <= LONGEST_TASK_TARGET_MS)))
    os.remove(large)


# --- 2. the checksum's speed ---------------------------------------------------

# Compiles both modules once, reads the map once, then answers each line
# naming a build with the milliseconds of one runOnMap and the checksum.
NODE_RUNNER = r"""
'use strict';
const fs = require('fs');
const path = require('path');
const readline = require('readline');
const [npm, mapPath] = process.argv.slice(1);
const { runOnMap } = require(path.join(npm, 'lib', 'module.js'));
const files = { simd128: 'telmcksum-simd128.wasm', plain: 'telmcksum.wasm' };
const modules = {};
for (const [build, file] of Object.entries(files)) {
    const bytes = fs.readFileSync(path.join(npm, file));
    if (!WebAssembly.validate(bytes)) throw new Error(`this node does not take ${file}`);
    modules[build] = new WebAssembly.Module(bytes);
}
const read = fs.readFileSync(mapPath);
const map = new Uint8Array(read.buffer, read.byteOffset, read.length);
const answer = (build) => {
    const start = performance.now();
    const run = runOnMap(modules[build], map);
    const ms = performance.now() - start;
    return JSON.stringify({ ms, checksum: run.checksum, returnCode: run.returnCode });
};
for (const build of Object.keys(modules)) answer(build);
console.log('ready');
readline.createInterface({ input: process.stdin }).on('line', (build) => {
    console.log(answer(build.trim()));
});
"""


def whole_process(argv, cwd):
    with open(os.devnull, "wb") as null:
        start = time.perf_counter()
        subprocess.run(argv, cwd=cwd, stdout=null, stderr=null, check=False)
        return time.perf_counter() - start


def native_checksum(argv, cwd):
    out = subprocess.run(argv, cwd=cwd, capture_output=True).stdout.replace(b"\r", b"")
    return int(out.decode().split("Checksum:  ")[1].split()[0])


def bench_speed(args, found, work):
    npm, forced, node = found["npm"], found["telmcksum_with"], found["node"]
    forms = subprocess.run([forced, "--list"], capture_output=True, check=True,
                           text=True).stdout.split()
    # AVX2 is the widest x86 form; elsewhere the widest the CPU has.
    wide = "avx2" if "avx2" in forms else forms[0]

    folder = os.path.join(work, "speed")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "MAIN.MAP")
    subprocess.run([found["make_map"], args.size, args.line_end, path], check=True)
    with open(path, "rb") as f:
        while f.read(1 << 20):
            pass
    size = os.path.getsize(path)

    runner = subprocess.Popen([node, "-e", NODE_RUNNER, os.path.abspath(npm), path],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
    try:
        if runner.stdout.readline().strip() != "ready":
            raise RuntimeError("the node runner did not start")

        def wasm(build_name):
            runner.stdin.write(build_name + "\n")
            runner.stdin.flush()
            answer = runner.stdout.readline()
            if not answer:
                raise RuntimeError("the node runner stopped (its message is above)")
            return json.loads(answer)

        pairs = {"simd128": ("wasm simd128 module", wide, "native %s form" % wide),
                 "plain": ("wasm plain module", "plain", "native plain loops")}
        expected = native_checksum([forced, wide], folder)
        for build_name, (_, form, _) in pairs.items():
            got = wasm(build_name)["checksum"]
            if got != expected or native_checksum([forced, form], folder) != expected:
                raise RuntimeError("the checksums disagree: %s module %r, native %r"
                                   % (build_name, got, expected))
        times = {name: {"wasm": [], "native": []} for name in pairs}
        for _ in range(args.runs):
            for build_name, (_, form, _) in pairs.items():
                times[build_name]["wasm"].append(wasm(build_name)["ms"] / 1e3)
                times[build_name]["native"].append(whole_process([forced, form], folder))
        start_up = [whole_process([forced, wide], os.path.dirname(EXAMPLE))
                    for _ in range(max(20, args.runs))]
    finally:
        runner.stdin.close()
        runner.wait()
        os.remove(path)

    print()
    print("2. The checksum of a %s map (%s, %d bytes, checksum %d), %d paired runs, interleaved"
          % (args.size, args.line_end.upper(), size, expected, args.runs))
    print("   wasm: one runOnMap under node %s over the map already in memory: instantiation,"
          % subprocess.run([node, "--version"], capture_output=True, text=True).stdout.strip())
    print("     the map's bytes copied into the module's memory block by block, the checksum,")
    print("     the output gathered; not node's start, the read of the file or the compile")
    print("     (compiled once, each module run once unmeasured first)")
    print("   native: the whole process of `telmcksum_with FORM` in the map's folder, the file in")
    print("     the page cache: start, read() of every block, the checksum, output, exit")
    print("     (the same process on the example map: %s)" % spread(start_up, " ms", 1e3, 2))
    print("   seconds and ratios: median (min-max)")
    for build_name, (wasm_name, _, native_name) in pairs.items():
        ratios = [w / n for w, n in zip(times[build_name]["wasm"], times[build_name]["native"])]
        ratio = statistics.median(ratios)
        print("   %-34s %s" % (wasm_name, spread(times[build_name]["wasm"], " s", 1, 3)))
        print("   %-34s %s" % (native_name, spread(times[build_name]["native"], " s", 1, 3)))
        print("     wasm / native, each pair: %s; target <= %.0fx: %s (%.2fx the target)"
              % (spread(ratios, "x", 1, 2), SPEED_TARGET, met(ratio <= SPEED_TARGET),
                 ratio / SPEED_TARGET))
        print("     throughput: wasm %.0f MB/s, native %.0f MB/s"
              % (size / statistics.median(times[build_name]["wasm"]) / 1e6,
                 size / statistics.median(times[build_name]["native"]) / 1e6))


# --- 3. the page's size --------------------------------------------------------

def gzip_size(data):
    return len(subprocess.run(["gzip", "-9", "-n", "-c"], input=data, capture_output=True,
                              check=True).stdout)


def bench_size(args, found):
    folder = os.path.dirname(found["page"])
    packed = found["zip"]
    # The files that the .zip packs, as the page folder holds them.
    with zipfile.ZipFile(packed) as archive:
        names = sorted(os.path.basename(name) for name in archive.namelist()
                       if not name.endswith("/"))
    for name in names:
        need(os.path.join(folder, name), "the packed page's " + name,
             "build it: cmake --build %s" % args.web_build)
    sizes = {}
    for name in names:
        with open(os.path.join(folder, name), "rb") as f:
            data = f.read()
        sizes[name] = (len(data), gzip_size(data))
    tarred = subprocess.run(["tar", "-C", folder, "--sort=name", "--owner=0", "--group=0",
                             "--numeric-owner", "--mtime=@0", "-cf", "-"] + names,
                            capture_output=True, check=True).stdout
    tar_gz = gzip_size(tarred)
    zip_size = os.path.getsize(packed)
    summed = sum(gz for _, gz in sizes.values())

    print()
    print("3. The packed page (%s), compressed" % os.path.relpath(folder))
    print("   %-16s %12s %12s" % ("file", "bytes", "gzip -9"))
    for name in names:
        print("   %-16s %12d %12d" % (name, *sizes[name]))
    # pack.py writes each module as a line `  NAME: 'STRING',`, a character
    # a byte, with the few escapes of pack.ESCAPES.
    unescaped = {"x00": 0, "n": 0x0A, "r": 0x0D, "'": 0x27, "\\": 0x5C}
    with open(os.path.join(folder, "modules.js"), encoding="utf-8") as f:
        for found_module in re.finditer(r"^  (\w+): '((?:[^'\\\n]|\\(?:x00|.))*)',$", f.read(),
                                        re.M):
            literal = found_module.group(2)
            text = literal.encode("utf-8")
            module = bytes(re.sub(r"\\(x00|.)", lambda m: chr(unescaped[m.group(1)]),
                                  literal).encode("latin-1"))
            print("     in modules.js, %-12s %8d bytes as text (gzip -9 %d), %d as a module "
                  "(gzip -9 %d)" % (found_module.group(1) + ":", len(text), gzip_size(text),
                                     len(module), gzip_size(module)))
    for what, size in (("sum of each file's gzip -9", summed),
                       ("tar | gzip -9 of the folder", tar_gz),
                       ("telmcksum-web.zip", zip_size)):
        print("   %-30s %8d bytes = %6.1f KiB; target <= %d KiB: %s (%.2fx)"
              % (what, size, size / 1024, SIZE_TARGET // 1024, met(size <= SIZE_TARGET),
                 size / SIZE_TARGET))


def find_inputs(args, parts):
    """The paths of what the chosen parts need; Missing for the first one
    that is not there."""
    web = "build it: cmake --workflow --preset web (or cmake --build %s)" % args.web_build
    bench = ("build it: cmake --preset default -DTELMCKSUM_BENCH=ON && "
             "cmake --build --preset default")
    npm = os.path.join(args.web_build, "web", "npm")
    page = os.path.join(args.web_build, "web", "page")
    found = {}
    if "page" in parts or "size" in parts:
        need(os.path.join(page, "modules.js"), "the packed page's modules.js", web)
        found["page"] = need(os.path.join(page, "index.html"), "the packed page", web)
    if "engines" in parts and "page" not in parts:
        need(os.path.join(page, "modules.js"), "the packed page's modules.js", web)
        found["page"] = need(os.path.join(page, "index.html"), "the packed page", web)
    if "page" in parts or "engines" in parts:
        found["tool"] = need(os.path.join(args.build, "telmcksum"), "the native tool",
                             "build it: cmake --workflow --preset test")
        found["chromium"] = need(shutil.which("chromium") or "/usr/bin/chromium", "chromium",
                                 "apt-get install chromium")
        found["chromedriver"] = need(args.chromedriver, "chromedriver",
                                     "apt-get install chromium-driver")
    if "speed" in parts:
        for name in ("telmcksum.wasm", "telmcksum-simd128.wasm", os.path.join("lib", "module.js")):
            need(os.path.join(npm, name), "the node package's " + name, web)
        found["npm"] = npm
        found["telmcksum_with"] = need(os.path.join(args.build, "bench", "telmcksum_with"),
                                       "bench/telmcksum_with", bench)
        found["make_map"] = need(os.path.join(args.build, "bench", "make_map"),
                                 "bench/make_map", bench)
        found["node"] = need(shutil.which("node") or "node", "node on PATH",
                             "apt-get install nodejs")
    if "size" in parts:
        found["zip"] = need(os.path.join(args.web_build, "web", "telmcksum-web.zip"),
                            "telmcksum-web.zip", web)
        for program in ("gzip", "tar"):
            need(shutil.which(program) or program, program + " on PATH",
                 "apt-get install " + program)
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--web-build", default=os.path.join(SOURCE, "build-web"),
                        help="the web build folder (default: build-web)")
    parser.add_argument("--build", default=os.path.join(SOURCE, "build"),
                        help="the native build folder, configured with -DTELMCKSUM_BENCH=ON "
                        "(default: build)")
    parser.add_argument("--runs", type=int, default=7,
                        help="page loads, and paired runs of each speed figure (default: 7)")
    parser.add_argument("--size", default="200M",
                        help="the size of the big map, with K, M or G (default: 200M)")
    parser.add_argument("--line-end", choices=("lf", "crlf"), default="lf",
                        help="line ends of the big map (default: lf)")
    parser.add_argument("--chromedriver", default="/usr/bin/chromedriver",
                        help="the chromedriver (default: /usr/bin/chromedriver)")
    parser.add_argument("--work", help="folder for the big map (default: a temporary one)")
    parser.add_argument("--engine", action="append", choices=ENGINES,
                        help="an engine for part 4 (default: all three)")
    parser.add_argument("--only", action="append", choices=("page", "speed", "size", "engines"),
                        help="run only this part (may be given more than once)")
    args = parser.parse_args()
    if args.runs < 1:
        parser.error("--runs must be at least 1")
    parts = args.only or ["page", "speed", "size", "engines"]
    args.web_build = os.path.abspath(args.web_build)
    args.build = os.path.abspath(args.build)
    try:
        # First: it may run this script anew under another python.
        if "page" in parts or "engines" in parts:
            import_selenium()
        # WebKitGTK draws on a display even for a driver: a virtual one.
        if "engines" in parts and "webkit" in (args.engine or ENGINES) \
                and not os.environ.get("DISPLAY") and shutil.which("xvfb-run"):
            os.execvp("xvfb-run", ["xvfb-run", "-a", sys.executable] + sys.argv)
        found = find_inputs(args, parts)
    except Missing as missing:
        print("web_bench: %s" % missing, file=sys.stderr)
        return 2
    work = args.work or tempfile.mkdtemp(prefix="telmcksum-web-bench-")
    try:
        print("telmcksum web benchmark: %d runs; web build %s, native build %s"
              % (args.runs, args.web_build, args.build))
        if "page" in parts:
            bench_page(args, found)
        if "speed" in parts:
            bench_speed(args, found, work)
        if "size" in parts:
            bench_size(args, found)
        if "engines" in parts:
            bench_engines(args, found, work)
    finally:
        if not args.work:
            shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
