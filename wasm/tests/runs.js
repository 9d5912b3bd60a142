'use strict';
// What the tests share: the native programs, the package's command, and one run of a
// program in a folder as velk's user sees it.
const { execFile, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

// The native build's programs and the examples, from the environment that CTest gives.
// The build always has them (it makes them where VELK_NATIVE_DIR names no build): a test
// without them fails.
function nativePrograms() {
  const native = {
    velk: process.env.VELK_NATIVE_VELK,
    explain: process.env.VELK_NATIVE_EXPLAIN,
    generate: process.env.VELK_GENERATE,
    examples: process.env.VELK_EXAMPLES,
  };
  for (const [name, file] of Object.entries(native)) {
    if (!file || !fs.existsSync(file)) {
      throw new Error(`the native build's ${name} (${file || 'not given'}) is missing`);
    }
  }
  return native;
}

// The package's command, as npm installed it into this project.
const packageCommand = path.resolve('node_modules', '.bin', 'velk');

// A new folder that any user may enter.
function scratchFolder() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'velk-wasm-'));
  fs.chmodSync(folder, 0o755);
  return folder;
}

const AsOtherUser = ['setpriv', '--reuid=65534', '--regid=65534', '--clear-groups'];
// Why a program cannot run as user 65534 here; null when it can.
function otherUserMissing() {
  if (process.getuid() !== 0) {
    return 'only root can run a program as user 65534';
  }
  try {
    execFileSync(...AsOtherUser.slice(0, 1), [...AsOtherUser.slice(1), 'true']);
  } catch {
    return 'setpriv cannot run a program as user 65534';
  }
  return null;
}

// Runs the program (an array: the command and its arguments) in folder, as user 65534
// when asOther: its exit status, its standard output as bytes, and velk.out's bytes (null
// when there is no such file, or it is no ordinary file). Bounded: a run that takes over a
// minute fails the test.
function runIn(folder, program, asOther = false) {
  const command = asOther ? [...AsOtherUser, ...program] : program;
  return new Promise((resolve, reject) => {
    execFile(command[0], command.slice(1),
      { cwd: folder, encoding: 'buffer', maxBuffer: 1 << 26, timeout: 60000 },
      (error, stdout, stderr) => {
        if (error && typeof error.code !== 'number') {
          reject(new Error(`${command.join(' ')} in ${folder} did not end: ${error.message}`));
          return;
        }
        const out = path.join(folder, 'velk.out');
        let velkOut = null;
        try {
          if (fs.lstatSync(out).isFile()) {
            velkOut = fs.readFileSync(out);
          }
        } catch {
          velkOut = null;
        }
        resolve({ status: error ? error.code : 0, stdout, stderr, velkOut });
      });
  });
}

// The bytes of a generated input: generate ARGS....
function generated(...args) {
  return execFileSync(nativePrograms().generate, args, { maxBuffer: 1 << 26 });
}

module.exports = {
  nativePrograms, packageCommand, scratchFolder, otherUserMissing, runIn, generated,
};
