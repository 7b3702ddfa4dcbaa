#!/usr/bin/env python3
"""The language server in a real VS Code: code-server (VS Code in a browser,
pinned in tests/lsp/vscode) with the extension the build packs, driven in
headless Chromium through Selenium. It opens a folder whose map has a blank
at the end of row 1, finds the error in the Problems panel and under the
text, hovers a hexagon, takes the quick fix with Ctrl+., saves, and sees
the map pass, on disk as the tool reads it.

With "fixes", each map of editor_fixes.py instead, each in a folder of its
own: every preferred quick fix taken in turn (Auto Fix on the whole map),
the advice of the file on disk followed, and the map saved.

Usage: run_vscode.py COMPANION VSIX SHOTS-FOLDER [fixes]
Exits with 77 (skipped) where Selenium, Chromium, code-server (npm ci
--prefix tests/lsp/vscode, see .ci/run; or TELMCKSUM_CODE_SERVER names
one) or the extension is missing,
unless the environment sets TELMCKSUM_REQUIRE_EDITORS=1, as CI does. A
screenshot of each step goes in SHOTS-FOLDER, to be looked at after a run.
"""
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

import editor_fixes
import lsp_client

HERE = os.path.dirname(os.path.abspath(__file__))
COMPANION, VSIX, SHOTS = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3]
MODE = sys.argv[4] if len(sys.argv) > 4 else "tour"
# The pinned one, installed beside this script, or another by its path (as
# .ci/run gives it to the README test's copy of the sources, which holds no
# installed packages).
CODE_SERVER = (os.environ.get("TELMCKSUM_CODE_SERVER")
               or os.path.join(HERE, "vscode", "node_modules", ".bin", "code-server"))
CHROMIUM = os.environ.get("TELMCKSUM_CHROMIUM") or shutil.which("chromium") or "/usr/bin/chromium"
CHROMEDRIVER = shutil.which("chromedriver") or "/usr/bin/chromedriver"
EXAMPLE = os.path.join(HERE, "..", "..", "examples", "MAIN.MAP")
# The example map with a blank after row 1 (line 4), which fails; its quick
# fix gives the example map back.
with open(EXAMPLE, "rb") as f:
    GOOD = f.read()
FAILING = GOOD.replace(b"wfo\r\n", b"wfo \r\n", 1)
ERROR = "Hex terrain map error!"
FIX = "Remove the white space at the end of line 4"
HOVER = "'f': terrain, weight 3"
SETTINGS = {
    "telmcksum.serverPath": COMPANION,
    # Nothing that would stand in front of the map or reach a network.
    "workbench.startupEditor": "none",
    "security.workspace.trust.enabled": False,
    "telemetry.telemetryLevel": "off",
    "update.mode": "none",
    "extensions.autoCheckUpdates": False,
    "extensions.autoUpdate": False,
    "extensions.ignoreRecommendations": True,
    "workbench.tips.enabled": False,
    "editor.hover.delay": 100,
}
# Every line of the longest map in view at once, where the text is read.
FIXES_SETTINGS = dict(SETTINGS, **{
    "editor.fontSize": 10, "editor.lineHeight": 12, "editor.minimap.enabled": False,
    "editor.stickyScroll.enabled": False, "editor.renderControlCharacters": True,
    # A row for each diagnostic, with its code and line.
    "problems.defaultViewMode": "table",
})


def skip(reason):
    if os.environ.get("TELMCKSUM_REQUIRE_EDITORS") == "1":
        print("%s, and the editors are required" % reason)
        return 1
    print("skipped: %s" % reason)
    return 77


def missing():
    try:
        import selenium  # noqa: F401
    except ImportError:
        return "Selenium is not installed (apt-get install python3-selenium)"
    for path in (CHROMIUM, CHROMEDRIVER):
        if not os.path.exists(path):
            return "%s is missing (apt-get install chromium chromium-driver)" % path
    if not os.path.exists(CODE_SERVER):
        return "code-server is not installed (npm ci --prefix tests/lsp/vscode, as .ci/run does)"
    if not VSIX or not os.path.exists(VSIX):
        return "the extension was not built (npm is needed: TELMCKSUM_VSCODE)"
    return None


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for_port(port, process, timeout=60):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if process.poll() is not None:
            raise RuntimeError("code-server ended with %r" % process.returncode)
        try:
            socket.create_connection(("127.0.0.1", port), 1).close()
            return
        except OSError:
            time.sleep(0.2)
    raise TimeoutError("code-server does not listen on %d" % port)


class Steps:
    """Each step waits for what VS Code shows, keeps a screenshot of the
    window and says what it saw."""

    def __init__(self, driver):
        self.driver = driver
        self.number = 0

    def shot(self, name):
        self.number += 1
        self.driver.save_screenshot(os.path.join(SHOTS, "%02d_%s.png" % (self.number, name)))

    def until(self, what, found, timeout=60):
        deadline = time.monotonic() + timeout
        while True:
            try:
                value = found()
            except Exception:  # an element replaced while it was read
                value = None
            if value:
                return value
            if time.monotonic() > deadline:
                self.shot("failed")
                raise TimeoutError("VS Code does not show %s" % what)
            time.sleep(0.2)

    def texts(self, selector):
        from selenium.webdriver.common.by import By
        return [e.text for e in self.driver.find_elements(By.CSS_SELECTOR, selector)
                if e.is_displayed()]

    def keys(self, *chords):
        """Each chord a string of keys, with Control held where it starts
        with "^", Shift with "+" and Alt with "!" (as "^+m" or "+!.")."""
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys
        modifiers = {"^": Keys.CONTROL, "+": Keys.SHIFT, "!": Keys.ALT}
        for chord in chords:
            held = []
            while len(chord) > 1 and chord[0] in modifiers:
                held.append(modifiers[chord[0]])
                chord = chord[1:]
            actions = ActionChains(self.driver)
            for key in held:
                actions.key_down(key)
            actions.send_keys(chord)
            for key in reversed(held):
                actions.key_up(key)
            actions.perform()
            time.sleep(0.3)

    def go_to(self, line, column):
        from selenium.webdriver.common.keys import Keys
        self.keys("^g")
        self.until("the Go to Line box", lambda: self.texts(".quick-input-widget"))
        self.keys("%d:%d" % (line, column), Keys.ENTER)


def browser(height=900):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    profile = tempfile.mkdtemp(prefix="chromium-", dir=os.environ["TMPDIR"])
    # Without its own network traffic; without the sandbox only as root,
    # where Chromium will not start with it.
    arguments = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--user-data-dir=" + profile, "--window-size=1400,%d" % height]
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        arguments.append("--no-sandbox")
    for argument in arguments:
        options.add_argument(argument)
    return webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)


def open_map(steps, name):
    """The map `name` (a path in the folder) through Quick Open; the
    language in the status bar."""
    from selenium.webdriver.common.keys import Keys
    steps.keys("^p")
    steps.until("Quick Open", lambda: steps.texts(".quick-input-widget"))
    steps.keys(name)
    steps.until("%s in Quick Open" % name,
                lambda: any(name.split("/")[-1] in t
                            for t in steps.texts(".quick-input-list-entry")))
    steps.keys(Keys.ENTER)
    steps.until("the map", lambda: steps.texts(".editor-instance .view-lines"))
    return steps.until("the map's language in the status bar",
                       lambda: [t for t in steps.texts(".statusbar-item") if "telmcksum" in t])


def tour(url, folder, log):
    from selenium.webdriver.common.keys import Keys

    map_path = os.path.join(folder, "MAIN.MAP")
    driver = browser()
    failures = []
    try:
        steps = Steps(driver)
        driver.get(url)
        steps.until("the workbench", lambda: steps.texts(".monaco-workbench .explorer-folders-view"))
        language = open_map(steps, "MAIN.MAP")
        log.append("language: %s" % language[0])
        # Under the text: a squiggle; in the Problems panel: the error.
        steps.until("the error under the text",
                    lambda: driver.find_elements("css selector", ".squiggly-error"))
        steps.keys("^+m")
        problems = steps.until("the error in the Problems panel",
                               lambda: [t for t in steps.texts(".markers-panel .monaco-list-row")
                                        if ERROR in t])
        log.append("problem: %s" % problems[0].replace("\n", " / "))
        steps.shot("error")
        # Hover on the f of row 1 (line 4, column 2), shown from the keyboard.
        steps.go_to(4, 2)
        steps.keys("^k", "^i")
        hover = steps.until("the hover", lambda: [t for t in steps.texts(".monaco-hover")
                                                  if HOVER in t])
        log.append("hover: %s" % hover[0].replace("\n", " / "))
        steps.shot("hover")
        steps.keys(Keys.ESCAPE)
        # The quick fix on the blank, from Ctrl+.: the first, focused.
        steps.go_to(4, 4)
        steps.keys("^.")
        offered = steps.until("the quick fix", lambda: [t for t in steps.texts(
            ".action-widget .monaco-list-row.focused") if FIX in t])
        log.append("quick fix: %s" % offered[0])
        steps.shot("quick_fix")
        steps.keys(Keys.ENTER)
        steps.keys("^s")
        steps.until("no error left, in the Problems panel and under the text",
                    lambda: not driver.find_elements("css selector", ".squiggly-error")
                    and not [t for t in steps.texts(".markers-panel .monaco-list-row")
                             if ERROR in t]
                    and not steps.texts(".tabs-container .tab.dirty"))
        # The lens above the first line: the verdict of the mended map.
        lens = steps.until("the lens of a map that passes",
                           lambda: [t for t in steps.texts(".codelens-decoration")
                                    if "checksum 364" in t])
        log.append("lens: %s" % lens[0])
        # Saved: the file is the example map, and passes.
        deadline = time.monotonic() + 30
        while True:
            with open(map_path, "rb") as f:
                saved = f.read()
            if saved == GOOD or time.monotonic() > deadline:
                break
            time.sleep(0.2)
        steps.shot("saved")
        if saved != GOOD:
            failures.append("the saved map is not the example map: %r" % saved[:120])
        verdict = subprocess.run([COMPANION, os.path.dirname(map_path)], capture_output=True)
        log.append("saved: %s" % verdict.stdout.decode().splitlines()[0].split(": ", 1)[-1])
        if b"passes, checksum 364" not in verdict.stdout:
            failures.append("the saved map does not pass: %r" % verdict.stdout)
    finally:
        driver.quit()
    return failures


# The text of the editor's lines, from the top, as shown: a blank as a
# no-break space, a control character as its symbol. Null unless every
# line is in view, from line 1 on, and room for one below the last.
VIEW_LINES = """
const view = document.querySelector('.editor-instance .view-lines');
const lines = [...view.querySelectorAll('.view-line')]
    .map(line => [parseFloat(line.style.top), line.textContent])
    .sort((one, two) => one[0] - two[0]);
const height = view.closest('.monaco-scrollable-element').clientHeight;
const numbers = [...document.querySelectorAll('.editor-instance .line-numbers')]
    .map(number => Number(number.textContent));
const whole = lines.length > 0 && numbers.length === lines.length && Math.min(...numbers) === 1 &&
    Math.max(...numbers) === lines.length && lines[lines.length - 1][0] + 24 < height;
return whole ? lines.map(line => line[1]) : null;
"""
# Each row of the Problems table: its position, code and message.
PROBLEMS = """
return [...document.querySelectorAll('.markers-panel .monaco-list-row')].map(row => {
    const at = row.querySelector('.file-position'), code = row.querySelector('span.code-label');
    const message = row.querySelector('.message');
    return [at ? at.textContent : '', code && code.textContent ? code.textContent : null,
            message ? message.getAttribute('title') : ''];
});
"""


def preferred_fix(text):
    """The title of the first preferred quick fix that the server offers
    for `text`, where VS Code applies it without naming it."""
    server = lsp_client.Server(COMPANION)
    server.initialize()
    server.open(editor_fixes.URI, text)
    answer = server.request("textDocument/codeAction", {
        "textDocument": {"uri": editor_fixes.URI},
        "range": {"start": {"line": 0, "character": 0}, "end": {"line": 10**6, "character": 0}},
        "context": {"diagnostics": []}})
    server.close()
    return next((a["title"] for a in answer.get("result") or [] if a.get("isPreferred")), None)


def fixes(url, folder, log):
    """Each map of editor_fixes.CASES, in the folder named by its number."""
    from selenium.webdriver.common.keys import Keys

    driver = browser(height=1400)
    steps = Steps(driver)
    driver.get(url)
    steps.until("the workbench", lambda: steps.texts(".monaco-workbench .explorer-folders-view"))
    steps.keys("^+m")

    def status(*items):
        return [t for t in steps.texts(".statusbar-item") if t in items]

    def shown_text():
        lines = driver.execute_script(VIEW_LINES)
        if lines is None:
            raise RuntimeError("the map's lines are not all in view")
        lines = [line.replace("\u00a0", " ").replace("\u241a", "\x1a") for line in lines]
        return ("\r\n" if status("CRLF") else "\n").join(lines)

    def problems():
        return driver.execute_script(PROBLEMS)

    def told():
        out = [[int(re.search(r"\d+", at).group()) - 1, code]
               for at, code, _ in problems() if at]
        return sorted(out, key=lambda d: (d[0], d[1] or ""))

    def save_with_encoding(name):
        """As the diagnostic says: the encoding in the status bar, Save with
        Encoding, `name`."""
        current = [e for e in driver.find_elements("css selector", ".statusbar-item")
                   if e.text == "UTF-8 with BOM"]
        current[0].click()
        steps.until("Save with Encoding", lambda: [t for t in steps.texts(
            ".quick-input-list-entry") if "Save with Encoding" in t])
        steps.keys("Save with Encoding", Keys.ENTER)
        steps.until("the encodings", lambda: [t for t in steps.texts(
            ".quick-input-list-entry .label-name") if t == name])
        steps.keys(name)
        entries = [e for e in driver.find_elements(
            "css selector", ".quick-input-list-entry .label-name") if e.text == name]
        steps.shot("encoding")
        entries[0].click()

    def settled(text):
        """The diagnostics shown once they are those of `text`, or after 5 s."""
        expected = editor_fixes.told_by_server(COMPANION, text)
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            shown = told()
            if [d for d in shown if d[1] != "file_on_disk"] == expected:
                break
            time.sleep(0.2)
        return told()

    def run(data):
        number = [case for _, case in editor_fixes.CASES].index(data) + 1
        map_path = os.path.join(folder, str(number), "MAIN.MAP")
        records = []
        try:
            open_map(steps, "%d/MAIN.MAP" % number)
            steps.until("the diagnostics", told)
            text = shown_text()
            settled(text)
            log.append("%d opened: %s, %s, %d lines: %s" % (
                number, " ".join(status("CRLF", "LF")),
                " ".join(status("UTF-8", "UTF-8 with BOM")),
                len(driver.execute_script(VIEW_LINES)), told()))
            steps.shot("%d_opened" % number)
            for _ in range(30):
                before = shown_text()
                steps.keys("^a", "+!.")
                steps.until("a fix, a list of them or none", lambda: shown_text() != before
                            or steps.texts(".action-widget .monaco-list-row")
                            or steps.texts(".monaco-editor-overlaymessage"), timeout=10)
                if steps.texts(".monaco-editor-overlaymessage"):
                    log.append("%d: %s" % (number, steps.texts(".monaco-editor-overlaymessage")))
                    break
                menu = steps.texts(".action-widget .monaco-list-row.focused")
                if menu:
                    title = menu[0]
                    steps.keys(Keys.ENTER)
                else:
                    title = preferred_fix(before)
                steps.until("the text after %r" % title, lambda: shown_text() != before,
                            timeout=10)
                text = shown_text()
                records.append({"fix": title, "text": text, "told": settled(text)})
                log.append("%d: %s" % (number, title))
                steps.shot("%d_fixed" % number)
            # As the diagnostics of the file on disk say, for what VS Code
            # hides.
            for _, code, message in problems():
                if code == "file_on_disk" and "Save with Encoding, UTF-8" in message:
                    log.append("%d: Save with Encoding, UTF-8" % number)
                    save_with_encoding("UTF-8")
                    steps.until("UTF-8", lambda: status("UTF-8"))
            steps.keys("^s")
            steps.until("the map saved", lambda: not steps.texts(".tabs-container .tab.dirty"))
            time.sleep(0.5)
            steps.shot("%d_saved" % number)
            steps.keys("^k", "^w")
            records.append({"passed": True})
        except Exception as e:
            records.append({"failed": "%s: %s" % (type(e).__name__, e)})
        with open(map_path, "rb") as f:
            saved = f.read()
        return "\n".join(json.dumps(r) for r in records), 0, "", saved

    try:
        return editor_fixes.fixes_in(COMPANION, run)
    finally:
        driver.quit()


def main():
    reason = missing()
    if reason:
        return skip(reason)
    os.makedirs(SHOTS, exist_ok=True)
    for name in os.listdir(SHOTS):
        os.remove(os.path.join(SHOTS, name))
    with tempfile.TemporaryDirectory() as root:
        folders = {name: os.path.join(root, name)
                   for name in ("home", "config", "data", "tmp", "extensions", "user", "maps")}
        for folder in folders.values():
            os.makedirs(folder)
        os.makedirs(os.path.join(folders["user"], "User"))
        with open(os.path.join(folders["user"], "User", "settings.json"), "w") as f:
            json.dump(FIXES_SETTINGS if MODE == "fixes" else SETTINGS, f)
        if MODE == "fixes":
            for number, (_, data) in enumerate(editor_fixes.CASES, 1):
                os.makedirs(os.path.join(folders["maps"], str(number)))
                with open(os.path.join(folders["maps"], str(number), "MAIN.MAP"), "wb") as f:
                    f.write(data)
        else:
            with open(os.path.join(folders["maps"], "MAIN.MAP"), "wb") as f:
                f.write(FAILING)
        # code-server writes into the home folder and the temporary one
        # unless told otherwise.
        environment = dict(os.environ, HOME=folders["home"], XDG_CONFIG_HOME=folders["config"],
                           XDG_DATA_HOME=folders["data"], TMPDIR=folders["tmp"])
        common = ["--extensions-dir", folders["extensions"], "--user-data-dir", folders["user"]]
        installed = subprocess.run([CODE_SERVER] + common + ["--install-extension", VSIX],
                                   env=environment, capture_output=True, timeout=120)
        if installed.returncode != 0:
            print("the extension does not install: %s" % installed.stdout.decode()[-600:])
            return 1
        port = free_port()
        started = time.monotonic()
        # In a session of its own: its extension host and the language
        # server outlive the browser, and are ended with it.
        server = subprocess.Popen(
            [CODE_SERVER, "--auth", "none", "--bind-addr", "127.0.0.1:%d" % port,
             "--disable-telemetry", "--disable-update-check", "--disable-workspace-trust",
             "--disable-getting-started-override"] + common + [folders["maps"]],
            env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT, start_new_session=True)
        log = []
        try:
            wait_for_port(port, server)
            os.environ.update(TMPDIR=folders["tmp"])
            failures = (fixes if MODE == "fixes" else tour)(
                "http://127.0.0.1:%d/?folder=%s" % (port, folders["maps"]), folders["maps"], log)
        except Exception as e:  # what VS Code did not show, with its log
            failures = ["%s: %s" % (type(e).__name__, e)]
        finally:
            os.killpg(server.pid, signal.SIGTERM)
            try:
                server.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(server.pid, signal.SIGKILL)
                server.wait()
            output = server.stdout.read().decode(errors="replace")
        for line in log:
            print(line)
        for failure in failures:
            print(failure)
        if failures:
            print(output[-3000:])
        print("%s in %.0f s; screenshots in %s"
              % ("failed" if failures else "passed", time.monotonic() - started, SHOTS))
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
