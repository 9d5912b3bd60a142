'use strict';
// The package held to the native build: for every example, every input of the corpus and
// every input of the bench, solve gives velk's result, failure number and report line,
// explain gives velk-explain --json's account, and the package's velk command leaves what
// native velk leaves (status, standard output, velk.out).
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { describe, test } = require('node:test');
const velk = require('velk');
const { nativePrograms, packageCommand, scratchFolder, runIn, generated } = require('./runs.js');

const native = nativePrograms();

function cases() {
  const examples = fs.readdirSync(native.examples).sort().map((name) => ({
    name: `example ${name}`,
    input: () => fs.readFileSync(path.join(native.examples, name, 'velk.in')),
  }));
  const listed = (...args) => generated(...args).toString().split('\n').filter(Boolean)
    .map((line) => line.split(/\s+/)[0]);
  const corpus = listed('--corpus').map((name) => ({
    name: `corpus ${name}`, input: () => generated('--corpus', name),
  }));
  const bench = listed().map((name) => ({ name: `bench ${name}`, input: () => generated(name) }));
  return [...examples, ...corpus, ...bench];
}

const statuses = new Set();

describe('the package beside native velk and velk-explain', { concurrency: 8 }, () => {
  for (const { name, input } of cases()) {
    test(name, async () => {
      const folder = scratchFolder();
      try {
        const bytes = input();
        fs.writeFileSync(path.join(folder, 'velk.in'), bytes);
        const velkRun = await runIn(folder, [native.velk]);
        statuses.add(velkRun.status);

        const solved = velk.solve(bytes);
        assert.equal(solved.number, velkRun.status, 'failure number');
        assert.equal(solved.report, velkRun.stdout.toString('latin1'), 'report line');
        assert.equal(solved.result, velkRun.status === 0 ? Number(velkRun.velkOut.toString()) : 0,
          'result');

        const explained = await runIn(folder, [native.explain, '--json', 'velk.in']);
        assert.equal(explained.status, 0, explained.stderr.toString());
        assert.deepEqual(velk.explain(bytes), JSON.parse(explained.stdout.toString()), 'account');

        fs.rmSync(path.join(folder, 'velk.out'), { force: true });
        const commandRun = await runIn(folder, [packageCommand]);
        assert.equal(commandRun.status, velkRun.status, 'the command\'s status');
        assert.deepEqual(commandRun.stdout, velkRun.stdout, 'the command\'s report line');
        assert.deepEqual(commandRun.velkOut, velkRun.velkOut, 'the command\'s velk.out');
      } finally {
        fs.rmSync(folder, { recursive: true, force: true });
      }
    });
  }
});

// The comparison is only as strong as its inputs: they hold solved networks, invalid numbers
// and networks beyond the tables.
test('the inputs hold solved networks and both kinds of failure', () => {
  for (const status of [0, 106, 201]) {
    assert.ok(statuses.has(status), `no input ended with ${status}`);
  }
});
