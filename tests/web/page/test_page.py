#!/usr/bin/env python3
"""The page in one browser engine (Chromium, Firefox ESR or WebKitGTK),
opened from disk and from a loopback server: the verdicts it shows for a
passing and a failing map and for a folder of map folders, picked and
dropped, the JSON it downloads, the picture, the tool's own output in both
orders, and no request beyond the page's own origin, blob: and data:, at a
phone's width and a desktop's. What it does with names and rows that hold
format characters, a map over what it can hold, a worker that fails and an
engine without simd128. Then, in Chromium, a 1 GB map, to see that the page
answers while the worker reads it and that nothing holds its thread.

Usage: test_page.py PAGE-FOLDER [--engine chromium|firefox|webkit]
                    [--shots FOLDER] [--native FOLDER] [unittest arguments]
PAGE-FOLDER is the packed page, with modules.js; the screenshots go to
FOLDER/ENGINE, FOLDER by default tests/web/shots in the build folder that
holds the page. With --native, the folder of native builds of telmcksum and
telmcksum-explain, what the page shows of one map must equal what they
write. Exits with 77 (skipped) when the engine or its driver is not
installed, unless the environment sets TELMCKSUM_REQUIRE_BROWSERS=1, as CI
does.
"""
import argparse
import functools
import glob
import http.server
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "explain"))
from selenium import webdriver
from selenium.common.exceptions import NoSuchElementException, TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                      "..", "..", ".."))
PAGE = None
SHOTS = None
NATIVE = None
# Debian's, or those that TELMCKSUM_CHROMIUM and TELMCKSUM_CHROMEDRIVER name.
CHROMIUM = os.environ.get("TELMCKSUM_CHROMIUM") or shutil.which("chromium") or "/usr/bin/chromium"
CHROMEDRIVER = (os.environ.get("TELMCKSUM_CHROMEDRIVER") or shutil.which("chromedriver")
                or "/usr/bin/chromedriver")
# Debian's firefox-esr, driven by puppeteer-core (npm ci in DRIVER), and
# WebKitGTK's driver with its MiniBrowser.
FIREFOX = os.environ.get("TELMCKSUM_FIREFOX") or "/usr/bin/firefox-esr"
NODE = os.environ.get("TELMCKSUM_NODE") or shutil.which("node")
DRIVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "driver")
WEBKIT_DRIVER = os.environ.get("TELMCKSUM_WEBKIT_DRIVER") or "/usr/bin/WebKitWebDriver"
MINIBROWSER = (os.environ.get("TELMCKSUM_MINIBROWSER")
               or (glob.glob("/usr/lib/*/webkit2gtk-4.1/MiniBrowser") or [""])[0])
ENGINE = "chromium"
# Where a driver cannot choose a folder in the folder picker.
FOLDER_PICK = {"firefox": "BiDi's input.setFiles refuses a folder",
               "webkit": "WebKitWebDriver gives a folder picker no files"}
ENGINES = ("chromium", "firefox", "webkit")
SKIPPED = 77
WIDTHS = {"phone": 375, "desktop": 1280}
BANNER = ["Corvanth Telm Series MAIN.MAP Checksum Generator v1.1",
          "Copyright (c) the telmcksum authors.",
          "Free to use, copy and change; no warranty.", ""]
FOLDER_ROWS = [
    ["maps/coast", "MAIN.MAP", "passes, checksum 364, return code 108"],
    ["maps/empty", "—", "Can't find MAIN.MAP file!, return code 255"],
    ["maps/river", "MAIN.MAP", "Elevation map error!, return code 255"],
    ["maps/shore", "Main.map", "passes, checksum 364, return code 108"],
]


def shown(lines):
    """Lines as the page shows the tool's bytes: each with its CR LF tagged."""
    return "".join(line + "CR LF\n" for line in lines).rstrip("\n")


def example(line6=None):
    with open(os.path.join(SOURCE, "examples", "MAIN.MAP"), "rb") as f:
        data = f.read()
    if line6 is not None:
        lines = data.split(b"\r\n")
        lines[5] = line6
        data = b"\r\n".join(lines)
    return data


def shows(driver, section):
    """Whether #section shows, and for the map, with its whole report (the
    tool's verdict comes first)."""
    element = driver.find_element(By.ID, section)
    return element.is_displayed() and element.get_attribute("aria-busy") != "true"


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class BidiElement:
    """An element of the page in Firefox, named by a mark that the driver
    sets on it, with the few methods of Selenium's WebElement the checks
    use."""

    def __init__(self, driver, mark):
        self.driver = driver
        self.target = {"selector": '[data-test-mark="%s"]' % mark, "index": 0}

    def script(self, body, *args):
        return self.driver.execute_script(body, self, *args)

    @property
    def text(self):
        return self.script("const e = arguments[0];"
                           "return e.getClientRects().length ? e.innerText.trim() : '';")

    def get_attribute(self, name):
        # As Selenium's: the property where it is a plain value, else the
        # attribute; a boolean as "true" or None.
        return self.script("const [e, name] = arguments; const v = e[name];"
                           "if (typeof v === 'boolean') return v ? 'true' : null;"
                           "if (v !== undefined && v !== null && typeof v !== 'object'"
                           "    && typeof v !== 'function') return String(v);"
                           "return e.getAttribute(name);", name)

    def is_displayed(self):
        return self.script("const e = arguments[0]; return e.getClientRects().length > 0"
                           " && getComputedStyle(e).visibility !== 'hidden';")

    def click(self):
        self.script("arguments[0].scrollIntoView({block: 'center'});")
        self.driver.call("click", **self.target)

    def send_keys(self, *keys):
        if self.get_attribute("type") == "file":
            # Several files as Selenium takes them: one a line.
            self.driver.call("upload", paths="".join(keys).split("\n"), **self.target)
        else:
            self.driver.call("keys", keys=list("".join(keys)), **self.target)

    def find_element(self, by, value):
        return self.driver.find_element(by, value, self)

    def find_elements(self, by, value):
        return self.driver.find_elements(by, value, self)


class BidiDriver:
    """Firefox through driver/bidi.js (puppeteer-core over WebDriver BiDi),
    with the part of Selenium's WebDriver that the checks use."""

    def __init__(self, firefox):
        self.process = subprocess.Popen(
            [NODE, os.path.join(DRIVER, "bidi.js"), firefox], stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, text=True, bufsize=1)
        if self.answer() != "ready":
            raise RuntimeError("the BiDi driver did not start")
        self.marks = 0

    def answer(self):
        line = self.process.stdout.readline()
        if not line:
            raise RuntimeError("the BiDi driver stopped (its message is above)")
        reply = json.loads(line)
        if "error" in reply:
            raise RuntimeError(reply["error"])
        return reply["value"]

    def call(self, command, **args):
        self.process.stdin.write(json.dumps(dict(args, command=command)) + "\n")
        return self.answer()

    def quit(self):
        self.process.stdin.write(json.dumps({"command": "quit"}) + "\n")
        self.process.wait(30)

    def get(self, url):
        self.call("get", url=url)

    def set_window_size(self, width, height):
        self.call("size", width=width, height=height)

    def execute_script(self, body, *args):
        return self.call("script", body=body, args=[
            arg.target if isinstance(arg, BidiElement) else arg for arg in args])

    def save_screenshot(self, path):
        self.call("shot", path=path)

    def find_elements(self, by, value, within=None):
        selector = {By.ID: "#" + value, By.CSS_SELECTOR: value, By.TAG_NAME: value}[by]
        marks = self.execute_script(
            "const [root, selector, first] = arguments; let next = first;"
            "return [...(root || document).querySelectorAll(selector)].map((e) => {"
            "  if (!e.dataset.testMark) e.dataset.testMark = String(next++);"
            "  return e.dataset.testMark; });", within, selector, self.marks)
        self.marks += len(marks)
        return [BidiElement(self, mark) for mark in marks]

    def find_element(self, by, value, within=None):
        found = self.find_elements(by, value, within)
        if not found:
            raise NoSuchElementException("no element %s" % value)
        return found[0]

    @property
    def switch_to(self):
        driver = self

        class Active:
            @property
            def active_element(self):
                driver.execute_script("document.activeElement.dataset.testActive = '1';")
                element = driver.find_element(By.CSS_SELECTOR, "[data-test-active]")
                driver.execute_script("delete document.activeElement.dataset.testActive;")
                return element
        return Active()


# Run in Firefox and WebKit after each load: what Selenium's logs give in
# Chromium, the errors and the files the page saves, kept by the page.
AFTER_LOAD = r"""
if (window.testKept) return;
window.testKept = { errors: [], saved: {} };
addEventListener('error', (event) => testKept.errors.push(String(event.message)));
addEventListener('unhandledrejection', (event) => testKept.errors.push(String(event.reason)));
addEventListener('securitypolicyviolation',
  (event) => testKept.errors.push('refused by the policy: ' + event.blockedURI));
// A download is kept, not saved: neither driver can say where a browser
// saves one.
const made = URL.createObjectURL;
let last = null;
URL.createObjectURL = (blob) => { last = blob; return made.call(URL, blob); };
HTMLAnchorElement.prototype.click = function () {
  if (this.download && last) last.text().then((text) => { testKept.saved[this.download] = text; });
};
"""


def engine_found():
    """The missing part of the engine's driver, or None."""
    if ENGINE == "chromium":
        missing = [path for path in (CHROMIUM, CHROMEDRIVER) if not os.path.exists(path)]
        return missing and "%s (apt-get install chromium chromium-driver)" % missing[0]
    if ENGINE == "firefox":
        if not os.path.exists(FIREFOX):
            return "%s (apt-get install firefox-esr)" % FIREFOX
        if not NODE:
            return "node (apt-get install nodejs)"
        if not os.path.isdir(os.path.join(DRIVER, "node_modules", "puppeteer-core")):
            return "puppeteer-core (npm ci --prefix %s)" % DRIVER
        return None
    for path in (WEBKIT_DRIVER, MINIBROWSER):
        if not os.path.exists(path):
            return "%s (apt-get install webkit2gtk-driver)" % path
    if not os.environ.get("DISPLAY") and not shutil.which("xvfb-run"):
        return "xvfb-run (apt-get install xvfb)"
    return None


def start_driver(downloads):
    if ENGINE == "firefox":
        return BidiDriver(FIREFOX)
    if ENGINE == "webkit":
        options = webdriver.WebKitGTKOptions()
        options.binary_location = MINIBROWSER
        options.add_argument("--automation")
        return webdriver.WebKitGTK(executable_path=WEBKIT_DRIVER, options=options)
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    # Without its own network traffic, which a closed network refuses;
    # without the sandbox only as root, where Chromium will not start
    # with it.
    arguments = ["--headless=new", "--disable-gpu", "--disable-dev-shm-usage",
                 "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--disable-quic"]
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        arguments.append("--no-sandbox")
    for argument in arguments:
        options.add_argument(argument)
    options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
    options.add_experimental_option("prefs", {"download.default_directory": downloads})
    driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
    driver.execute_cdp_cmd("Page.setDownloadBehavior",
                           {"behavior": "allow", "downloadPath": downloads})
    return driver


class Recorded:
    """A test result that keeps what a run reported, to hand on to the
    real result or drop."""

    def __init__(self):
        self.calls = []
        self.failed = False

    def __getattr__(self, name):
        if name.startswith("__"):
            raise AttributeError(name)

        def record(*arguments):
            if name in ("addError", "addFailure") or (
                    name == "addSubTest" and arguments[2] is not None):
                self.failed = True
            self.calls.append((name, arguments))
        return record

    def ok(self):
        return not self.failed

    def replay(self, result):
        for name, arguments in self.calls:
            getattr(result, name)(*arguments)
        return result


class Browser(unittest.TestCase):
    """The engine on the page from `origin`: "file" or "http", the latter a
    server on 127.0.0.1 that this class starts and stops, beside a canary
    server that must never be asked for anything."""
    origin = "file"

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp()
        # Cleanups, not tearDownClass: they run when setUpClass fails too,
        # and the large map must not stay behind.
        cls.addClassCleanup(shutil.rmtree, cls.work, ignore_errors=True)
        cls.downloads = os.path.join(cls.work, "downloads")
        os.mkdir(cls.downloads)
        os.makedirs(SHOTS, exist_ok=True)
        cls.canary = cls.serve(os.path.join(cls.work, "downloads"), Canary)
        if cls.origin == "http":
            base = cls.serve(os.path.abspath(PAGE), QuietHandler)
            cls.url = base + "index.html"
            cls.local = "^(%s|blob:|data:)" % re.escape(base)
        else:
            cls.url = "file://" + os.path.join(os.path.abspath(PAGE), "index.html")
            cls.local = "^(file|blob|data):"
        cls.driver = start_driver(cls.downloads)
        cls.addClassCleanup(lambda: cls.driver.quit())

    def run(self, result=None):
        # WebKitGTK's web process has crashed now and then on a loaded
        # machine (MiniBrowser: "WebProcess CRASHED"), the same test
        # passing when run again: the session is gone, and every later
        # test would fail with it. A test that fails with its session lost
        # runs once more in a new session; only that run counts.
        if ENGINE != "webkit" or result is None:
            return super().run(result)
        first = Recorded()
        super().run(first)
        if first.ok() or self.session_alive():
            return first.replay(result)
        print("\nWebKit's web process crashed in %s: it runs once more in a new session"
              % self.id(), file=sys.stderr)
        try:
            type(self).driver.quit()
        except Exception:
            pass
        type(self).driver = start_driver(type(self).downloads)
        return super().run(result)

    def session_alive(self):
        try:
            self.driver.execute_script("return 1")
            return True
        except Exception:
            return False

    @classmethod
    def serve(cls, folder, handler_class):
        handler = functools.partial(handler_class, directory=folder)
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        server.asked = []
        threading.Thread(target=server.serve_forever, daemon=True).start()
        cls.addClassCleanup(server.server_close)
        cls.addClassCleanup(server.shutdown)
        if handler_class is Canary:
            cls.canary_server = server
        return "http://127.0.0.1:%d/" % server.server_address[1]

    def open(self, width, url=None):
        self.driver.set_window_size(width, 900)
        # The logs of the page before, not of this load: its errors count.
        if ENGINE == "chromium":
            self.driver.get_log("performance")
            self.driver.get_log("browser")
        elif ENGINE == "firefox":
            self.driver.call("errors")
            self.driver.call("requests")
        self.driver.get(url or self.url)
        if ENGINE != "chromium":
            self.driver.execute_script(AFTER_LOAD)

    def errors(self):
        """The page's errors since the last call: what the console shows
        as such in Chromium and Firefox, what the page could see in WebKit
        (from the end of its load)."""
        if ENGINE == "chromium":
            return [entry["message"] for entry in self.driver.get_log("browser")
                    if entry["level"] == "SEVERE"]
        kept = self.driver.execute_script("const errors = testKept.errors.splice(0);"
                                          "return errors;")
        return kept + (self.driver.call("errors") if ENGINE == "firefox" else [])

    def write(self, path, data):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def pick(self, input_id, path, section):
        self.driver.find_element(By.ID, input_id).send_keys(path)
        WebDriverWait(self.driver, 30).until(lambda d: shows(d, section))

    def move_mouse(self, x, y):
        if ENGINE == "chromium":
            self.driver.execute_cdp_cmd("Input.dispatchMouseEvent",
                                        {"type": "mouseMoved", "x": x, "y": y})
        elif ENGINE == "firefox":
            self.driver.call("mouse", x=x, y=y)
        else:
            actions = ActionBuilder(self.driver)
            actions.pointer_action.move_to_location(int(round(x)), int(round(y)))
            actions.perform()

    def point_at(self, x, y):
        """The mouse moved, as the browser moves it, to (x, y) of the
        picture's grid, in its units before zooming."""
        # Scrolled first so that the point is in the picture's frame, and
        # the frame in the window.
        left, top = self.driver.execute_script(
            "const box = document.getElementById('picture');"
            "const at = () => { const m = box.querySelector('#grid').getScreenCTM();"
            "  return [m.a * arguments[0] + m.e, m.d * arguments[1] + m.f]; };"
            "let [x, y] = at(); let frame = box.getBoundingClientRect();"
            "box.scrollLeft += x - frame.left - box.clientWidth / 2;"
            "box.scrollTop += y - frame.top - box.clientHeight / 2;"
            "box.scrollIntoView({block: 'center'});"
            "return at();", x, y)
        self.move_mouse(left, top)
        return self.hexagon_details()

    def hexagon_details(self):
        terms = self.driver.find_elements(By.CSS_SELECTOR, "#hexagon-details dt")
        values = self.driver.find_elements(By.CSS_SELECTOR, "#hexagon-details dd")
        return [(term.text, value.text) for term, value in zip(terms, values)]

    def drop(self, path, section, *more):
        """A drop of `path` (and `more` beside it) on the drop zone. In
        Chromium as the browser makes it, with real files and entries, not
        a DataTransfer built by a script; elsewhere a script's drop of the
        files as a picker gave them, since neither driver can drag a
        file."""
        zone = self.driver.find_element(By.ID, "drop-zone")
        if ENGINE == "chromium":
            x, y = self.driver.execute_script(
                "arguments[0].scrollIntoView({block: 'center'});"
                "const box = arguments[0].getBoundingClientRect();"
                "return [box.x + box.width / 2, box.y + box.height / 2];", zone)
            data = {"items": [], "files": [path, *more], "dragOperationsMask": 1}
            for kind in ("dragEnter", "dragOver", "drop"):
                self.driver.execute_cdp_cmd("Input.dispatchDragEvent",
                                            {"type": kind, "x": x, "y": y, "data": data})
        else:
            self.script_drop([path, *more])
        # An error thrown by the page's handler ends the wait at once.
        errors = []

        def done(driver):
            errors.extend(self.errors())
            return errors or shows(driver, section)
        try:
            WebDriverWait(self.driver, 30).until(done)
        except TimeoutException:
            pass
        if errors or not shows(self.driver, section):
            self.fail("a drop of %s from %s: no #%s; status %r; errors %s" % (
                os.path.basename(path), self.origin, section,
                self.driver.find_element(By.ID, "status").text, errors))

    def script_drop(self, paths):
        """A drop made by a script, of the Files that a picker gave for
        `paths`."""
        self.driver.execute_script(
            "const input = document.createElement('input');"
            "Object.assign(input, {type: 'file', id: 'test-drop', multiple: true});"
            "document.body.append(input);")
        self.driver.find_element(By.ID, "test-drop").send_keys("\n".join(paths))
        self.driver.execute_script(
            "const input = document.getElementById('test-drop');"
            "const data = new DataTransfer();"
            "for (const file of input.files) data.items.add(file);"
            "input.remove();"
            "for (const type of ['dragenter', 'dragover', 'drop'])"
            "  arguments[0].dispatchEvent(new DragEvent(type, {dataTransfer: data,"
            "    bubbles: true, cancelable: true}));",
            self.driver.find_element(By.ID, "drop-zone"))

    def requests(self):
        """The URLs that the page asked for since it was opened: in WebKit,
        those its resource timing gives."""
        if ENGINE == "firefox":
            return self.driver.call("requests")
        if ENGINE == "webkit":
            return self.driver.execute_script(
                "return performance.getEntriesByType('resource').map((entry) => entry.name);")
        urls = []
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent":
                urls.append(message["params"]["request"]["url"])
        return urls

    def assertOnlyLocal(self):
        for url in self.requests():
            self.assertRegex(url, self.local)
        self.assertEqual(self.canary_server.asked, [])

    def screenshot(self, name, width):
        """The whole page, not only what the window shows."""
        if ENGINE == "firefox":
            self.driver.save_screenshot(os.path.join(SHOTS, name))
            return
        height = self.driver.execute_script("return document.documentElement.scrollHeight")
        self.driver.set_window_size(width, height + 150)
        self.driver.save_screenshot(os.path.join(SHOTS, name))
        self.driver.set_window_size(width, 900)


class Canary(http.server.SimpleHTTPRequestHandler):
    """A server the page must never reach: the checks ask the page to. The
    policy refuses before a request is made, so nothing should come."""

    def do_GET(self):
        self.server.asked.append(self.path)
        self.send_response(204)
        self.end_headers()

    do_POST = do_GET

    def log_message(self, *args):
        pass


class Checks:
    """What the page must do from either origin; see FromDisk and
    OverLoopback."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.maps = {}
        # "empty": the failing row is an empty line, a row without hexagons.
        for name, data in {"pass": example(), "fail": example(b"12"),
                           "empty": b"hdr\n5 3\nskip\n\nwwwww\nfffff\n" + b"0\n" * 10}.items():
            os.mkdir(os.path.join(cls.work, name))
            cls.maps[name] = os.path.join(cls.work, name, "MAIN.MAP")
            with open(cls.maps[name], "wb") as f:
                f.write(data)
        # A folder of map folders: the lookup takes Main.map before mAIN.MAP.
        cls.tree = os.path.join(cls.work, "maps")
        for folder, files in {"coast": {"MAIN.MAP": example()},
                              "river": {"MAIN.MAP": example(b"12")},
                              "shore": {"Main.map": example(), "mAIN.MAP": b"x"},
                              "empty": {"notes.txt": b"no map"}}.items():
            os.makedirs(os.path.join(cls.tree, folder))
            for name, data in files.items():
                with open(os.path.join(cls.tree, folder, name), "wb") as f:
                    f.write(data)

    def tool_output(self):
        """The texts of the tool's own output, its details opened."""
        details = self.driver.find_element(By.ID, "tool-output")
        if details.get_attribute("open") is None:
            details.find_element(By.TAG_NAME, "summary").click()
        texts = {name: self.driver.find_element(By.ID, "tool-" + name).text
                 for name in ("result", "console", "redirected")}
        texts["stderr"] = [span.text for span in self.driver.find_elements(
            By.CSS_SELECTOR, "#tool-console .stderr, #tool-redirected .stderr")]
        texts["disagrees"] = self.driver.find_element(By.ID, "tool-disagrees").is_displayed()
        return texts

    def shot(self, name, device):
        return "%s-%s-%s.png" % (name, device, self.origin)

    def test_nothing_leaves_the_page(self):
        """The policy holds: what a script in the page asks of another
        server (the canary) is refused, and the page logs no error of its
        own on load (its icon is data:, not /favicon.ico)."""
        self.open(WIDTHS["desktop"])
        # Firefox asks for /favicon.ico over http where the page names no
        # icon, and the policy refuses it: an error on every load (WebKit's
        # too, which the page sees only from the end of its load).
        time.sleep(0.5)
        self.assertEqual(self.errors(), [])
        self.driver.execute_script(
            "const url = arguments[0];"
            "fetch(url + 'fetch').catch(() => {});"
            "new Image().src = url + 'image';"
            "for (const [tag, key] of [['script', 'src'], ['iframe', 'src'], ['link', 'href']]) {"
            "  const e = document.createElement(tag); e[key] = url + tag;"
            "  if (tag === 'link') e.rel = 'stylesheet'; document.body.append(e); }"
            "const form = document.createElement('form'); form.action = url + 'form';"
            "form.method = 'post'; document.body.append(form);"
            "try { form.submit(); } catch (error) {}", self.canary)
        time.sleep(1)
        self.assertEqual(self.canary_server.asked, [])

    def test_one_map(self):
        # The redirected order has the message first: standard output waits
        # in its buffer until the tool ends.
        message = "Elevation map error!"
        cases = [("pass", "MAIN.MAP: passes, checksum 364, return code 108", 364, 108,
                  {"result": "Return code 108; checksum 364.",
                   "console": shown(BANNER + ["Checksum:  364"]),
                   "redirected": shown(BANNER + ["Checksum:  364"]), "stderr": []}),
                 ("fail", "MAIN.MAP: Elevation map error!, return code 255", None, 255,
                  {"result": "Return code 255; no checksum.",
                   "console": shown(BANNER + [message]),
                   "redirected": shown([message] + BANNER),
                   "stderr": [shown([message])] * 2})]
        for device, width in WIDTHS.items():
            for name, verdict, checksum, code, tool in cases:
                with self.subTest(device=device, map=name):
                    self.open(width)
                    self.pick("pick-file", self.maps[name], "map")
                    self.assertEqual(self.driver.find_element(By.CSS_SELECTOR, "#verdict").text,
                                     verdict)
                    # Told by the live region, which is then visually hidden.
                    self.assertIn(verdict, self.driver.find_element(By.ID, "status")
                                  .get_attribute("textContent"))
                    self.assertEqual(len(self.driver.find_elements(By.CSS_SELECTOR,
                                                                   "#picture svg path")) > 0, True)
                    copy = self.driver.find_element(By.ID, "copy-checksum")
                    self.assertEqual(copy.is_displayed(), checksum is not None)
                    if name == "fail":
                        text = self.driver.find_element(By.ID, "failure").text
                        self.assertIn("row 1 of 2 of the elevation map", text)
                        self.assertIn("1 fewer than W = 3", text)
                    else:
                        self.assertIn("'W' stands once",
                                      self.driver.find_element(By.ID, "warnings").text)
                    report = self.downloaded("save-json", "MAIN.MAP.json")
                    self.assertEqual((report[0]["checksum"], report[0]["return_code"]),
                                     (checksum, code))
                    picture = self.downloaded("save-svg", "MAIN.MAP.svg", parse=False)
                    self.assertTrue(picture.startswith("<?xml"), picture[:40])
                    self.assertEqual(self.tool_output(), dict(tool, disagrees=False))
                    if NATIVE:
                        self.assertEqualsNative(self.maps[name], report, picture)
                    self.screenshot(self.shot(name, device), width)
                    self.assertTrue(self.driver.execute_script(
                        "return document.documentElement.scrollWidth <= window.innerWidth"),
                        "the page is wider than the window")
                    self.assertOnlyLocal()

    def assertEqualsNative(self, map_file, report, picture):
        """The page's report, text and picture and the tool's two streams,
        against the native programs run on the same file."""
        folder = os.path.dirname(map_file)

        def native(program, *arguments):
            return subprocess.run([os.path.join(NATIVE, program), *arguments], cwd=folder,
                                  stdin=subprocess.DEVNULL, capture_output=True)
        with tempfile.TemporaryDirectory() as work:
            svg = os.path.join(work, "map.svg")
            self.assertEqual(report, json.loads(native("telmcksum-explain", "--json", "--svg", svg,
                                                       "MAIN.MAP").stdout))
            with open(svg, encoding="utf-8") as f:
                self.assertEqual(picture, f.read())
        text = native("telmcksum-explain", "MAIN.MAP").stdout.decode()
        self.assertEqual(self.report_text(), text)
        tool = native("telmcksum")
        streams = {"stdout": tool.stdout, "stderr": tool.stderr}
        for stream, data in streams.items():
            self.assertEqual(self.driver.find_element(By.ID, "tool-" + stream).text,
                             shown(data.decode().split("\r\n")[:-1]), stream)
        verdict, = report
        self.assertEqual(self.driver.find_element(By.ID, "tool-result").text,
                         "Return code %d; %s." % (tool.returncode, "checksum %s" % verdict["checksum"]
                                                  if verdict["passes"] else "no checksum"))

    def report_text(self):
        """The companion's report for people, made when its details open."""
        details = self.driver.find_element(By.ID, "report-details")
        if details.get_attribute("open") is None:
            details.find_element(By.TAG_NAME, "summary").click()
        text = self.driver.find_element(By.ID, "report-text")
        WebDriverWait(self.driver, 30).until(
            lambda d: text.get_attribute("textContent") not in ("", "Making the report…"))
        return text.get_attribute("textContent")

    def downloaded(self, button, name, parse=True, binary=False):
        """A download: parsed as JSON, as text, or (`binary`) as the bytes
        saved in Chromium and those of the text kept elsewhere."""
        if ENGINE != "chromium":
            self.driver.find_element(By.ID, button).click()
            text = None
            for _ in range(100):
                text = self.driver.execute_script("return testKept.saved[arguments[0]] || null;",
                                                  name)
                if text:
                    break
                time.sleep(0.1)
            self.assertTrue(text, "%s was not downloaded" % name)
            return text.encode() if binary else json.loads(text) if parse else text
        path = os.path.join(self.downloads, name)
        if os.path.exists(path):
            os.remove(path)
        self.driver.find_element(By.ID, button).click()
        for _ in range(100):
            if os.path.exists(path) and os.path.getsize(path) > 0:
                with open(path, "rb") if binary else open(path, encoding="utf-8") as f:
                    text = f.read()
                return text if binary or not parse else json.loads(text)
            time.sleep(0.1)
        self.fail("%s was not downloaded" % name)

    def shown_map(self):
        """What the page says of the map it shows."""
        texts = {name: self.driver.find_element(By.ID, name).text
                 for name in ("verdict", "failure", "warnings", "blocks")}
        texts["tool"] = self.tool_output()
        return texts

    def folder_rows(self):
        return [[cell.text for cell in row.find_elements(By.TAG_NAME, "td")][:3]
                for row in self.driver.find_elements(By.CSS_SELECTOR, "#folder-rows tr")]

    def test_drop_one_map(self):
        cases = {"pass": "MAIN.MAP: passes, checksum 364, return code 108",
                 "fail": "MAIN.MAP: Elevation map error!, return code 255"}
        for name, verdict in cases.items():
            with self.subTest(map=name):
                self.open(WIDTHS["desktop"])
                self.pick("pick-file", self.maps[name], "map")
                picked = self.shown_map()
                self.open(WIDTHS["desktop"])
                self.drop(self.maps[name], "map")
                self.assertEqual(self.driver.find_element(By.ID, "verdict").text, verdict)
                self.assertEqual(self.shown_map(), picked)
                self.assertOnlyLocal()
                # With a file beside it that is no map, the map is still found.
                self.open(WIDTHS["desktop"])
                self.drop(self.maps[name], "map", os.path.join(self.tree, "empty", "notes.txt"))
                self.assertEqual(self.shown_map(), picked)

    def test_folder_of_map_folders(self):
        if ENGINE != "chromium":
            self.skipTest(FOLDER_PICK[ENGINE])
        self.open(WIDTHS["desktop"])
        self.pick("pick-folder", self.tree, "folders")
        self.assertEqual(self.folder_rows(), FOLDER_ROWS)
        self.driver.find_element(By.CSS_SELECTOR, "#folder-rows tr:nth-child(3) button").click()
        WebDriverWait(self.driver, 30).until(lambda d: shows(d, "map"))
        self.assertEqual(self.driver.find_element(By.ID, "verdict").text,
                         "maps/river: Elevation map error!, return code 255")
        self.assertEqual(self.tool_output()["result"], "Return code 255; no checksum.")
        self.screenshot(self.shot("folders", "desktop"), WIDTHS["desktop"])
        # The tool reads Main.map, not the broken mAIN.MAP beside it.
        self.driver.find_element(By.CSS_SELECTOR, "#folder-rows tr:nth-child(4) button").click()
        WebDriverWait(self.driver, 30).until(
            lambda d: d.find_element(By.ID, "verdict").text.startswith("maps/shore"))
        output = self.tool_output()
        self.assertEqual((output["result"], output["disagrees"]),
                         ("Return code 108; checksum 364.", False))
        self.assertOnlyLocal()

    def test_drop_folder_of_map_folders(self):
        # A dropped folder comes as a directory entry, walked by the page,
        # where a picked one comes as a flat list of files.
        if ENGINE != "chromium":
            self.skipTest("only Chromium's driver drops a folder as the browser does")
        self.open(WIDTHS["desktop"])
        self.drop(self.tree, "folders")
        self.assertEqual(self.folder_rows(), FOLDER_ROWS)
        self.screenshot(self.shot("folders-dropped", "desktop"), WIDTHS["desktop"])
        self.assertOnlyLocal()

    def test_what_a_hexagon_holds(self):
        """Pointed at, chosen with the keys and zoomed. A hexagon is 14 wide
        and 16 high, rows 12 apart, odd rows set off by 7: (8, 13) is in row
        1's slant but inside the first hexagon of row 0, (14, 13) is in
        row 1."""
        first = [("Hexagon", "line 4, column 1"), ("Terrain", "'w', weight 2"),
                 ("Elevation", "'1' (line 6)"), ("Layer 1", "'1', adds 17 (line 9)"),
                 ("Layer 3", "'+', adds 11 (line 13)")]
        cases = [((7, 8), first), ((8, 13), first),
                 ((14, 13), [("Hexagon", "line 5, column 1"),
                             ("Terrain", "'W', not a terrain letter, adds 0"),
                             ("Elevation", "'4' (line 7)"), ("Layer 1", "'A', adds 33 (line 10)"),
                             ("Layer 3", "'x', adds 88 (line 14)")]),
                 ((50, 8), [])]
        self.open(WIDTHS["desktop"])
        self.pick("pick-file", self.maps["pass"], "map")
        for (x, y), details in cases:
            with self.subTest(point=(x, y)):
                self.assertEqual(self.point_at(x, y), details)
        # From the keyboard: right twice, then down.
        picture = self.driver.find_element(By.ID, "picture")
        picture.send_keys("\ue014\ue014\ue015")
        self.assertEqual(self.hexagon_details()[:2],
                         [("Hexagon", "line 5, column 2"), ("Terrain", "a blank, weight 1")])
        self.screenshot(self.shot("hexagon", "desktop"), WIDTHS["desktop"])
        self.assertEqual(self.driver.find_element(By.ID, "hexagon-details")
                         .get_attribute("aria-live"), "polite")
        width = float(self.driver.execute_script(
            "return document.querySelector('#picture svg').getAttribute('width')"))
        self.driver.find_element(By.ID, "zoom-in").click()
        self.assertEqual(self.driver.find_element(By.ID, "zoom-level").text, "150%")
        self.assertEqual(float(self.driver.execute_script(
            "return document.querySelector('#picture svg').getAttribute('width')")), width * 1.5)
        # Zoomed, the same hexagon is still found at the same place.
        self.driver.find_element(By.ID, "picture").send_keys("\ue00c")
        self.assertEqual(self.point_at(7, 8), first)
        # The keys pass over a row without hexagons, and stop at the edge.
        self.open(WIDTHS["desktop"])
        self.pick("pick-file", self.maps["empty"], "map")
        picture = self.driver.find_element(By.ID, "picture")
        picture.send_keys("\ue014")
        past = [("Hexagon", "line 5, column 1"), ("Terrain", "'w', weight 2 (read on past the failure)")]
        self.assertEqual(self.hexagon_details(), past)
        picture.send_keys("\ue013")
        self.assertEqual(self.hexagon_details(), past)
        picture.send_keys("\ue015")
        self.assertEqual(self.hexagon_details()[0], ("Hexagon", "line 6, column 1"))
        self.assertEqual(self.errors(), [])
        # A failing map tells its failing row until a hexagon is pointed at.
        self.open(WIDTHS["desktop"])
        self.pick("pick-file", self.maps["fail"], "map")
        self.assertEqual(self.driver.find_element(By.ID, "hexagon-details").text,
                         "The failing row: line 6, Elevation map error!: length 4 expected "
                         "(W = 3 and the line end), 3 found")
        self.assertOnlyLocal()

    def test_labels_and_live_verdict(self):
        self.open(WIDTHS["phone"])
        for control in ("pick-file", "pick-folder"):
            labels = self.driver.find_elements(By.CSS_SELECTOR, "label[for=%s]" % control)
            self.assertEqual(len(labels), 1, control)
        self.assertEqual(self.driver.find_element(By.ID, "status").get_attribute("aria-live"),
                         "polite")
        # The file picker is the first stop of the keyboard.
        self.driver.find_element(By.TAG_NAME, "body").send_keys("\t")
        self.assertEqual(self.driver.switch_to.active_element.get_attribute("id"), "pick-file")
        self.assertEqual(self.errors(), [])


class FromDisk(Checks, Browser):
    origin = "file"


class OverLoopback(Checks, Browser):
    origin = "http"


# Invisible format characters: each must show as its \u escape in what the
# page shows of a name or a row, never act. A U+FEFF counts only past the
# start of its text.
FORMAT_CHARACTERS = ["\u061c", "\u200e", "\u200f", "\u2028", "\u2029", "\u202a", "\u202b",
                     "\u202c", "\u202d", "\u202e", "\u2066", "\u2067", "\u2068", "\u2069",
                     "\ufeff"]


def escaped(character):
    return "\\u%04x" % ord(character)


# The further failures as the companion tells them, for the page to take
# where the companion at hand does not: for each [line, row] given, an entry
# of more_failures shaped as the first failure, numbered from 2, and a
# group #failure-N.further-failure outlining the row in the picture.
FURTHER_FIXTURE = r"""
function furtherFixture(run, rows) {
  const reports = JSON.parse(run.json);
  const [report] = reports;
  if (!report.failure || (report.more_failures || []).length || !run.svg) return run;
  report.more_failures = rows.map(([line, row], i) => ({ ...report.failure, line, row,
    number: i + 2, message: report.message, shift: null, where: `row ${row + 1} of ${report.height} of the hex terrain map` }));
  report.more_failures_bound = 100;
  report.more_failures_cut = false;
  const outlines = rows.map(([, row], i) => `<g id="failure-${i + 2}" class="further-failure" `
    + `fill="none" stroke="#000000"><rect x="-2" y="${12 * row}" width="${14 * report.width + 11}" `
    + 'height="16" stroke-width="3" vector-effect="non-scaling-stroke"/></g>').join('\n');
  const svg = new TextDecoder().decode(run.svg).replace('<g id="failure"',
    `${outlines}\n<g id="failure"`);
  return { ...run, json: JSON.stringify(reports), svg: new TextEncoder().encode(svg) };
}
"""


class Faults(Browser):
    """What the page does with what it cannot take as it is: names and rows
    with format characters, a map over what it can hold, a worker that
    fails, an engine without simd128. From disk; the last two on copies of
    the page with their modules.js changed."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.copies = {}
        with open(os.path.join(PAGE, "modules.js"), encoding="utf-8") as f:
            modules = f.read()
        runner = "function telmcksumRunWasi() {\n"
        end = "return module.exports;\n}"
        changes = {
            # The worker drops every reply once the companion is given a map
            # whose first byte is '!', and then throws where nothing catches
            # it, as a worker does that dies.
            "failing": lambda text: (text[:text.index(end, text.index(runner))] + FAILING_WORKER
                                     + text[text.index(end, text.index(runner)):]),
            # A worker that cannot start: the companion's bytes spoiled.
            "unstartable": lambda text: re.sub(r"^  companion: '", "  companion: 'AAAA", text,
                                               flags=re.M),
            # An engine that does not validate simd128: the module's bytes
            # spoiled.
            "plain": lambda text: re.sub(r"^  toolSimd128: '", "  toolSimd128: 'AAAA", text,
                                         flags=re.M),
        }
        for name, change in changes.items():
            folder = os.path.join(cls.work, "page-" + name)
            shutil.copytree(PAGE, folder)
            changed = change(modules)
            assert changed != modules, name
            with open(os.path.join(folder, "modules.js"), "w", encoding="utf-8") as f:
                f.write(changed)
            cls.copies[name] = "file://" + os.path.join(folder, "index.html")

    def open_copy(self, name):
        self.driver.set_window_size(WIDTHS["desktop"], 900)
        self.driver.get(self.copies[name])

    def test_format_characters_are_shown_escaped(self):
        # A failing row that holds the character, in a file named with it,
        # and a folder named with it in a folder of two.
        for character in FORMAT_CHARACTERS:
            with self.subTest(character=escaped(character)):
                # A file the tool would not read, named with it: the name
                # in the verdict and the hint; then a MAIN.MAP whose row
                # holds it.
                name = "main.%s.map" % character
                row = "w%sw" % character
                folder = os.path.join(self.work, "format", escaped(character)[1:])
                data = b"h\r\n3 2\r\ns\r\n" + row.encode() + b"\r\nwww\r\n" + b"0\r\n" * 12
                shown_name = "main.%s.map" % escaped(character)
                for path, verdict in ((self.write(os.path.join(folder, name), data),
                                       "%s: Can't find MAIN.MAP file!, return code 255"
                                       % shown_name),
                                      (self.write(os.path.join(folder, "MAIN.MAP"), data),
                                       "MAIN.MAP: Hex terrain map error!, return code 255")):
                    self.open(WIDTHS["desktop"])
                    self.pick("pick-file", path, "map")
                    self.assertEqual(self.driver.find_element(By.ID, "verdict").text, verdict)
                    # The companion names a byte order mark in words.
                    if character != "\ufeff" or path.endswith(".map"):
                        self.assertIn(escaped(character),
                                      self.driver.find_element(By.ID, "failure").text)
                    self.assertIn(verdict.split(":")[0], self.driver.find_element(
                        By.ID, "status").get_attribute("textContent"))
                    for part in ("verdict", "failure", "warnings", "blocks", "status"):
                        self.assertNotIn(character, self.driver.find_element(By.ID, part)
                                         .get_attribute("textContent"), part)
                if ENGINE != "chromium":
                    continue  # FOLDER_PICK
                tree = os.path.join(self.work, "format-tree", escaped(character)[1:])
                for folder in ("x%sy" % character, "plain"):
                    self.write(os.path.join(tree, folder, "MAIN.MAP"), example())
                self.open(WIDTHS["desktop"])
                self.pick("pick-folder", tree, "folders")
                rows = self.driver.find_element(By.ID, "folder-rows").get_attribute("textContent")
                self.assertIn("x%sy" % escaped(character), rows)
                self.assertNotIn(character, rows)

    def verdict_after(self, start, verdict):
        """The verdict, once a check that `start` begins shows `verdict`,
        and the time it says it was checked."""
        self.driver.execute_script("document.getElementById('checked').textContent = '';")
        start()
        WebDriverWait(self.driver, 30).until(
            lambda d: shows(d, "map") and d.find_element(By.ID, "verdict").text == verdict
            and d.find_element(By.ID, "checked").text)
        self.assertRegex(self.driver.find_element(By.ID, "checked").text, r"^Checked at .*\d")

    def test_checks_again(self):
        """The same file picked again after an edit is read anew, and so is
        the last map at "Check again" (from a drop's handle in Chromium,
        where the file changed)."""
        path = os.path.join(self.work, "again", "MAIN.MAP")
        passes = "MAIN.MAP: passes, checksum 364, return code 108"
        fails = "MAIN.MAP: Elevation map error!, return code 255"
        picker = self.driver.find_element
        self.write(path, example())
        self.open(WIDTHS["desktop"])
        self.verdict_after(lambda: picker(By.ID, "pick-file").send_keys(path), passes)
        self.write(path, example(b"12"))
        self.verdict_after(lambda: picker(By.ID, "pick-file").send_keys(path), fails)
        self.verdict_after(lambda: picker(By.ID, "check-again").click(), fails)
        self.screenshot("checked-again-desktop-file.png", WIDTHS["desktop"])
        if ENGINE != "chromium":
            return  # drop
        self.open(WIDTHS["desktop"])
        self.drop(path, "map")
        self.write(path, example())
        self.verdict_after(lambda: picker(By.ID, "check-again").click(), passes)

    def test_names_the_tool_does_not_take(self):
        """A file named as the tool would not read it gets the tool's own
        verdict and a hint to rename it; a folder check lists the folders
        without a map."""
        hint = '"%s" is not named MAIN.MAP, so the tool does not read it: rename it to MAIN.MAP'
        for name in ("MAIN.MAP.txt", "main.map.map"):
            with self.subTest(name=name):
                path = self.write(os.path.join(self.work, "misnamed", name), example())
                self.open(WIDTHS["desktop"])
                self.pick("pick-file", path, "map")
                self.assertEqual(self.driver.find_element(By.ID, "verdict").text,
                                 "%s: Can't find MAIN.MAP file!, return code 255" % name)
                self.assertIn(hint % name, self.driver.find_element(By.ID, "failure").text)
                self.assertEqual(self.driver.find_elements(By.CSS_SELECTOR, "#blocks tr"), [])
                output = Checks.tool_output(self)
                self.assertEqual((output["result"], output["disagrees"]),
                                 ("Return code 255; no checksum.", False))
                if name.endswith(".txt"):
                    self.screenshot("misnamed-phone-file.png", WIDTHS["phone"])
        if ENGINE != "chromium":
            return  # FOLDER_PICK
        tree = os.path.join(self.work, "named")
        self.write(os.path.join(tree, "coast", "MAIN.MAP"), example())
        self.write(os.path.join(tree, "river", "MAIN.MAP.txt"), example())
        self.write(os.path.join(tree, "cave", "MAIN.MAP", "notes.txt"), b"x")
        self.open(WIDTHS["desktop"])
        self.pick("pick-folder", tree, "folders")
        missing = "Can't find MAIN.MAP file!, return code 255"
        self.assertEqual(Checks.folder_rows(self), [
            ["named/cave", "—", missing], ["named/cave/MAIN.MAP", "—", missing],
            ["named/coast", "MAIN.MAP", "passes, checksum 364, return code 108"],
            ["named/river", "—", missing]])
        for row, said, folder in ((1, '"MAIN.MAP" is a folder', "cave"),
                                  (4, hint % "MAIN.MAP.txt", "river")):
            self.driver.find_element(
                By.CSS_SELECTOR, "#folder-rows tr:nth-child(%d) button" % row).click()
            WebDriverWait(self.driver, 30).until(lambda d: shows(d, "map"))
            self.assertIn(said, self.driver.find_element(By.ID, "failure").text)
            # The hints whole, in the native companion's words.
            if NATIVE:
                report, = json.loads(subprocess.run(
                    [os.path.join(NATIVE, "telmcksum-explain"), "--json"],
                    cwd=os.path.join(tree, folder), capture_output=True).stdout)
                self.assertEqual(self.driver.execute_script(
                    "return [...document.querySelectorAll('#failure li')]"
                    ".map((e) => e.textContent);"),
                    [hint["text"] for hint in report["failure"]["hints"]])
            self.driver.execute_script("document.getElementById('map').hidden = true;")

    def test_download_a_repaired_map(self):
        """A map with mechanical mistakes gets "Download a repaired map":
        the changes, a line each, as the native --fix tells them; the
        verdict on the copy; the copy, byte for byte the map mended by
        hand. A guess (the blank after "wfo") is made only behind a button
        that says so, and told as a guess once made. A map with nothing to
        mend gets no offer. A folder named like --fix's printed lines
        changes nothing: the page reads the JSON."""
        lines = example().split(b"\r\n")
        sloppy = b"\r\n".join([lines[0], b"3 2 W H", lines[2], b"wfo "] + lines[4:])[:-2]
        mended = example().replace(b"Notes", b"Notes W H")
        utf16 = b"\xff\xfe" + example().decode().encode("utf-16-le")
        for name, data, copy, width in (("sloppy", sloppy, mended, WIDTHS["desktop"]),
                                        ("utf16", utf16, example(), WIDTHS["phone"]),
                                        # A guess alone: no copy until it is asked for.
                                        ("guess_only", example().replace(b"wfo\r", b"wfo \r"),
                                         example(), WIDTHS["desktop"]),
                                        ("clean", example(), None, WIDTHS["desktop"]),
                                        (".repaired.map: x", sloppy, mended, WIDTHS["desktop"])):
            with self.subTest(map=name):
                path = self.write(os.path.join(self.work, "repair", name, "MAIN.MAP"), data)
                self.open(width)
                self.pick("pick-file", path, "map")
                WebDriverWait(self.driver, 30).until(lambda d: d.find_element(
                    By.ID, "repair").get_attribute("data-state") != "asking")
                box = self.driver.find_element(By.ID, "repair")
                if copy is None:
                    self.assertEqual((box.get_attribute("data-state"), box.is_displayed()),
                                     ("nothing", False))
                    continue
                self.assertEqual(box.get_attribute("data-state"), "shown")
                guess = data == sloppy or name == "guess_only"
                if guess:
                    self.assertIn("Not made, as each is a guess", box.text)
                    button = box.find_element(By.ID, "make-guess")
                    self.assertIn("(a guess)", button.text)
                    button.click()
                    WebDriverWait(self.driver, 30).until(
                        lambda d: not d.find_elements(By.ID, "make-guess"))
                    box = self.driver.find_element(By.ID, "repair")
                    self.assertIn("a guess was made", box.text)
                else:
                    self.assertIn("each change is certain", box.text)
                items = [item.text for item in box.find_elements(By.TAG_NAME, "li")]
                if NATIVE:
                    with tempfile.TemporaryDirectory() as work:
                        told = subprocess.run(
                            [os.path.join(NATIVE, "telmcksum-explain"), "--fix",
                             os.path.join(work, "copy"), "MAIN.MAP"] + ["--guess"] * guess,
                            cwd=os.path.dirname(path),
                            capture_output=True).stdout.decode().splitlines()
                    self.assertEqual(items, [re.sub(r"^MAIN\.MAP:(\d+): ", r"Line \1: ", line)
                                             for line in told[:-1]])
                self.assertEqual(len(items), 3 if data == sloppy else 1)
                self.assertIn(("The repaired map, after a guess: " if guess
                               else "The repaired map: ") + "passes, checksum 364, return code 108",
                              box.text)
                self.driver.execute_script("arguments[0].scrollIntoView();", box)
                if name.isidentifier():
                    self.screenshot("repair-%s-%s-file.png" % (name, "phone" if width < 400
                                                              else "desktop"), width)
                self.assertEqual(Checks.downloaded(self, "save-repaired", "MAIN.MAP", binary=True), copy)

    # What one map costs the worker: the companion's runs, the tool's and
    # the reads of the map's files into it; after a guess asked for.
    COSTS = {"offered": ({"companion": 1, "tool": 2, "reads": 1},
                         {"companion": 2, "tool": 2, "reads": 1}),
             "not offered": ({"companion": 1, "tool": 2, "reads": 1}, None)}

    def test_what_one_map_costs(self):
        """The runs and reads of a map with a repair offered, of one that
        passes and of one that fails with nothing to mend, and of folders
        picked (Chromium), as the worker counts them (checker.js adds them
        up on the document element)."""
        lines = example().split(b"\r\n")
        sloppy = b"\r\n".join([lines[0], b"3 2 W H", lines[2], b"wfo "] + lines[4:])[:-2]
        costs = ("const data = document.documentElement.dataset;"
                 "return {companion: Number(data.companionRuns), tool: Number(data.toolRuns),"
                 "        reads: Number(data.mapReads)};")
        for name, data, offered in (("sloppy", sloppy, True), ("clean", example(), False),
                                    ("failing", example(b"12"), False)):
            with self.subTest(map=name):
                path = self.write(os.path.join(self.work, "costs", name, "MAIN.MAP"), data)
                self.open(WIDTHS["desktop"])
                self.pick("pick-file", path, "map")
                WebDriverWait(self.driver, 30).until(lambda d: d.find_element(
                    By.ID, "repair").get_attribute("data-state") != "asking")
                shown, guessed = self.COSTS["offered" if offered else "not offered"]
                self.assertEqual(self.driver.execute_script(costs), shown)
                if not offered:
                    continue
                self.driver.find_element(By.ID, "make-guess").click()
                WebDriverWait(self.driver, 30).until(
                    lambda d: not d.find_elements(By.ID, "make-guess"))
                self.assertEqual(self.driver.execute_script(costs), guessed)
        if ENGINE != "chromium":
            return
        # A folder of one map is shown at once; of two, their verdicts from
        # one run, then the one chosen, from the bytes read for them: each
        # map read once.
        several = os.path.join(self.work, "costs", "several")
        for folder, data in (("coast", example()), ("river", sloppy)):
            self.write(os.path.join(several, folder, "MAIN.MAP"), data)
        for picked, section, shown in (
                (os.path.join(several, "coast"), "map", {"companion": 1, "tool": 2, "reads": 1}),
                (several, "folders", {"companion": 2, "tool": 2, "reads": 2})):
            with self.subTest(folder=os.path.basename(picked)):
                self.open(WIDTHS["desktop"])
                self.pick("pick-folder", picked, section)
                if section == "folders":
                    self.driver.find_element(
                        By.CSS_SELECTOR, "#folder-rows tr:nth-child(2) button").click()
                    WebDriverWait(self.driver, 30).until(lambda d: shows(d, "map"))
                WebDriverWait(self.driver, 30).until(lambda d: d.find_element(
                    By.ID, "repair").get_attribute("data-state") != "asking")
                self.assertEqual(self.driver.execute_script(costs), shown)

    def test_rows_as_they_are(self):
        """The failing row a byte a cell: blanks kept, a letter that is not
        ASCII as its bytes' values, column W marked, and the cells past the
        expected length."""
        cases = {"accented": (b"w\xc3\xa9 ", '"w\\xc3\\xa9 \\n"',
                              ["w", "c3", "a9", "\u00a0", "LF"]),
                 "blanks": (b"w   ", '"w   \\n"', ["w", "\u00a0", "\u00a0", "\u00a0", "LF"])}
        for name, (row, read, cells) in cases.items():
            with self.subTest(row=name):
                path = self.write(os.path.join(self.work, "rows", name, "MAIN.MAP"),
                                  b"h\n3 2\ns\nwfo\n" + row + b"\n123\n456\n" + b"0\n" * 10)
                self.open(WIDTHS["phone"] if name == "accented" else WIDTHS["desktop"])
                self.pick("pick-file", path, "map")
                strip = self.driver.execute_script(
                    "const dd = document.querySelector('#failure dd.line-read');"
                    "const cells = [...dd.querySelectorAll('.cells span')];"
                    "return {read: dd.firstChild.textContent,"
                    "  cells: cells.map((c) => c.textContent),"
                    "  w: cells.findIndex((c) => c.classList.contains('w-th')),"
                    "  over: cells.map((c) => c.classList.contains('over')),"
                    "  font: getComputedStyle(dd).fontFamily};")
                self.assertEqual(strip["read"], read)
                self.assertEqual(strip["cells"], cells)
                self.assertEqual(strip["w"], 2)
                self.assertEqual(strip["over"], [False] * 4 + [True])
                self.assertIn("monospace", strip["font"])
                self.assertIn("5 found", self.driver.find_element(By.ID, "failure").text)
                self.screenshot("row-%s-%s-file.png" % (name, "phone" if name == "accented"
                                                       else "desktop"),
                                WIDTHS["phone"] if name == "accented" else WIDTHS["desktop"])

    def test_go_to_the_failing_row(self):
        """A failing row far down a map, on a phone and a desktop: in the
        picture's frame after "Go to the failing row", with the label
        beside it (where it fits across; on a phone, its start), at a zoom
        where letters stay readable."""
        rows = [b"wfowfowfowfowfowfowfowfowfowfowfowfowfow"] * 30
        rows[24] = rows[24][:-1]
        path = self.write(os.path.join(self.work, "far", "MAIN.MAP"),
                          b"h\r\n40 30\r\ns\r\n" + b"\r\n".join(rows) + b"\r\n")
        in_frame = ("const box = document.getElementById('picture').getBoundingClientRect();"
                    "return ['#failure', '#failure-reason'].map((id, label) => {"
                    "  const r = document.querySelector('#picture ' + id).getBoundingClientRect();"
                    "  return r.left >= box.left - 1 && r.bottom > box.top && r.top < box.bottom"
                    "    && (r.right <= box.right + 1 || label && arguments[0]); });")
        for device in ("phone", "desktop"):
            with self.subTest(device=device):
                width = 390 if device == "phone" else WIDTHS["desktop"]
                self.open(width)
                self.pick("pick-file", path, "map")
                box = self.driver.find_element(By.ID, "picture")
                self.driver.execute_script("arguments[0].scrollTop = 0;"
                                           "arguments[0].scrollLeft = 0;", box)
                self.driver.find_element(By.ID, "go-to-failure").click()
                # WebKitGTK's web process has crashed taking this screenshot
                # on a loaded machine (the page itself ran on): the other
                # engines keep it.
                if ENGINE != "webkit":
                    self.driver.save_screenshot(os.path.join(
                        SHOTS, "failing-row-%s-file.png" % device))
                self.assertEqual(self.driver.execute_script(in_frame, device == "phone"),
                                 [True, True])
                zoom = int(self.driver.find_element(By.ID, "zoom-level").text.rstrip("%"))
                self.assertGreaterEqual(zoom, 50)
                # Nothing past the window's right edge but inside a frame
                # that scrolls (the picture, the row's cells, the tool's
                # lines).
                self.assertEqual(self.driver.execute_script(
                    "const scrolls = (e) => { for (let p = e.parentElement; p; p = p.parentElement)"
                    "  if (['auto', 'scroll'].includes(getComputedStyle(p).overflowX)) return true;"
                    "  return false; };"
                    "return [...document.querySelectorAll('body *')].filter((e) =>"
                    "  e.getBoundingClientRect().right > window.innerWidth + 1"
                    "  && !e.closest('.visually-hidden') && !scrolls(e))"
                    "  .map((e) => e.outerHTML.slice(0, 80))"), [])
                self.assertTrue(self.driver.execute_script(
                    "return document.documentElement.scrollWidth <= window.innerWidth"))

    def test_print(self):
        """On paper (Chromium's print media, A4's width): the verdict, the
        failure, the blocks and the whole picture, not the pickers."""
        if ENGINE != "chromium":
            self.skipTest("the print media is emulated through Chromium's DevTools")
        self.open(794)
        self.pick("pick-file", self.write(os.path.join(self.work, "print", "MAIN.MAP"),
                                          example(b"12")), "map")
        self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "print"})
        try:
            shown = self.driver.execute_script(
                "const seen = (id) => document.getElementById(id).getClientRects().length > 0;"
                "const svg = document.querySelector('#picture svg').getBoundingClientRect();"
                "return {seen: ['drop', 'verdict', 'failure', 'blocks', 'picture', 'zoom-in',"
                "  'save-json'].filter(seen), fits: svg.right <= window.innerWidth};")
            self.assertEqual(shown, {"seen": ["verdict", "failure", "blocks", "picture"],
                                     "fits": True})
            self.screenshot("print-a4-file.png", 794)
        finally:
            self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": ""})
        # A row of 120 bytes: its cells share the paper's width, in line
        # with the ruler's marks, none past the edge.
        self.pick("pick-file", self.write(os.path.join(self.work, "print-wide", "MAIN.MAP"),
                                          b"h\r\n120 1\r\ns\r\n" + b"w" * 119 + b"\r\n"), "map")
        self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "print"})
        try:
            self.assertEqual(self.driver.execute_script(
                "const strip = document.querySelector('.row-strip');"
                "const cells = [...strip.querySelectorAll('.cells span')];"
                "const marks = [...strip.querySelectorAll('.ruler span')];"
                "const middle = (e) => { const r = e.getBoundingClientRect();"
                "  return [(r.left + r.right) / 2, r.width]; };"
                "return [cells.length, cells[cells.length - 1].getBoundingClientRect().right"
                "  <= window.innerWidth + 0.5, cells.every((c, i) => Math.abs(middle(c)[0]"
                "  - middle(marks[i])[0]) < middle(c)[1] / 4)];"),
                [120, True, True])
        finally:
            self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": ""})

    def test_a_map_over_what_the_page_holds(self):
        # 4.5 GB, sparse: refused on its size, before a byte is read.
        path = os.path.join(self.work, "huge", "MAIN.MAP")
        os.makedirs(os.path.dirname(path))
        with open(path, "wb") as f:
            f.truncate(4_500_000_000)
        self.open(WIDTHS["desktop"])
        self.driver.find_element(By.ID, "pick-file").send_keys(path)
        status = self.driver.find_element(By.ID, "status")
        WebDriverWait(self.driver, 30).until(lambda d: "telmcksum command" in status.text)
        self.assertEqual(status.text, "MAIN.MAP is 4.5 GB, more than the 4.3 GB that this page "
                         "can hold in memory: check it with the telmcksum command, which reads a "
                         "map of any size.")
        self.assertFalse(self.driver.find_element(By.ID, "map").is_displayed())
        # The page goes on as before.
        self.pick("pick-file", os.path.join(SOURCE, "examples", "MAIN.MAP"), "map")

    def test_a_worker_that_fails(self):
        # Named apart from the next map: Firefox's driver sees no change in
        # a file of the same name and size.
        dying = self.write(os.path.join(self.work, "dying", "DYING.MAP"), b"!" + example()[1:])
        self.open_copy("failing")
        self.driver.find_element(By.ID, "pick-file").send_keys(dying)
        status = self.driver.find_element(By.ID, "status")
        WebDriverWait(self.driver, 30).until(lambda d: "could not run" in status.text)
        self.assertRegex(status.text, r"^The check could not run: the page's checker stopped "
                         r"\(.*made to fail.*\)\. Choose the map again")
        self.assertFalse(self.driver.find_element(By.ID, "map").is_displayed())
        self.screenshot("worker-failed-desktop-file.png", WIDTHS["desktop"])
        # A new worker checks the next map.
        self.pick("pick-file", os.path.join(SOURCE, "examples", "MAIN.MAP"), "map")
        self.assertEqual(self.driver.find_element(By.ID, "verdict").text,
                         "MAIN.MAP: passes, checksum 364, return code 108")
        # One that cannot start says why at each map, and is tried anew.
        self.open_copy("unstartable")
        status = self.driver.find_element(By.ID, "status")
        for name in ("MAIN.MAP", "DYING.MAP"):
            self.driver.find_element(By.ID, "pick-file").send_keys(
                os.path.join(SOURCE, "examples", name) if name == "MAIN.MAP" else dying)
            WebDriverWait(self.driver, 30).until(
                lambda d: status.text.startswith("The check could not run: CompileError"))
            self.assertFalse(self.driver.find_element(By.ID, "map").is_displayed())
            self.driver.execute_script("document.getElementById('status').textContent = '';")

    def test_the_tool_module_as_the_engine_takes_it(self):
        example_map = os.path.join(SOURCE, "examples", "MAIN.MAP")
        for copy, build in (("page", "its simd128 form, which this browser runs"),
                            ("plain", "its plain form")):
            with self.subTest(copy=copy):
                if copy == "page":
                    self.open(WIDTHS["desktop"])
                else:
                    self.open_copy(copy)
                self.pick("pick-file", example_map, "map")
                details = self.driver.find_element(By.ID, "tool-output")
                details.find_element(By.TAG_NAME, "summary").click()
                self.assertEqual(self.driver.find_element(By.ID, "tool-build").text, build)
                self.assertEqual(self.driver.find_element(By.ID, "tool-result").text,
                                 "Return code 108; checksum 364.")



# Maps whose words once drifted between the page and the text report: a
# one-row layer ("lines 6-7", not "7"; "1 row", not "1 rows"), a sum of
# exactly -1 (the tool's failure without a message), a short row, a
# trailing blank and the example with its warning.
WORDED_MAPS = {
    "example": example(),
    "short-row": example(b"12"),
    "one-row": b"h\n3 1\ns\nwfo\n123\n1\nabc\n" + b"0\n" * 9,
    "sum-minus-one": b"h\n2147483647 -2147483648\ns\n" + b"0\n" * 10,
    "trailing-blank": b"h\r\n3 2\r\ns\r\nwfo\r\nwf \r\n123\r\n456 \r\n" + b"0\r\n" * 10,
}

# Folders whose map the page's own lookup (in worker.js, for the tool's
# module) must choose as the native tool does: letter cases in byte order,
# main.map before MAIN.MAP, Notepad's MAIN.MAP.txt and a folder named
# MAIN.MAP, which are no map. Each candidate has a checksum of its own, so
# that the one read shows.
def terrain(row):
    """The example with its first terrain row changed: "www" sums to 361,
    "ooo" to 367, "ttt" to 373."""
    return example().replace(b"\r\nwfo\r\n", b"\r\n" + row + b"\r\n", 1)


LOOKUP_FOLDERS = {
    "cases": {"mAIN.MAP": terrain(b"www"), "MaIn.MaP": terrain(b"ooo"), "Main.map": example()},
    "lower-first": {"MAIN.MAP": terrain(b"www"), "main.map": terrain(b"ooo")},
    "upper": {"MAIN.MAP": terrain(b"ttt"), "Main.map": terrain(b"ooo")},
    "notepad": {"MAIN.MAP.txt": example()},
    "folder-named": {"MAIN.MAP/MAIN.MAP": example(), "notes.txt": b"x"},
}


class PictureFits(Browser):
    """The picture at a phone's and a desktop's width, from disk: its
    caption, its legend, the letters on its hexagons and the further
    failures. A session of its own, so that the engine's web process, which
    WebKit's has seen crash on a loaded machine late in a long session,
    starts afresh."""

    def test_picture_caption_legend_and_letters(self):
        """A short row in a 40 x 30 map, at a phone's and a desktop's width:
        the picture's caption told above its frame, every word of it and
        none past its edge; the legend below the drawing, where beside it
        the picture would not fit the frame (the example map's stays beside
        it); the letters on the hexagons hidden while under 8 px on the
        screen, shown from the zoom where they reach it."""
        rows = [(b"wfostdr " * 6)[i % 8:][:40] for i in range(30)]
        rows[11] = rows[11][:38]
        path = self.write(os.path.join(self.work, "short", "MAIN.MAP"),
                          b"h\r\n40 30\r\ns\r\n" + b"\r\n".join(rows + [b"0" * 40] * 30)
                          + b"\r\n" + b"0\r\n" * 10)
        caption = ["MAIN.MAP: Hex terrain map error!, return code 255",
                   "line 15: row 12 of 30 of the hex terrain map",
                   "length 41 expected (W = 40 and the line end), 39 found",
                   "hint: the row holds 38 characters, 2 fewer than W = 40",
                   "18 rows after it, in the dashed frame: read on past the failure"]
        seen = ("const caption = [...document.getElementById('picture-caption').children];"
                "const frame = document.getElementById('picture').getBoundingClientRect();"
                "const rect = (id) => document.querySelector('#picture ' + id)"
                "  .getBoundingClientRect();"
                "const legend = rect('#legend'), grid = rect('#hexes');"
                "return {caption: caption.map((p) => p.textContent),"
                "  inside: caption.every((p) => p.scrollWidth <= p.clientWidth + 1"
                "    && p.getBoundingClientRect().right <= window.innerWidth),"
                "  inPicture: document.querySelectorAll('#picture #caption').length,"
                "  legend: legend.top >= grid.bottom ? 'below' : legend.left >= grid.right"
                "    ? 'beside' : 'over',"
                "  legendSeen: legend.left >= frame.left - 1 && legend.right <= frame.right + 1,"
                "  letters: getComputedStyle(document.querySelector('#picture #letters')).display !== 'none',"
                "  zoom: document.getElementById('zoom-level').textContent};")
        for device, width in (("phone", 390), ("desktop", WIDTHS["desktop"])):
            with self.subTest(device=device):
                self.open(width)
                self.pick("pick-file", path, "map")
                shown = self.driver.execute_script(seen)
                self.assertEqual(shown["caption"], caption)
                self.assertEqual((shown["inside"], shown["inPicture"], shown["legend"]),
                                 (True, 0, "below"))
                if ENGINE != "webkit":
                    self.screenshot("short-row-%s-file.png" % device, width)
                # At 50 % on the phone the letters are 4.5 px: left out;
                # at 75 %, 6.75 px; at 100 %, 9 px, and shown.
                if device == "phone":
                    self.assertEqual((shown["zoom"], shown["letters"]), ("50%", False))
                    for button, zoom, letters in (("zoom-in", "75%", False),
                                                  ("zoom-in", "100%", True),
                                                  ("zoom-out", "75%", False)):
                        self.driver.find_element(By.ID, button).click()
                        self.assertEqual((self.zoom_level(), self.driver.execute_script(
                            seen)["letters"]), (zoom, letters))
                else:
                    self.assertTrue(shown["letters"] and shown["legendSeen"], shown)
        self.open(WIDTHS["desktop"])
        self.pick("pick-file", self.write(os.path.join(self.work, "small", "MAIN.MAP"),
                                          example(b"12")), "map")
        shown = self.driver.execute_script(seen)
        self.assertEqual((shown["legend"], shown["legendSeen"], shown["letters"]),
                         ("beside", True, True))

    def test_further_failures(self):
        """Three rows with a trailing blank, the first on line 4: the two
        after it listed as failures 2 and 3, each with a way to it in the
        picture, and "Go to the next failing row" going round 2, 3, 1, each
        brought into the picture's frame. Where the companion does not tell
        further failures, a copy of the page takes them from a fixture shaped
        as they are told: an entry of `more_failures` as the first failure
        with its `number`, and a group #failure-N.further-failure outlining
        the row in the picture."""
        rows = [b"wfo"] * 60
        for row in (0, 39, 54):
            rows[row] = b"wfo "
        path = self.write(os.path.join(self.work, "blanks", "MAIN.MAP"),
                          b"h\r\n3 60\r\ns\r\n" + b"\r\n".join(rows + [b"000"] * 60)
                          + b"\r\n" + b"0\r\n" * 10)
        folder = os.path.join(self.work, "page-further")
        if not os.path.exists(folder):
            shutil.copytree(PAGE, folder)
            with open(os.path.join(folder, "page.js"), encoding="utf-8") as f:
                page = f.read()
            asked = "const run = await Promise.race([made, finished]);"
            self.assertIn(asked, page)
            page = FURTHER_FIXTURE + page.replace(asked, asked.replace(
                "await Promise.race([made, finished])",
                "furtherFixture(await Promise.race([made, finished]), [[43, 39], [58, 54]])"))
            with open(os.path.join(folder, "page.js"), "w", encoding="utf-8") as f:
                f.write(page)
        in_frame = ("const box = document.getElementById('picture').getBoundingClientRect();"
                    "const r = document.querySelector('#picture ' + arguments[0])"
                    "  .getBoundingClientRect();"
                    "return r.top >= box.top - 1 && r.bottom <= box.bottom + 1"
                    "  && r.left >= box.left - 1 && r.right <= box.right + 1;")
        for device, width in (("phone", 390), ("desktop", WIDTHS["desktop"])):
            with self.subTest(device=device):
                self.open(width, "file://" + os.path.join(folder, "index.html"))
                self.pick("pick-file", path, "map")
                items = self.driver.find_elements(By.CSS_SELECTOR, "#further-failures li")
                self.assertEqual([item.get_attribute("value") for item in items], ["2", "3"])
                self.assertEqual([re.match(r"line (\d+)", item.text).group(1) for item in items],
                                 ["43", "58"])
                next_row = self.driver.find_element(By.ID, "go-to-next-failure")
                self.assertEqual(next_row.text, "Go to failing row 2 of 3")
                for shown, then in (("#failure-2", 3), ("#failure-3", 1),
                                    ("#failure > path", 2)):
                    next_row.click()
                    self.assertTrue(self.driver.execute_script(in_frame, shown), shown)
                    self.assertEqual(next_row.text, "Go to failing row %d of 3" % then)
                items[1].find_element(By.TAG_NAME, "button").click()
                self.assertTrue(self.driver.execute_script(in_frame, "#failure-3"))
                if ENGINE != "webkit":
                    self.screenshot("further-failures-%s-file.png" % device, width)
                self.assertEqual(self.errors(), [])

    def zoom_level(self):
        return self.driver.find_element(By.ID, "zoom-level").text


class NativeWords(Browser):
    maxDiff = None
    """What the page says of a map, sentence by sentence, against the
    native companion's text report on the same file; and the map the
    page's tool module reads, against the native tool's choice."""

    @classmethod
    def setUpClass(cls):
        if not NATIVE:
            raise unittest.SkipTest("needs --native")
        super().setUpClass()

    def native(self, folder, program, *arguments):
        return subprocess.run([os.path.join(NATIVE, program), *arguments], cwd=folder,
                              stdin=subprocess.DEVNULL, capture_output=True)

    def page_words(self):
        return self.driver.execute_script(
            "const texts = (selector) => [...document.querySelectorAll(selector)]"
            "  .map((e) => e.textContent);"
            "const rows = [...document.querySelectorAll('#blocks tr')].slice(1)"
            "  .map((row) => [...row.cells].slice(0, 2).map((c) => c.textContent));"
            "const items = {}; for (const dt of document.querySelectorAll('#failure dt'))"
            "  items[dt.textContent] = dt.nextElementSibling.textContent;"
            "return {verdict: document.querySelector('#verdict strong').textContent, rows, items,"
            "  notes: texts('#failure li'), warnings: texts('#warnings li')};")

    @staticmethod
    def text_words(text):
        lines = text.rstrip("\n").split("\n")
        words = {"verdict": lines[0], "rows": [], "items": {}, "notes": [], "warnings": []}
        labels = {"where": "Where", "length": "Length"}
        for line in lines[1:]:
            item = re.match(r"^  (where|length|hint|warning) +(.*)$", line)
            # A block's lines, which a block without rows leaves blank; not
            # the terrain's characters, nor the sum.
            block = re.match(r"^  (lines? [\d-]+)? +([^' ].*?)(?: {2,}-?\d+)?(?:  \(.*\))?$",
                             line)
            if block and block.group(2).startswith("the sum"):
                block = None
            if item and item.group(1) in labels:
                words["items"][labels[item.group(1)]] = item.group(2)
            elif item:
                words["notes" if item.group(1) == "hint" else "warnings"].append(item.group(2))
            elif block:
                words["rows"].append([block.group(1) or "", block.group(2)])
        return words

    def test_the_page_says_what_the_text_report_says(self):
        for name, data in WORDED_MAPS.items():
            with self.subTest(map=name):
                path = os.path.join(self.work, "worded", name, "MAIN.MAP")
                os.makedirs(os.path.dirname(path))
                with open(path, "wb") as f:
                    f.write(data)
                self.open(WIDTHS["desktop"])
                self.pick("pick-file", path, "map")
                text = self.native(os.path.dirname(path), "telmcksum-explain",
                                   "MAIN.MAP").stdout.decode()
                page = self.page_words()
                words = self.text_words(text)
                # Only the two items the page shows of the failure; the
                # blocks read before it, which only the page shows.
                page["items"] = {key: page["items"][key] for key in words["items"]}
                if words["items"]:
                    page["rows"] = []
                self.assertEqual(page, words, text)

    def json_words(self):
        """What the page shows of the failure, the further failures and the
        warnings, as lists of its words."""
        return self.driver.execute_script(
            "const texts = (selector) => [...document.querySelectorAll(selector)]"
            "  .map((e) => e.textContent);"
            "const items = {}; for (const dt of document.querySelectorAll('#failure dt'))"
            "  items[dt.textContent] = dt.nextElementSibling.childNodes[0].textContent;"
            "const intro = document.querySelector('#further-heading + p');"
            "const blocks = [...document.querySelectorAll('#blocks tr')].slice(1)"
            "  .map((row) => [...row.cells].slice(0, 2).map((c) => c.textContent));"
            "return {verdict: document.querySelector('#verdict strong').textContent, items,"
            "  blocks, hints: texts('#failure > ul.notes li'), warnings: texts('#warnings li'),"
            "  further_words: intro && intro.textContent,"
            "  further: [...document.querySelectorAll('#further-failures li')].map((item) =>"
            "    [item.childNodes[0].textContent, (item.querySelector('.aside') || {}).textContent"
            "     || null])};")

    @staticmethod
    def words_of(report, name):
        """The same lists made of the companion's JSON report."""
        failure = report["failure"]
        items = {}
        if report["found"] and failure:
            items["Where"] = "line %d, offset %d: %s" % (failure["line"], failure["offset"],
                                                         failure["where"])
            if failure["lengths"] is not None:
                items["Length"] = failure["lengths"]
            if failure["shown"] is not None:
                items["Line read"] = '"%s"' % failure["shown"]
        further = []
        for entry in report["more_failures"] if report["found"] and failure else []:
            lengths = "; length " + entry["lengths"] if entry["lengths"] else ""
            why = ("from line %d: %s" % (entry["shift"]["line"], entry["shift"]["text"])
                   if entry["shift"] else (entry["hints"][:1] or [{"text": None}])[0]["text"])
            further.append(["line %d, %s: %s%s" % (entry["line"], entry["message"],
                                                  entry["where"], lengths), why])
        blocks = [[block["lines"], block["title"] + (" (%s)" % block["wraps_words"]
                                                    if block["wraps_words"] else "")]
                  for block in report["blocks"]]
        return {"verdict": name + ": " + report["verdict"], "items": items, "blocks": blocks,
                "hints": [hint["text"] for hint in failure["hints"]] if failure else [],
                "warnings": [warning["text"] for warning in report["warnings"]],
                "further_words": report["more_failures_words"] if further else None,
                "further": further}

    def test_the_page_says_the_json_words(self):
        """On a map of each kind of hint and warning (tests/explain's
        worded_maps), the page shows the native companion's JSON words:
        where, the lengths and each hint, the reading on and each further
        failure with its message and first hint, the warnings, each block's
        lines and words (and that the sum wraps in it); a misnamed
        map picked alone, the hint to rename it. (A folder named MAIN.MAP
        needs a folder picked: test_names_the_tool_does_not_take.)"""
        import worded_maps
        for name, files, kinds in worded_maps.worded_maps(
                os.path.join(NATIVE, "telmcksum-explain")):
            picked = [file_name for file_name, data in files.items()
                      if data is not None and "/" not in file_name]
            if len(picked) != 1:
                continue
            with self.subTest(map=name, kinds=kinds):
                folder = os.path.join(self.work, "json-words", name)
                for file_name, data in files.items():
                    if data is None:
                        os.makedirs(os.path.join(folder, file_name))
                    else:
                        self.write(os.path.join(folder, file_name), data)
                report, = json.loads(self.native(folder, "telmcksum-explain", "--json").stdout)
                self.open(WIDTHS["desktop"])
                self.pick("pick-file", os.path.join(folder, picked[0]), "map")
                self.assertEqual(self.json_words(), self.words_of(report, picked[0]))

    def test_the_tools_map_is_the_native_tools_choice(self):
        tree = os.path.join(self.work, "lookup")
        for folder, files in LOOKUP_FOLDERS.items():
            for name, data in files.items():
                path = os.path.join(tree, folder, name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "wb") as f:
                    f.write(data)
        for folder in LOOKUP_FOLDERS:
            with self.subTest(folder=folder):
                tool = self.native(os.path.join(tree, folder), "telmcksum")
                checksum = re.search(rb"Checksum: +(-?\d+)", tool.stdout)
                expected = "Return code %d; %s." % (tool.returncode, "checksum %s" % int(
                    checksum.group(1)) if checksum else "no checksum")
                # Dropped together as loose files, in every engine.
                loose = [os.path.join(tree, folder, name) for name in sorted(
                    os.listdir(os.path.join(tree, folder)))
                         if os.path.isfile(os.path.join(tree, folder, name))]
                if len(loose) > 1:
                    self.open(WIDTHS["desktop"])
                    self.drop(loose[0], "map", *loose[1:])
                    output = Checks.tool_output(self)
                    self.assertEqual((output["result"], output["disagrees"]), (expected, False))
        if ENGINE != "chromium":
            return  # FOLDER_PICK
        # Picked as a folder: each folder's Details.
        self.open(WIDTHS["desktop"])
        self.pick("pick-folder", tree, "folders")
        rows = self.driver.find_elements(By.CSS_SELECTOR, "#folder-rows tr")
        for index, row in enumerate(rows):
            folder = row.find_element(By.TAG_NAME, "td").text.split("/", 1)[1]
            with self.subTest(picked=folder):
                if folder not in LOOKUP_FOLDERS:
                    continue
                tool = self.native(os.path.join(tree, folder), "telmcksum")
                if tool.returncode == 255 and b"find" in tool.stderr:
                    continue
                self.driver.find_element(
                    By.CSS_SELECTOR, "#folder-rows tr:nth-child(%d) button" % (index + 1)).click()
                WebDriverWait(self.driver, 30).until(
                    lambda d: d.find_element(By.ID, "verdict").text.startswith("lookup/" + folder))
                checksum = re.search(rb"Checksum: +(-?\d+)", tool.stdout)
                expected = "Return code %d; %s." % (tool.returncode, "checksum %s" % int(
                    checksum.group(1)) if checksum else "no checksum")
                output = Checks.tool_output(self)
                self.assertEqual((output["result"], output["disagrees"]), (expected, False))

FAILING_WORKER = r"""
const post = self.postMessage.bind(self);
let dead = false;
self.postMessage = (...message) => { if (!dead) post(...message); };
const runWasiAsMade = module.exports.runWasi;
module.exports.runWasi = (wasm, args, files, options) => {
  if ([...files].some(([, data]) => data[0] === 0x21)) {
    dead = true;
    setTimeout(() => { throw new Error('the worker was made to fail'); });
  }
  return runWasiAsMade(wasm, args, files, options);
};
"""


class LargeMap(Browser):
    """A map of 1 GB that the tool reads to its end: W = 254, every hex
    terrain character a 'w'. From disk only, at a desktop's width: the
    worker's speed does not depend on the origin. The page's longest task
    while it is checked is printed: handing the map to the worker must not
    copy it on the page's thread."""
    width = 254
    height = 1_000_000_000 // (2 * (254 + 2))

    @classmethod
    def setUpClass(cls):
        if ENGINE != "chromium":
            raise unittest.SkipTest("the longest task is Chromium's to tell (PerformanceObserver "
                                    "'longtask'); bench/web_bench.py times the others")
        super().setUpClass()
        cls.map = os.path.join(cls.work, "large", "MAIN.MAP")
        os.mkdir(os.path.dirname(cls.map))
        # Written a few thousand rows at a time: the browser holds the map
        # twice already, and the test need not hold it at all.
        with open(cls.map, "wb") as f:
            f.write(b"Large map\r\n%d %d\r\nNotes\r\n" % (cls.width, cls.height))
            for character in (b"w", b"0"):
                rows = (character * cls.width + b"\r\n") * 4096
                for first in range(0, cls.height, 4096):
                    f.write(rows[:(cls.width + 2) * min(4096, cls.height - first)])
            f.write(b"0\r\n" * 10)

    def test_page_answers_while_the_worker_reads(self):
        checksum = (self.width + self.height + 2 * self.width * self.height) & 0xffffffff
        checksum -= (checksum >> 31) << 32
        verdict = "MAIN.MAP: passes, checksum %d, return code %d" % (checksum, checksum % 256)
        self.open(WIDTHS["desktop"])
        has_progress = bool(self.driver.find_elements(By.ID, "progress"))
        progress_state = ("const p = document.getElementById('progress');"
                          "return p ? [!p.hidden && p.offsetParent !== null, p.value] : null;")
        if has_progress:
            self.assertEqual(self.driver.execute_script(progress_state)[0], False,
                             "the progress bar shows before anything is checked")
        # A click on the drop zone's words, clear of its pickers, must reach
        # the page's own thread.
        self.driver.execute_script(
            "window.clicks = 0;"
            "document.getElementById('drop-zone').addEventListener('click', () => ++clicks);")
        zone = self.driver.find_element(By.CSS_SELECTOR, "#drop-zone p:first-child")
        # The page's longest task, as a figure: drawing the verdict counts too.
        self.driver.execute_script(
            "window.longest = 0; new PerformanceObserver((list) => { for (const task of "
            "list.getEntries()) longest = Math.max(longest, task.duration); })"
            ".observe({type: 'longtask'});")
        start = time.monotonic()
        self.driver.find_element(By.ID, "pick-file").send_keys(self.map)
        samples = []
        shot = False
        verdict_at = None
        while not shows(self.driver, "map"):
            if verdict_at is None and self.driver.find_element(By.ID, "map").is_displayed():
                verdict_at = time.monotonic() - start
                self.driver.save_screenshot(os.path.join(SHOTS, "large-verdict-desktop.png"))
            self.assertLess(time.monotonic() - start, 240, "no report after 4 minutes")
            before = time.monotonic()
            self.driver.execute_script("return 1")
            scripted = time.monotonic()
            zone.click()
            clicked = time.monotonic()
            samples.append({"at": before - start, "script": scripted - before,
                            "click": clicked - scripted,
                            "progress": self.driver.execute_script(progress_state)})
            if not shot and (not has_progress or samples[-1]["progress"][0]):
                self.driver.save_screenshot(os.path.join(SHOTS, "large-reading-desktop.png"))
                shot = True
            time.sleep(0.1)
        took = time.monotonic() - start
        reading = samples
        shown = [bool(sample["progress"] and sample["progress"][0]) for sample in samples]
        slowest = {kind: max([sample[kind] for sample in reading] or [0])
                   for kind in ("script", "click")}
        print("\nthe 1 GB map: the tool's verdict after %.1f s, the report after %.1f s, %d "
              "samples while the worker read, the slowest script %.3f s, the slowest click "
              "%.3f s; the page's longest task %.3f s"
              % (verdict_at or took, took, len(reading), slowest["script"], slowest["click"],
                 self.driver.execute_script("return longest") / 1000), file=sys.stderr)
        self.assertEqual(self.driver.find_element(By.ID, "verdict").text, verdict)
        # A picture this large (1,000,000 hexagons) is drawn when asked for,
        # so that nothing held the page, not even showing the verdict.
        self.assertLess(self.driver.execute_script("return longest"), 1000)
        self.driver.execute_script("document.getElementById('picture').scrollIntoView()")
        self.driver.save_screenshot(os.path.join(SHOTS, "large-checked-desktop.png"))
        self.driver.find_element(By.ID, "draw-picture").click()
        self.assertEqual(self.point_at(7 + 14 * 100, 12 * 3000 + 8)[:3], [
            ("Hexagon", "line %d, column 101" % (4 + 3000)), ("Terrain", "'w', weight 2"),
            ("Elevation", "'0' (line %d)" % (4 + self.height + 3000))])
        self.driver.save_screenshot(os.path.join(SHOTS, "large-drawn-desktop.png"))
        # Too few samples would prove nothing of the page while it waits.
        self.assertGreaterEqual(len(reading), 3)
        self.assertEqual(self.driver.execute_script("return window.clicks"), len(samples))
        for sample in reading:
            for kind in ("script", "click"):
                self.assertLess(sample[kind], 1.0, "a %s waited %.2f s, %.1f s into the run" % (
                    kind, sample[kind], sample["at"]))
        self.assertOnlyLocal()
        if not has_progress:
            self.skipTest("the page has no #progress: its bar is not checked")
        shown_values = [sample["progress"][1] for sample, seen in zip(samples, shown) if seen]
        self.assertTrue(shown_values, "the progress bar never showed")
        self.assertTrue(any(later > earlier for earlier, later
                            in zip(shown_values, shown_values[1:])),
                        "the progress bar never rose: %s" % shown_values)
        self.assertEqual(self.driver.execute_script(progress_state)[0], False,
                         "the progress bar still shows after the verdict")


def main():
    global PAGE, SHOTS, NATIVE, ENGINE
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument("page")
    parser.add_argument("--engine", choices=ENGINES, default="chromium")
    parser.add_argument("--shots")
    parser.add_argument("--native")
    arguments, rest = parser.parse_known_args()
    PAGE = arguments.page
    ENGINE = arguments.engine
    NATIVE = arguments.native and os.path.abspath(arguments.native)
    SHOTS = os.path.join(os.path.abspath(arguments.shots or os.path.join(
        PAGE, "..", "..", "tests", "web", "shots")), ENGINE)
    missing = engine_found()
    if missing:
        if os.environ.get("TELMCKSUM_REQUIRE_BROWSERS") == "1":
            print("%s is not installed, and the page test in %s is required" % (missing, ENGINE))
            sys.exit(1)
        print("%s is not installed: the page test in %s skipped" % (missing, ENGINE))
        sys.exit(SKIPPED)
    # WebKitGTK draws on a display even for a driver: a virtual one.
    if ENGINE == "webkit" and not os.environ.get("DISPLAY"):
        os.execvp("xvfb-run", ["xvfb-run", "-a", sys.executable] + sys.argv)
    result = unittest.main(argv=[sys.argv[0]] + rest, exit=False).result
    print("Screenshots: %s" % SHOTS)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
