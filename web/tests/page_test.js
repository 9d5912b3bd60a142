// The page velk-page.html opened from file:// in headless Chromium, held to a native build.
// For every example and each input of velk_generate's corpus, opened as a file: what the
// page shows (velk.out's text or the report line, the status, the textbook maximum flow,
// why the answers differ) and the files it saves (velk.out, the account) are those of
// native velk and velk-explain --json, byte for byte; a failure's place is marked in the
// input's text where the native account puts it; stepping through the passes shows each
// pass's position, flows, route and dead ends as the native account has them. A pasted text
// and a dropped file are solved alike; a large input shows its progress while the page
// answers. The page asks for nothing beyond itself and its worker and logs no error.
// Screenshots are left in the output folder.
//
// Usage: node page_test.js PAGE NATIVE_VELK NATIVE_EXPLAIN GENERATOR EXAMPLES_DIR OUTPUT_DIR
// Exit 77 (skipped) when no Chromium is installed.
'use strict';
const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { check, findChromium, runInBrowser } = require('../../tests/browser/devtools.js');

const [page, nativeVelk, nativeExplain, generator, examplesDir, outDir] =
  process.argv.slice(2).map((arg) => path.resolve(arg));
const chromium = findChromium();
if (!chromium) {
  console.log('skipped: Chromium is not installed (Debian: chromium)');
  process.exit(77);
}
fs.rmSync(outDir, { recursive: true, force: true });
const inputsDir = path.join(outDir, 'inputs');
const downloadsDir = path.join(outDir, 'downloads');
fs.mkdirSync(inputsDir, { recursive: true });
fs.mkdirSync(downloadsDir, { recursive: true });
const pageUrl = 'file://' + page;

const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);

// Waits, a poll each few milliseconds, until probe() gives a value that is not undefined;
// fails with what it waited for after `seconds`.
async function until(what, seconds, probe) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const value = await probe();
    if (value !== undefined) {
      return value;
    }
    if (Date.now() > end) {
      throw new Error('waited ' + seconds + ' s for ' + what);
    }
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
}

// Native velk in a folder of its own: its status, its printed line and velk.out's bytes
// (null where it writes none); velk-explain --json's text of the same input.
function native(name, bytes) {
  const folder = path.join(inputsDir, name);
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, 'velk.in'), bytes);
  const run = spawnSync(nativeVelk, [], { cwd: folder, timeout: 60000 });
  if (run.status === null) {
    throw new Error('native velk did not end on ' + name);
  }
  const out = path.join(folder, 'velk.out');
  // velk-explain ends with velk's status; its account is what it prints.
  const explained = spawnSync(nativeExplain, ['--json', 'velk.in'],
    { cwd: folder, maxBuffer: 1 << 28, timeout: 60000 });
  if (explained.status === null || explained.stdout.length === 0) {
    throw new Error('native velk-explain gave no account of ' + name);
  }
  const account = explained.stdout;
  // The lines around a failing number as velk-explain's own page shows them, as text.
  const page = spawnSync(nativeExplain, ['--html', 'velk.in'],
    { cwd: folder, maxBuffer: 1 << 28, timeout: 60000 }).stdout.toString('latin1');
  const around = /<pre class="input"[^>]*>([\s\S]*?)<\/pre>/.exec(page);
  return {
    status: run.status,
    printed: run.stdout.toString('latin1'),
    out: fs.existsSync(out) ? fs.readFileSync(out) : null,
    around: around && around[1].replace(/<[^>]*>/g, '').replace(/&hellip;/g, '\u2026')
      .replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&amp;/g, '&'),
    accountText: account,
    account: JSON.parse(account.toString('latin1')),
  };
}

// What the page shows of the answer.
const ShownAnswer = `(() => {
  const text = (id) => { const e = document.getElementById(id); return e ? e.textContent : null; };
  const failing = document.getElementById('failing');
  return {
    name: text('input-name'), stage: document.body.dataset.stage, result: text('result'),
    number: text('number'), report: text('report'), answer: text('answer'),
    textbook: text('textbook'),
    differences: Array.from(document.querySelectorAll('#differences li'), (li) => li.textContent),
    noDifference: document.getElementById('no-difference') !== null,
    failureShown: !document.getElementById('failure').hidden,
    place: text('failure-place'), around: text('failure-text'),
    failing: failing && failing.textContent,
    failingLine: failing && failing.parentNode.querySelectorAll('.line-number').length > 0 ?
      Array.from(failing.parentNode.querySelectorAll('.line-number')).filter((span) =>
        span.compareDocumentPosition(failing) & Node.DOCUMENT_POSITION_FOLLOWING).pop().textContent : null,
    drawn: document.querySelectorAll('#vertices .vertex').length,
  };
})()`;

// The bytes of the input shown as the page shows them: a byte that is no printable ASCII
// as its two hexadecimal digits.
function asShown(bytes) {
  return Array.from(bytes, (byte) => (byte === 9 || (byte >= 0x20 && byte < 0x7f) ?
    String.fromCharCode(byte) : byte.toString(16).toUpperCase().padStart(2, '0'))).join('');
}

// The page's answer for an input against native velk's and velk-explain's.
function checkAnswer(name, shown, expected, bytes) {
  const { account } = expected;
  if (expected.status === 0) {
    check(name + ': the result is native velk\'s velk.out',
      expected.out !== null && shown.result + '\r\n' === expected.out.toString('latin1'),
      JSON.stringify([shown.result, expected.out && expected.out.toString('latin1')]));
    check(name + ': the textbook maximum flow is the native account\'s',
      shown.textbook === String(account.textbook_max_flow), shown.textbook);
    const reasons = account.differences.map((point) => point.message);
    check(name + ': why the answer differs, as the native account says',
      same(shown.differences, reasons) && shown.noDifference === (reasons.length === 0),
      JSON.stringify(shown.differences) + ' against ' + JSON.stringify(reasons));
    check(name + ': no failure shown', !shown.failureShown && shown.number === null);
  } else {
    check(name + ': the status is native velk\'s', shown.number === String(expected.status),
      shown.number + ' against ' + expected.status);
    const line = expected.printed.replace(/[\r\n]+$/, '');
    check(name + ': the report line is native velk\'s, its place included',
      line === '' ? shown.report === null && shown.answer.includes('It prints nothing') :
        shown.report === line, JSON.stringify([shown.report, line]));
    check(name + ': native velk writes no velk.out either', expected.out === null);
    const at = account.failure.at;
    if (at) {
      check(name + ': the failure\'s place is the native account\'s', shown.failureShown &&
        shown.place.includes('line ' + at.line + ', column ' + at.column + ', byte offset ' +
          at.offset + '.') && shown.place.includes(at.reading), shown.place);
      const text = at.length === 0 ? 'end of input' :
        asShown(bytes.subarray(at.offset, at.offset + at.length));
      check(name + ': the failing text is marked on its line',
        shown.failing === text && shown.failingLine === String(at.line),
        JSON.stringify([shown.failing, shown.failingLine]) + ' against ' +
          JSON.stringify([text, at.line]));
      check(name + ': the lines around it are those velk-explain --html shows',
        shown.around === expected.around, JSON.stringify([shown.around, expected.around]));
    } else {
      check(name + ': no place shown where the native account has none', !shown.failureShown);
    }
    check(name + ': nothing drawn for a failure', shown.drawn === 0, String(shown.drawn));
  }
}

// What the stepper shows for the pass selected.
const ShownPass = `(() => {
  const vertices = Array.from(document.querySelectorAll('#vertices .vertex'));
  const nodesWith = (c) => vertices.filter((g) => g.classList.contains(c)).map((g) => Number(g.dataset.node));
  return {
    slider: Number(document.getElementById('slider').value),
    position: document.getElementById('position').textContent,
    flows: vertices.map((g) => g.querySelector('.flow').textContent),
    onRoute: nodesWith('on-route'), deadEnds: nodesWith('dead-end'), setter: nodesWith('sets-bottleneck'),
    steps: Array.from(document.querySelectorAll('#route path'), (p) => [Number(p.dataset.from),
      Number(p.dataset.to), p.dataset.forward === 'true']),
  };
})()`;

function checkPass(name, shown, account, row) {
  const pass = account.passes[row];
  const where = name + ', step ' + (row + 1);
  const range = pass.count === 1 ? 'Pass ' + pass.first :
    'Passes ' + pass.first + '\u2013' + (pass.first + pass.count - 1);
  check(where + ': the stepper stands at the pass', shown.slider === row &&
    shown.position.startsWith(range + ' of ' + account.pass_count), shown.position);
  const capacity = account.flows.map((f) => f.capacity);
  check(where + ': each vertex shows its flow after the pass, as the native account has it',
    same(shown.flows, pass.flows_after.map((flow, node) => flow + '/' + capacity[node])),
    JSON.stringify(shown.flows));
  check(where + ': the route, its dead ends and the bottleneck\'s vertex are the native account\'s',
    same(shown.onRoute, pass.route.map((step) => step.node).sort((a, b) => a - b)) &&
    same(shown.deadEnds, [...pass.dead_ends].sort((a, b) => a - b)) &&
    same(shown.setter, pass.set_by === null ? [] : [pass.set_by]) &&
    same(shown.steps, pass.route.slice(1).map((step, i) =>
      [pass.route[i].node, step.node, step.forward])),
    JSON.stringify(shown));
}

// Steps through the passes with the keys: every row, or the first `most` and the last.
async function stepThrough(tab, name, account, most = Infinity) {
  const rows = account.passes.length;
  await tab.press('Home');
  for (let row = 0; row < Math.min(rows, most); ++row) {
    if (row > 0) {
      await tab.press('ArrowRight');
    }
    checkPass(name, await tab.value(ShownPass), account, row);
  }
  await tab.press('End');
  checkPass(name + ' (End)', await tab.value(ShownPass), account, rows - 1);
}

class Downloads {
  constructor(browser) {
    this.started = new Map(); // guid -> suggested file name
    this.done = new Map(); // guid -> state
    browser.listeners.push(({ method, params }) => {
      if (method === 'Browser.downloadWillBegin') {
        this.started.set(params.guid, params.suggestedFilename);
      } else if (method === 'Browser.downloadProgress' && params.state !== 'inProgress') {
        this.done.set(params.guid, params.state);
      }
    });
    this.browser = browser;
  }

  static async allow(browser) {
    const downloads = new Downloads(browser);
    await browser.send('Browser.setDownloadBehavior',
      { behavior: 'allowAndName', downloadPath: downloadsDir, eventsEnabled: true });
    return downloads;
  }

  // The name and bytes of the file that clicking the link saves.
  async save(tab, selector) {
    ++tab.saved;
    const before = new Set(this.started.keys());
    // Clicked with the mouse: a page may start more than one download only so.
    await tab.click(selector);
    const guid = await until('the download of ' + selector, 30, () =>
      [...this.done.keys()].find((id) => !before.has(id) && this.started.has(id)));
    const file = path.join(downloadsDir, guid);
    const saved = { name: this.started.get(guid), state: this.done.get(guid),
      bytes: fs.readFileSync(file) };
    fs.rmSync(file);
    return saved;
  }
}

// Opens the page, after checking what the page opened before did: it asked for nothing
// beyond itself and its worker, and logged no error.
async function openPage(tab) {
  if (tab.saved !== undefined) {
    checkQuiet(tab);
  }
  await tab.open(pageUrl);
  tab.saved = 0;
  check('the page opens with no input shown', await tab.value('document.body.dataset.stage') ===
    'waiting');
}

function checkQuiet(tab) {
  check('the page asks for nothing beyond itself and its worker',
    tab.requests.every((url) => url === pageUrl || url.startsWith('blob:null/')),
    JSON.stringify([...new Set(tab.requests)]));
  check('no console error', tab.errors.length === 0, tab.errors.join('\n    '));
}

// Sets the page's file input to a file and waits for the page to show it.
async function openFile(tab, file, seconds = 60) {
  const { root } = await tab.send('DOM.getDocument');
  const { nodeId } = await tab.send('DOM.querySelector', { nodeId: root.nodeId, selector: '#file' });
  await tab.send('DOM.setFileInputFiles', { nodeId, files: [file] });
  return waitShown(tab, path.basename(file), seconds);
}

function waitShown(tab, name, seconds = 60) {
  return until('the page to show ' + name, seconds, async () => {
    const shown = await tab.value(ShownAnswer);
    if (shown.stage === 'failed') {
      throw new Error('the page failed on ' + name + ': ' +
        (await tab.value('document.getElementById("progress-text").textContent')));
    }
    return shown.stage === 'done' && shown.name === name ? shown : undefined;
  });
}

// One input through the page, from a file named name + '.in'.
async function solveInPage(tab, downloads, name, bytes, options = {}) {
  const expected = native(name, bytes);
  const file = path.join(inputsDir, name + '.in');
  fs.writeFileSync(file, bytes);
  // Chromium lets a page start ten downloads, then asks whether it may go on.
  if (tab.saved > 8) {
    await openPage(tab);
  }
  const shown = await openFile(tab, file);
  checkAnswer(name, shown, expected, bytes);
  const account = await downloads.save(tab, '#save-account');
  check(name + ': the account saved is velk-explain --json\'s, byte for byte',
    account.state === 'completed' && account.name === 'velk-explain.json' &&
    account.bytes.equals(expected.accountText), account.name + ' ' + account.state);
  if (expected.status === 0) {
    const out = await downloads.save(tab, '#save-velk-out');
    check(name + ': velk.out saved is native velk\'s, byte for byte', out.name === 'velk.out' &&
      out.bytes.equals(expected.out), JSON.stringify(out.bytes.toString('latin1')));
    if (expected.account.network) {
      check(name + ': every vertex drawn',
        shown.drawn === expected.account.network.sink_node + 1, String(shown.drawn));
      await stepThrough(tab, name, expected.account, options.most);
    }
  }
  if (options.screenshot) {
    await tab.screenshot(path.join(outDir, name + '.png'));
  }
  return expected;
}

runInBrowser(chromium, 'velk-web-page-test-', outDir, async (browser) => {
  const tab = await browser.newTab();
  await tab.send('Emulation.setDeviceMetricsOverride',
    { width: 1280, height: 1000, deviceScaleFactor: 1, mobile: false });
  const downloads = await Downloads.allow(browser);
  await openPage(tab);

  for (const example of fs.readdirSync(examplesDir).sort()) {
    await solveInPage(tab, downloads, example,
      fs.readFileSync(path.join(examplesDir, example, 'velk.in')), { screenshot: true });
  }

  // The corpus that builds are held to native velk on: its failing inputs among them.
  const corpus = execFileSync(generator, ['--corpus']).toString().split('\n').filter(Boolean);
  const failures = [];
  for (const name of corpus) {
    const bytes = execFileSync(generator, ['--corpus', name], { maxBuffer: 1 << 28 });
    const expected = await solveInPage(tab, downloads, name, bytes, { most: 8 });
    if (expected.status !== 0) {
      failures.push(name + ' ' + expected.status);
    }
  }
  check('the corpus holds 200 inputs, failing ones among them',
    corpus.length === 200 && failures.length > 0, corpus.length + ' inputs, ' + failures.length +
    ' failing');
  console.log('# corpus: ' + corpus.length + ' inputs, ' + failures.length + ' failing');

  // A failing text far into its line: the line is cut to a window around it.
  await solveInPage(tab, downloads, 'far-into-its-line',
    Buffer.from('1 1 1\n5\n1' + ' '.repeat(100) + 'x 2\n2 3\n'), { screenshot: true });
  check('far into its line: the window shows that the line is cut',
    (await tab.value('document.getElementById("failure-text").textContent')).includes('\n3\u2026 '));

  // A failing number, marked in its line and shown with the lines around it.
  {
    const bytes = Buffer.from('1 1 1\n5\n1 2\n1 3.0\n2 3\n');
    await solveInPage(tab, downloads, 'invalid-number', bytes, { screenshot: true });
    const lines = await tab.value('document.getElementById("failure-text").textContent');
    check('invalid number: the two lines before the failing one and those behind it, numbered',
      lines === '25\n31 2\n41 3.0\n52 3\n', JSON.stringify(lines));
  }

  // Pasted text: the UTF-8 bytes of what the box holds.
  {
    const bytes = fs.readFileSync(path.join(examplesDir, 'backward-step', 'velk.in'));
    const expected = native('pasted', bytes);
    await tab.value('document.getElementById("text").focus()');
    await tab.send('Input.insertText', { text: bytes.toString('latin1') });
    await tab.click('#solve-text');
    const shown = await waitShown(tab, 'the pasted text');
    checkAnswer('pasted text', shown, expected, bytes);
    await stepThrough(tab, 'pasted text', expected.account);
  }

  // A file dropped on the page.
  {
    const file = path.join(inputsDir, 'dropped.in');
    const bytes = fs.readFileSync(path.join(examplesDir, 'dead-end', 'velk.in'));
    fs.writeFileSync(file, bytes);
    const expected = native('dropped', bytes);
    const { x, y } = await tab.centre('#drop');
    const data = { items: [], files: [file], dragOperationsMask: 1 };
    for (const type of ['dragEnter', 'dragOver', 'drop']) {
      await tab.send('Input.dispatchDragEvent', { type, x, y, data });
    }
    checkAnswer('dropped file', await waitShown(tab, 'dropped.in'), expected, bytes);
  }

  // The largest inputs the generator makes: the progress shows reading, solving and
  // drawing in that order, and the page answers while the worker solves.
  for (const name of ['long-texts-20mb', 'many-numbers']) {
    const bytes = execFileSync(generator, [name], { maxBuffer: 1 << 28 });
    const expected = native(name, bytes);
    const file = path.join(inputsDir, name + '.in');
    fs.writeFileSync(file, bytes);
    const { root } = await tab.send('DOM.getDocument');
    const { nodeId } = await tab.send('DOM.querySelector', { nodeId: root.nodeId, selector: '#file' });
    await tab.send('DOM.setFileInputFiles', { nodeId, files: [file] });
    const seen = []; // [stage, progress text] each time the page answered
    let screenshot = false;
    const shown = await until('the page to show ' + name, 120, async () => {
      const now = await tab.value(`[document.body.dataset.stage,
        document.getElementById('progress-text').textContent]`);
      if (seen.length === 0 || !same(seen[seen.length - 1], now)) {
        seen.push(now);
      }
      if (!screenshot && now[0] === 'solving') {
        screenshot = true;
        await tab.screenshot(path.join(outDir, name + '-solving.png'), '#progress');
      }
      const answer = await tab.value(ShownAnswer);
      return answer.stage === 'done' && answer.name === name + '.in' ? answer : undefined;
    });
    seen.push([shown.stage, '']);
    checkAnswer(name, shown, expected, bytes);
    // From the first sample that is not the former input's end on.
    const stages = seen.map(([stage]) => stage).filter((stage, i, all) => stage !== all[i - 1])
      .filter((stage, i, all) => all.slice(0, i + 1).some((s) => s !== 'done'));
    const order = ['reading', 'starting', 'solving', 'explaining', 'drawing', 'done'];
    check(name + ': the progress goes through its stages in order, the run in the worker shown',
      stages.every((stage, i) => i === 0 || order.indexOf(stage) > order.indexOf(stages[i - 1])) &&
      stages.includes('done') && (stages.includes('solving') || stages.includes('explaining')),
      JSON.stringify(stages));
    const whileRunning = seen.filter(([stage]) => stage === 'solving' || stage === 'explaining');
    check(name + ': the page answered while the worker ran, its timer ticking',
      whileRunning.length >= 2, JSON.stringify(seen));
    check(name + ': the progress names the input\'s size',
      seen.some(([, words]) => words.includes((bytes.length / 1e6).toFixed(1) + ' MB')),
      JSON.stringify(seen));
    await tab.screenshot(path.join(outDir, name + '.png'), '#summary');
  }

  checkQuiet(tab);
});
