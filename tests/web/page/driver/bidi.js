'use strict';
// Firefox for the page test, over WebDriver BiDi through puppeteer-core:
// one browser, one page, driven by JSON lines on standard input, each
// answered by one line {value} or {error} on standard output. The test's
// Python side (BidiDriver in test_page.py) gives these commands the shape
// of Selenium's. Elements are named by a CSS selector and an index.
// Usage: node bidi.js FIREFOX
const readline = require('readline');
const puppeteer = require('puppeteer-core');

const KEYS = { '\ue012': 'ArrowLeft', '\ue013': 'ArrowUp', '\ue014': 'ArrowRight',
  '\ue015': 'ArrowDown', '\ue00c': 'Escape', '\t': 'Tab', '\ue007': 'Enter' };

async function main() {
  const browser = await puppeteer.launch({ browser: 'firefox', protocol: 'webDriverBiDi',
    executablePath: process.argv[2], headless: true });
  const page = await browser.newPage();
  const errors = [];
  const requests = [];
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('request', (request) => requests.push(request.url()));
  const element = async ({ selector, index }) => {
    const found = await page.$$(selector);
    if (index >= found.length) throw new Error(`no element ${selector} [${index}]`);
    return found[index];
  };
  const commands = {
    version: () => browser.version(),
    // Run in every document before its own scripts (the benchmark's probe).
    preload: async ({ source }) => {
      await page.evaluateOnNewDocument(source);
      return null;
    },
    get: async ({ url }) => {
      await page.goto(url, { waitUntil: 'load' });
      return null;
    },
    size: ({ width, height }) => page.setViewport({ width, height }),
    // A function body, as Selenium's execute_script takes, with its
    // arguments: JSON values, or elements as {selector, index}. Evaluated
    // by the driver, so the page's policy, which forbids eval, allows it.
    script: async ({ body, args }) => {
      const values = args.map((arg) => (arg && arg.selector
        ? `document.querySelectorAll(${JSON.stringify(arg.selector)})[${arg.index}]`
        : JSON.stringify(arg)));
      return page.evaluate(`(async function () {\n${body}\n}).apply(null, [${values.join(', ')}])`);
    },
    count: async ({ selector }) => (await page.$$(selector)).length,
    click: async (target) => {
      await (await element(target)).click();
      return null;
    },
    upload: async ({ paths, ...target }) => {
      await (await element(target)).uploadFile(...paths);
      return null;
    },
    keys: async ({ keys, ...target }) => {
      await (await element(target)).focus();
      for (const key of keys) {
        if (KEYS[key]) await page.keyboard.press(KEYS[key]);
        else await page.keyboard.type(key);
      }
      return null;
    },
    mouse: async ({ x, y }) => {
      await page.mouse.move(x, y);
      return null;
    },
    shot: async ({ path }) => {
      await page.screenshot({ path, fullPage: true });
      return null;
    },
    errors: () => errors.splice(0),
    requests: () => requests.splice(0),
    quit: async () => {
      await browser.close();
      process.exit(0);
    },
  };
  const lines = readline.createInterface({ input: process.stdin });
  const say = (answer) => process.stdout.write(`${JSON.stringify(answer)}\n`);
  say({ value: 'ready' });
  for await (const line of lines) {
    const { command, ...args } = JSON.parse(line);
    try {
      const value = await commands[command](args);
      say({ value: value === undefined ? null : value });
    } catch (error) {
      say({ error: String(error && error.stack || error) });
    }
  }
  await browser.close();
}

main().catch((error) => {
  process.stdout.write(`${JSON.stringify({ error: String(error && error.stack || error) })}\n`);
  process.exit(1);
});
