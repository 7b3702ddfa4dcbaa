#!/usr/bin/env python3
"""The page in headless Chromium, opened from disk: the verdicts it shows
for a passing and a failing map and for a folder of map folders, the JSON
it downloads, the picture, the tool's own output in both orders, and no
request beyond file:, blob: and data:, at a phone's width and a desktop's.
Screenshots go to /tmp/web-shots/.

Usage: test_page.py PAGE-FOLDER (the packed page, with modules.js)
"""
import json
import os
import sys
import tempfile
import time
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..")
PAGE = None
SHOTS = "/tmp/web-shots"
WIDTHS = {"phone": 375, "desktop": 1280}
BANNER = ["Corvanth Telm Series MAIN.MAP Checksum Generator v1.1",
          "Copyright (c) the telmcksum authors.",
          "Free to use, copy and change; no warranty.", ""]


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


class Page(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp()
        cls.downloads = os.path.join(cls.work, "downloads")
        os.mkdir(cls.downloads)
        os.makedirs(SHOTS, exist_ok=True)
        cls.maps = {}
        for name, data in {"pass": example(), "fail": example(b"12")}.items():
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
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for argument in ["--headless=new", "--no-sandbox", "--disable-gpu",
                         "--disable-dev-shm-usage"]:
            options.add_argument(argument)
        options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
        options.add_experimental_option("prefs", {"download.default_directory": cls.downloads})
        cls.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"),
                                      options=options)
        cls.driver.execute_cdp_cmd("Page.setDownloadBehavior",
                                   {"behavior": "allow", "downloadPath": cls.downloads})

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()

    def open(self, width):
        self.driver.set_window_size(width, 900)
        self.driver.get("file://" + os.path.join(os.path.abspath(PAGE), "index.html"))
        self.driver.get_log("performance")

    def pick(self, input_id, path, section):
        self.driver.find_element(By.ID, input_id).send_keys(path)
        WebDriverWait(self.driver, 30).until(
            lambda d: d.find_element(By.ID, section).is_displayed())

    def requests(self):
        """The URLs that the page asked for since it was opened."""
        urls = []
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent":
                urls.append(message["params"]["request"]["url"])
        return urls

    def assertOnlyLocal(self):
        for url in self.requests():
            self.assertRegex(url, r"^(file|blob|data):")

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
                    self.assertIn(verdict, self.driver.find_element(By.ID, "status").text)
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
                    self.screenshot("%s-%s.png" % (name, device), width)
                    self.assertTrue(self.driver.execute_script(
                        "return document.documentElement.scrollWidth <= window.innerWidth"),
                        "the page is wider than the window")
                    self.assertOnlyLocal()

    def screenshot(self, name, width):
        """The whole page, not only what the window shows."""
        height = self.driver.execute_script("return document.documentElement.scrollHeight")
        self.driver.set_window_size(width, height + 150)
        self.driver.save_screenshot(os.path.join(SHOTS, name))
        self.driver.set_window_size(width, 900)

    def downloaded(self, button, name, parse=True):
        path = os.path.join(self.downloads, name)
        if os.path.exists(path):
            os.remove(path)
        self.driver.find_element(By.ID, button).click()
        for _ in range(100):
            if os.path.exists(path) and os.path.getsize(path) > 0:
                with open(path, encoding="utf-8") as f:
                    text = f.read()
                return json.loads(text) if parse else text
            time.sleep(0.1)
        self.fail("%s was not downloaded" % name)

    def test_folder_of_map_folders(self):
        self.open(WIDTHS["desktop"])
        self.pick("pick-folder", self.tree, "folders")
        rows = [[cell.text for cell in row.find_elements(By.TAG_NAME, "td")][:4]
                for row in self.driver.find_elements(By.CSS_SELECTOR, "#folder-rows tr")]
        self.assertEqual(rows, [
            ["maps/coast", "MAIN.MAP", "passes, checksum 364", "108"],
            ["maps/river", "MAIN.MAP", "Elevation map error!", "255"],
            ["maps/shore", "Main.map", "passes, checksum 364", "108"],
        ])
        self.driver.find_element(By.CSS_SELECTOR, "#folder-rows tr:nth-child(2) button").click()
        WebDriverWait(self.driver, 30).until(
            lambda d: d.find_element(By.ID, "map").is_displayed())
        self.assertEqual(self.driver.find_element(By.ID, "verdict").text,
                         "maps/river: Elevation map error!, return code 255")
        self.assertEqual(self.tool_output()["result"], "Return code 255; no checksum.")
        self.screenshot("folders-desktop.png", WIDTHS["desktop"])
        # The tool reads Main.map, not the broken mAIN.MAP beside it.
        self.driver.find_element(By.CSS_SELECTOR, "#folder-rows tr:nth-child(3) button").click()
        WebDriverWait(self.driver, 30).until(
            lambda d: d.find_element(By.ID, "verdict").text.startswith("maps/shore"))
        output = self.tool_output()
        self.assertEqual((output["result"], output["disagrees"]),
                         ("Return code 108; checksum 364.", False))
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
        errors = [entry for entry in self.driver.get_log("browser") if entry["level"] == "SEVERE"]
        self.assertEqual(errors, [])


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    PAGE = sys.argv.pop(1)
    unittest.main()
