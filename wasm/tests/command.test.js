'use strict';
// The package's velk command beside native velk on the files around a run: each case lays a
// folder out, then both programs run in a copy of it, and what each leaves (exit status,
// standard output, velk.out) must be the same.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const {
  nativePrograms, packageCommand, scratchFolder, otherUserMissing, runIn,
} = require('./runs.js');

const native = nativePrograms();

const solvable = '1 1 1 5 1 2 1 3 1 4\r\n';
const invalid = '1 1 1 5x 1 2 1 3 1 4\r\n';

// Each case: how the folder is laid out, and whether the programs run as user 65534.
const cases = [
  { name: 'no velk.in', lay() {} },
  { name: 'velk.in a folder', lay(folder) { fs.mkdirSync(path.join(folder, 'velk.in')); } },
  {
    name: 'velk.in a link that loops',
    lay(folder) { fs.symlinkSync('velk.in', path.join(folder, 'velk.in')); },
  },
  {
    name: 'velk.out a folder',
    lay(folder) { write(folder, 'velk.in', solvable); fs.mkdirSync(path.join(folder, 'velk.out')); },
  },
  {
    name: 'velk.out a link into a folder that does not exist',
    lay(folder) { write(folder, 'velk.in', solvable); fs.symlinkSync('none/velk.out', path.join(folder, 'velk.out')); },
  },
  {
    name: 'an older velk.out kept by a failure',
    lay(folder) { write(folder, 'velk.in', invalid); write(folder, 'velk.out', 'older text\r\n'); },
  },
  {
    name: 'a longer older velk.out replaced',
    lay(folder) { write(folder, 'velk.in', solvable); write(folder, 'velk.out', '1234567890\r\n'); },
  },
  {
    name: 'velk.in that the user may not read',
    asOther: true,
    lay(folder) { write(folder, 'velk.in', solvable, 0o600); },
  },
  {
    name: 'velk.out that the user may not write',
    asOther: true,
    lay(folder) { write(folder, 'velk.in', solvable, 0o644); write(folder, 'velk.out', 'older\r\n', 0o444); },
  },
  {
    name: 'a folder in which the user may not create velk.out',
    asOther: true,
    lay(folder) { write(folder, 'velk.in', solvable, 0o644); },
  },
];

function write(folder, name, text, mode = 0o644) {
  fs.writeFileSync(path.join(folder, name), text);
  fs.chmodSync(path.join(folder, name), mode);
}

for (const { name, asOther, lay } of cases) {
  const skip = (asOther && otherUserMissing()) || false;
  test(name, { skip }, async () => {
    const folders = [scratchFolder(), scratchFolder()];
    try {
      for (const folder of folders) {
        lay(folder);
      }
      const [velkRun, commandRun] = await Promise.all([
        runIn(folders[0], [native.velk], asOther),
        runIn(folders[1], [packageCommand], asOther),
      ]);
      assert.equal(commandRun.status, velkRun.status, 'exit status');
      assert.deepEqual(commandRun.stdout, velkRun.stdout, 'report line');
      assert.deepEqual(commandRun.velkOut, velkRun.velkOut, 'velk.out');
      assert.equal(commandRun.stderr.toString(), '', 'nothing on standard error');
    } finally {
      for (const folder of folders) {
        fs.chmodSync(folder, 0o755);
        fs.rmSync(folder, { recursive: true, force: true });
      }
    }
  });
}
