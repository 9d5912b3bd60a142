'use strict';
// For each bench input: the package's solve of its bytes in this process beside native
// velk_solve's in its own (bench/velk_solve_time), and the package's velk command's whole
// run beside native velk's, each the median wall time of its rounds, with the ratios. A
// whole run holds the start of the process (Node's, for the command) and, for both, the
// time Node takes to start a program and wait for it.
// Usage: node bench.js PACKAGE_DIR NATIVE_BUILD_DIR [ROUNDS]
const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const [packageDir, nativeDir] = process.argv.slice(2, 4).map((p) => path.resolve(p));
const roundsText = process.argv[4];
const nativeVelk = path.join(nativeDir, 'velk');
const solveTimer = path.join(nativeDir, 'bench', 'velk_solve_time');
const generate = path.join(nativeDir, 'bench', 'velk_generate');
const rounds = Number(roundsText || process.env.VELK_BENCH_PAIRS || 11);
const velk = require(packageDir);
const command = path.join(packageDir, 'bin', 'velk.js');

const median = (times) => [...times].sort((a, b) => a - b)[Math.floor(times.length / 2)];
const microseconds = (start) => Number(process.hrtime.bigint() - start) / 1000;

// The wall time of a whole run of program in folder; throws when it fails otherwise than
// native velk does.
function wholeRun(program, folder, status) {
  const start = process.hrtime.bigint();
  const run = spawnSync(program[0], program.slice(1), { cwd: folder, stdio: 'ignore' });
  const time = microseconds(start);
  if (run.status !== status) {
    throw new Error(`${program.join(' ')} ended with ${run.status}, native velk with ${status}`);
  }
  return time;
}

// The median time of a solve in process, over at least `rounds` solves and 0.2 s.
function solveTime(bytes) {
  velk.solve(bytes); // the module compiled, the memory grown
  const times = [];
  const begin = process.hrtime.bigint();
  while (times.length < rounds || microseconds(begin) < 200000) {
    const start = process.hrtime.bigint();
    velk.solve(bytes);
    times.push(microseconds(start));
  }
  return median(times);
}

const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'velk-bench-'));
try {
  const names = execFileSync(generate).toString().split('\n').filter(Boolean)
    .map((line) => line.split(/\s+/)[0]);
  const format = (cells) => cells.map((cell, i) => String(cell)[i === 0 ? 'padEnd' : 'padStart'](
    [20, 7, 12, 12, 6, 11, 11, 6][i])).join(' ');
  console.log(`median wall times in µs, over ${rounds} rounds or more`);
  console.log(format(['input', 'result', 'native solve', 'package', 'ratio', 'velk run',
    'command run', 'ratio']));
  for (const name of names) {
    const bytes = execFileSync(generate, [name], { maxBuffer: 1 << 26 });
    fs.writeFileSync(path.join(folder, 'velk.in'), bytes);
    const outcome = velk.solve(bytes);
    const native = [];
    const package_ = [];
    for (let round = 0; round < rounds; ++round) {
      native.push(wholeRun([nativeVelk], folder, outcome.number));
      package_.push(wholeRun([process.execPath, command], folder, outcome.number));
    }
    const n = Number(execFileSync(solveTimer, [path.join(folder, 'velk.in'), String(rounds)]));
    const s = solveTime(bytes);
    const v = median(native);
    const c = median(package_);
    console.log(format([name, outcome.number === 0 ? outcome.result : `#${outcome.number}`,
      n.toFixed(1), s.toFixed(1), (s / n).toFixed(2), v.toFixed(0), c.toFixed(0),
      (c / v).toFixed(2)]));
  }
} finally {
  fs.rmSync(folder, { recursive: true, force: true });
}
