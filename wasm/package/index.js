'use strict';
// velk for Node: velk's run and velk-explain's account of the bytes of a velk.in, computed
// by velk's own code built for WebAssembly. The module is compiled the first time it is
// needed, in that call, so every call returns its result at once.
const createVelkModule = require('./lib/velk-module.js');

let loaded = null;

// Where velk_outcome's members are (wasm/module.cpp asserts the same offsets).
const Outcome = { size: 40, result: 0, number: 4, report: 6, reportLength: 34 };

// The module, with the place of its outcomes (module.outcome), made once.
function velkModule() {
  if (loaded === null) {
    const module = {};
    createVelkModule(module);
    module.outcome = module._malloc(Outcome.size);
    loaded = module;
  }
  return loaded;
}

// The bytes of a velk.in: a Uint8Array (a Buffer is one), an ArrayBuffer, a view of one, or
// a string, taken as its UTF-8 bytes.
function bytesOf(input) {
  if (typeof input === 'string') {
    return new TextEncoder().encode(input);
  }
  if (input instanceof Uint8Array) {
    return input;
  }
  if (input instanceof ArrayBuffer) {
    return new Uint8Array(input);
  }
  if (ArrayBuffer.isView(input)) {
    return new Uint8Array(input.buffer, input.byteOffset, input.byteLength);
  }
  throw new TypeError('velk: the input is a Uint8Array, an ArrayBuffer, a view or a string');
}

// Calls call(address, size) with the bytes copied into the module's memory. A module that
// failed (memory ran out) is dropped, so that the next call starts a fresh one.
function withBytes(input, call) {
  const bytes = bytesOf(input);
  const module = velkModule();
  let address = 0;
  try {
    address = module._malloc(Math.max(bytes.length, 1));
    if (address === 0) {
      throw new RangeError('velk: no memory for an input of ' + bytes.length + ' bytes');
    }
    module.HEAPU8.set(bytes, address);
    return call(module, address, bytes.length);
  } catch (error) {
    loaded = null;
    throw error;
  } finally {
    if (loaded !== null && address !== 0) {
      module._free(address);
    }
  }
}

function text(module, address, length) {
  return Buffer.from(module.HEAPU8.subarray(address, address + length)).toString('latin1');
}

function solve(input) {
  return withBytes(input, (module, address, size) => {
    const { outcome } = module;
    module._velk_module_solve(address, size, outcome);
    const view = new DataView(module.HEAPU8.buffer, outcome, Outcome.size);
    const report = module.HEAPU8.subarray(
      outcome + Outcome.report, outcome + Outcome.report + Outcome.reportLength);
    return {
      result: view.getInt32(Outcome.result, true),
      number: view.getInt16(Outcome.number, true),
      report: report[0] === 0 ? '' : text(module, outcome + Outcome.report, report.indexOf(0)),
    };
  });
}

function explain(input) {
  return withBytes(input, (module, address, size) => {
    const account = module._velk_module_explain(address, size);
    if (account === 0) {
      throw new RangeError('velk: memory ran out while explaining the input');
    }
    try {
      const end = module.HEAPU8.indexOf(0, account);
      return JSON.parse(text(module, account, end - account));
    } finally {
      module._free(account);
    }
  });
}

module.exports = { solve, explain };
