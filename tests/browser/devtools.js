// A headless Chromium driven over its DevTools pipe: the browser reads commands from its
// descriptor 3 and writes answers and events to its descriptor 4, each message JSON ended by
// a NUL byte. Nothing is fetched, no package beyond Node itself is needed.
'use strict';
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

// The Chromium to run: VELK_CHROMIUM, else chromium or chromium-browser on the PATH.
function findChromium() {
  const given = process.env.VELK_CHROMIUM;
  if (given && !given.endsWith('-NOTFOUND')) {
    return fs.existsSync(given) ? given : null;
  }
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) {
        return candidate;
      }
    }
  }
  return null;
}

class Browser {
  constructor(child) {
    this.child = child;
    this.nextId = 1;
    this.waiting = new Map(); // id -> {resolve, reject, method}
    this.listeners = [];
    let pending = Buffer.alloc(0);
    child.stdio[4].on('data', (chunk) => {
      pending = Buffer.concat([pending, chunk]);
      for (let end = pending.indexOf(0); end >= 0; end = pending.indexOf(0)) {
        this.receive(JSON.parse(pending.subarray(0, end).toString('utf8')));
        pending = pending.subarray(end + 1);
      }
    });
    this.exited = new Promise((resolve) => child.on('exit', resolve));
  }

  static launch(chromium, profile) {
    const child = spawn(
      chromium,
      [
        '--headless',
        '--no-sandbox', // the tests run as root
        '--disable-gpu',
        '--remote-debugging-pipe',
        '--user-data-dir=' + profile,
        '--no-first-run',
        '--no-default-browser-check',
        '--disable-extensions',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
        '--mute-audio',
        '--hide-scrollbars',
        '--font-render-hinting=none',
        'about:blank',
      ],
      { stdio: ['ignore', 'ignore', 'ignore', 'pipe', 'pipe'] }
    );
    return new Browser(child);
  }

  receive(message) {
    if (message.id !== undefined) {
      const call = this.waiting.get(message.id);
      this.waiting.delete(message.id);
      if (message.error) {
        call.reject(new Error(call.method + ': ' + message.error.message));
      } else {
        call.resolve(message.result);
      }
      return;
    }
    for (const listener of this.listeners) {
      listener(message);
    }
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) {
      message.sessionId = sessionId;
    }
    return new Promise((resolve, reject) => {
      this.waiting.set(id, { resolve, reject, method });
      this.child.stdio[3].write(JSON.stringify(message) + '\0');
    });
  }

  // A new tab, attached: its commands go through Tab.send.
  async newTab() {
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    const tab = new Tab(this, sessionId);
    await Promise.all([
      tab.send('Page.enable'),
      tab.send('Runtime.enable'),
      tab.send('Log.enable'),
      tab.send('Network.enable'),
    ]);
    return tab;
  }

  async close() {
    try {
      await Promise.race([this.send('Browser.close'), this.exited]);
    } catch {
      // the browser may be gone already
    }
    const ended = await Promise.race([
      this.exited.then(() => true),
      new Promise((resolve) => setTimeout(() => resolve(false), 5000)),
    ]);
    if (!ended) {
      this.child.kill('SIGKILL');
    }
  }
}

class Tab {
  constructor(browser, sessionId) {
    this.browser = browser;
    this.sessionId = sessionId;
    this.errors = []; // console errors and uncaught exceptions
    this.requests = []; // every URL the page asked for
    browser.listeners.push((message) => {
      if (message.sessionId !== sessionId) {
        return;
      }
      const p = message.params;
      if (message.method === 'Runtime.exceptionThrown') {
        this.errors.push('exception: ' + (p.exceptionDetails.exception?.description ||
          p.exceptionDetails.text));
      } else if (message.method === 'Runtime.consoleAPICalled' &&
                 ['error', 'assert', 'warning'].includes(p.type)) {
        this.errors.push('console.' + p.type + ': ' + p.args.map((a) => a.value ?? a.description)
          .join(' '));
      } else if (message.method === 'Log.entryAdded' && ['error', 'warning'].includes(p.entry.level)) {
        this.errors.push('log ' + p.entry.level + ': ' + p.entry.text);
      } else if (message.method === 'Network.requestWillBeSent') {
        this.requests.push(p.request.url);
      } else if (message.method === 'Page.loadEventFired' && this.loaded) {
        this.loaded();
      }
    });
  }

  send(method, params = {}) {
    return this.browser.send(method, params, this.sessionId);
  }

  async open(url) {
    this.errors = [];
    this.requests = [];
    const loaded = new Promise((resolve) => {
      this.loaded = resolve;
    });
    const started = Date.now();
    await this.send('Page.navigate', { url });
    await loaded;
    return Date.now() - started;
  }

  // The value of a JavaScript expression in the page (awaited when it is a promise).
  async value(expression) {
    const { result, exceptionDetails } = await this.send('Runtime.evaluate', {
      expression,
      returnByValue: true,
      awaitPromise: true,
    });
    if (exceptionDetails) {
      throw new Error('in the page: ' + (exceptionDetails.exception?.description ||
        exceptionDetails.text) + '\n  for: ' + expression.slice(0, 200));
    }
    return result.value;
  }

  // A key pressed and let go, as a keyboard sends it.
  async press(key) {
    const codes = { ArrowLeft: 37, ArrowRight: 39, Home: 36, End: 35, Tab: 9, Enter: 13 };
    const event = { key, code: key, windowsVirtualKeyCode: codes[key], nativeVirtualKeyCode: codes[key] };
    await this.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', ...event });
    await this.send('Input.dispatchKeyEvent', { type: 'keyUp', ...event });
  }

  // The centre of the element in the viewport, scrolled into view first.
  async centre(selector) {
    return this.value(`(() => {
      const e = document.querySelector(${JSON.stringify(selector)});
      e.scrollIntoView({ block: 'center', inline: 'center' });
      const r = e.getBoundingClientRect();
      return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
    })()`);
  }

  async click(selector) {
    const { x, y } = await this.centre(selector);
    for (const type of ['mouseMoved', 'mousePressed', 'mouseReleased']) {
      await this.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', clickCount: 1 });
    }
  }

  async hover(selector) {
    const { x, y } = await this.centre(selector);
    await this.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x, y });
  }

  // A PNG of the page from its top, down to the bottom of the element (the whole page
  // without one).
  async screenshot(file, untilSelector) {
    const { cssContentSize } = await this.send('Page.getLayoutMetrics');
    let height = cssContentSize.height;
    if (untilSelector) {
      height = await this.value(`(() => { const e = document.querySelector(
        ${JSON.stringify(untilSelector)}); window.scrollTo(0, 0);
        return e.getBoundingClientRect().bottom + window.scrollY + 12; })()`);
    }
    const { data } = await this.send('Page.captureScreenshot', {
      format: 'png',
      captureBeyondViewport: true,
      clip: { x: 0, y: 0, width: cssContentSize.width, height: Math.min(height, 6000), scale: 1 },
    });
    fs.writeFileSync(file, Buffer.from(data, 'base64'));
  }
}

// The checks of a test: check(name, holds, detail) counts each one and prints every one
// that fails.
const tally = { passed: 0, failed: 0 };
function check(name, holds, detail = '') {
  if (holds) {
    ++tally.passed;
  } else {
    ++tally.failed;
    console.log('not ok - ' + name + (detail ? '\n    ' + detail : ''));
  }
}

// Runs body(browser), a test on a browser of its own (Chromium at `chromium`, with a scratch
// profile that is removed afterwards), then ends the process: 0 when every check held, 1
// when one failed or body threw, the error counted as one more failure. The screenshots'
// folder is named at the end.
function runInBrowser(chromium, profilePrefix, screenshots, body) {
  const finish = (error) => {
    if (error) {
      ++tally.failed;
      console.log('not ok - ' + error.stack);
    }
    console.log('# screenshots in ' + screenshots);
    console.log(tally.passed + ' passed, ' + tally.failed + ' failed');
    process.exit(tally.failed === 0 ? 0 : 1);
  };
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), profilePrefix));
  const browser = Browser.launch(chromium, profile);
  body(browser)
    .finally(async () => {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    })
    .then(() => finish(), finish);
}

module.exports = { Browser, findChromium, check, runInBrowser };
