'use strict';
// The package's calls as a program uses them: the inputs they take, the shape of what they
// give back, their agreement with each other, and their typings.
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const velk = require('velk');
const { nativePrograms, scratchFolder } = require('./runs.js');

const solvable = '2 1 1 7 1 2 1 3 1 3 2 4 5 1 0\r\n';
const otherSolvable = '1 1 1 5 1 2 1 3 1 4\r\n';
const invalid = '1 1 1 5x 1 2 1 3 1 4\r\n';
const beyondTables = '150 40 20 1 2 3\r\n';
const ReportLine = /^Runtime error (\d{3}) at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n$/;

test('the package exports solve and explain', () => {
  assert.deepEqual(Object.keys(velk).sort(), ['explain', 'solve']);
});

test('every form of the bytes gives the same outcome', () => {
  const bytes = Buffer.from(solvable);
  const framed = new Uint8Array(bytes.length + 8).fill(0x78); // 'x' on either side
  framed.set(bytes, 4);
  const expected = velk.solve(bytes);
  const forms = {
    string: solvable,
    Uint8Array: new Uint8Array(bytes),
    'a view into a larger buffer': framed.subarray(4, 4 + bytes.length),
    ArrayBuffer: new Uint8Array(bytes).buffer,
    DataView: new DataView(framed.buffer, 4, bytes.length),
  };
  for (const [form, input] of Object.entries(forms)) {
    assert.deepEqual(velk.solve(input), expected, form);
    assert.deepEqual(velk.explain(input), velk.explain(bytes), form);
  }
});

test('an input that is no bytes is refused', () => {
  for (const input of [undefined, null, 12, {}, [49, 32]]) {
    assert.throws(() => velk.solve(input), TypeError);
    assert.throws(() => velk.explain(input), TypeError);
  }
});

test('a solved network: its result, number 0 and no report line, as its account says', () => {
  const outcome = velk.solve(solvable);
  assert.deepEqual(Object.keys(outcome), ['result', 'number', 'report']);
  assert.equal(outcome.number, 0);
  assert.equal(outcome.report, '');
  const account = velk.explain(solvable);
  assert.equal(account.failure, null);
  assert.equal(outcome.result, account.result);
  assert.equal(outcome.result, account.flows.find((vertex) => vertex.group === 'sink').flow);
});

test('a failure: its number, in the report line too, and the account\'s failure', () => {
  for (const input of [invalid, beyondTables]) {
    const outcome = velk.solve(input);
    assert.notEqual(outcome.number, 0, input);
    assert.equal(outcome.result, 0, input);
    const line = ReportLine.exec(outcome.report);
    assert.ok(line, `${JSON.stringify(outcome.report)} is no report line`);
    assert.equal(Number(line[1]), outcome.number);
    const account = velk.explain(input);
    assert.equal(account.result, null);
    assert.equal(account.failure.number, outcome.number);
    assert.equal(account.failure.report, outcome.report);
  }
});

test('an empty input is solved as velk solves an empty velk.in', () => {
  assert.deepEqual(velk.solve(''), velk.solve(new Uint8Array(0)));
  assert.equal(velk.solve('').number, 0);
  assert.equal(velk.explain('').schema_version, velk.explain(solvable).schema_version);
});

test('each call is a run of its own: nothing of one is left for the next', () => {
  const first = [velk.solve(solvable), velk.explain(solvable)];
  velk.solve(invalid);
  velk.explain(otherSolvable);
  velk.solve(beyondTables);
  assert.deepEqual([velk.solve(solvable), velk.explain(solvable)], first);
});

test('the module leaves the host process\'s handlers and arguments alone', () => {
  // In a process of its own, so that the module is loaded there first.
  const script = `
    const events = ['uncaughtException', 'unhandledRejection', 'exit', 'SIGINT'];
    const count = () => events.map((event) => process.listenerCount(event));
    const before = [count(), process.exitCode, [...process.argv]];
    const velk = require('velk');
    velk.solve(${JSON.stringify(solvable)});
    velk.explain(${JSON.stringify(invalid)});
    console.log(JSON.stringify([before, [count(), process.exitCode, [...process.argv]]]));`;
  const [before, after] = JSON.parse(execFileSync(process.execPath, ['-e', script, 'an argument'],
    { encoding: 'utf8', timeout: 60000 }));
  assert.deepEqual(after, before);
});

// tsc (Debian's node-typescript) checks a program against the typings: a right use passes,
// and wrong uses of each call and of what it gives back are refused.
function tsc() {
  try {
    execFileSync('tsc', ['--version']);
    return 'tsc';
  } catch {
    return null;
  }
}

test('the typings describe the calls', { skip: tsc() ? false : 'tsc (node-typescript) not installed' }, () => {
  const folder = scratchFolder();
  try {
    fs.symlinkSync(path.resolve('node_modules'), path.join(folder, 'node_modules'));
    const check = (source) => {
      fs.writeFileSync(path.join(folder, 'use.ts'), source);
      try {
        execFileSync('tsc', ['--noEmit', '--strict', '--target', 'es2022', '--module', 'commonjs',
          '--moduleResolution', 'node', 'use.ts'],
          { cwd: folder, encoding: 'utf8' });
        return '';
      } catch (error) {
        return error.stdout || String(error);
      }
    };
    const right = `import { solve, explain, Outcome } from 'velk';
const outcome: Outcome = solve(new Uint8Array([49]));
const result: number = outcome.result + outcome.number;
const report: string = solve('1 0 0').report;
const account = explain(new ArrayBuffer(0));
const version: number = account.schema_version;
const line: string | undefined = account.failure?.report;
const steps: boolean[] = account.passes.flatMap((pass) => pass.route.map((step) => step.forward));
export { result, report, version, line, steps };
`;
    assert.equal(check(right), '');
    const wrongs = [
      "import { solve } from 'velk'; const r: string = solve('').result; export { r };",
      "import { solve } from 'velk'; solve(12);",
      "import { explain } from 'velk'; const v: string = explain('').schema_version; export { v };",
      "import { solve } from 'velk'; solve('').missing;",
      "import { explain } from 'velk'; const n: number = explain('').failure.number; export { n };",
    ];
    for (const wrong of wrongs) {
      const errors = check(wrong);
      assert.match(errors, /error TS\d+/, `tsc took: ${wrong}`);
      assert.doesNotMatch(errors, /Cannot find module/, 'the package\'s typings were not found');
    }
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
});

// The calls of solve that the READMEs show, each with the outcome its comment names.
test('the outcomes the READMEs show are the outcomes given', () => {
  const sources = path.dirname(nativePrograms().examples);
  const shown = /^velk\.solve\(('[^']*')\);\s*\/\/ (\{.*\})$/;
  let calls = 0;
  for (const readme of ['README.md', 'wasm/package/README.md']) {
    for (const line of fs.readFileSync(path.join(sources, readme), 'utf8').split('\n')) {
      const call = shown.exec(line);
      if (call) {
        const [input, outcome] = [call[1], call[2]].map((text) => Function(`return ${text};`)());
        assert.deepEqual(velk.solve(input), outcome, readme + ': ' + line);
        ++calls;
      }
    }
  }
  assert.ok(calls >= 2, 'the READMEs show no call of solve with its outcome');
});
